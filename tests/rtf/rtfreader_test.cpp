/*
 * Feeds short RTF byte strings to LoadRichText and file paths to LoadRichTextFile, then compares
 * the text, character formats, paragraph formats or Problem that come back. Where a test has a
 * matching _data slot, Qt Test runs that first to fill a table and then calls the test once per
 * row. Loaded reduces a load to plain text, and FormatOf reads the format at a piece of text, so a
 * row needs only an input and what to look for. Each load fills a QTextDocument of its own, so no
 * row depends on the outcome of another.
 */
#include "frontends/qt/rtf/rtfreader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using pixcinch::rtf::LoadRichText;
using pixcinch::rtf::LoadRichTextFile;
using pixcinch::rtf::Problem;

// Lets Problem travel through QVariant, which the Problem columns and their QTEST checks rely on.
// The macro has to stand at global scope, outside the anonymous namespace, and before the first
// use as a column type.
Q_DECLARE_METATYPE(Problem)

namespace {

// A failed load comes back as text starting with "error: ", so a comparison with the expected text
// fails and prints the reader's own detail.
QString Loaded(const QByteArray& rtf) {
    QTextDocument document;
    const auto result = LoadRichText(document, rtf);
    if (!result.ok()) {
        return QStringLiteral("error: ") + result.detail;
    }
    return document.toPlainText();
}

// Format of the first character of needle's first occurrence.
QTextCharFormat FormatOf(const QTextDocument& document, const QString& needle) {
    // The search starts at the top and ignores case by default, so a needle must not occur earlier
    // in the text in either case.
    const QTextCursor found = document.find(needle);
    if (found.isNull()) {
        return {};
    }
    // QTextCursor takes only a non-const document, though nothing is changed through this one.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // charFormat() describes the character before the cursor, hence the step past the first
    // character. With "b" in "abcde" the match starts at 1 and the cursor goes to 2; at 1 it would
    // report the format of "a".
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

}  // namespace

class RtfReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a table with its test by the _data suffix, so the two slots must be renamed
    // together.
    void text_data();
    void text();
    void formats_data();
    void formats();
    void capitals_data();
    void capitals();
    void paragraphFormats();
    void nestingUpToTheCapLoads();
    void badInputLeavesDocumentUntouched_data();
    void badInputLeavesDocumentUntouched();
    void files_data();
    void files();
    void shippedManualLoads();
};

void RtfReaderTest::text_data() {
    // QFETCH looks a column up by this name and needs the same type, so a change here must be
    // repeated in the test slot.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // toPlainText writes a new paragraph and a line separator alike as a newline, so this row does
    // not tell \par from \line.
    QTest::newRow("paragraphs and line break")
        << QByteArray("{\\rtf1 one\\par two\\line three}") << QStringLiteral("one\ntwo\nthree");
    // The C++ literal holds a backslash followed by a real newline byte; the next row has line
    // ends without the backslash, which vanish.
    QTest::newRow("backslash-newline is a paragraph")
        << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a\nb");
    QTest::newRow("raw line ends are not text")
        << QByteArray("{\\rtf1 a\r\nb}\r\n") << QStringLiteral("ab");
    // Two spaces follow \b0: the first ends the control word, the second is text and stays in
    // front of the x.
    QTest::newRow("delimiting space is eaten, the next is kept")
        << QByteArray("{\\rtf1 \\b bold\\b0  x}") << QStringLiteral("bold x");
    QTest::newRow("escaped specials")
        << QByteArray("{\\rtf1 a\\\\b\\{c\\}}") << QStringLiteral("a\\b{c}");
    QTest::newRow("tab and punctuation words")
        << QByteArray(
               "{\\rtf1 a\\tab "
               "b\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
        << QStringLiteral("a\tb\u2014\u2013\u2022\u2018\u2019\u201C\u201D");
    // Byte 80 is the euro sign in code page 1252 but a control character in Latin-1, so this row
    // tells the two apart.
    QTest::newRow("hex in default code page 1252")
        << QByteArray("{\\rtf1 caf\\'e9 \\'80}") << QStringLiteral("caf\u00E9 \u20AC");
    QTest::newRow("raw 8-bit byte in code page 1252")
        << QByteArray("{\\rtf1 caf\xe9}") << QStringLiteral("caf\u00E9");
    QTest::newRow("ansicpg 1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}")
                                  << QStringLiteral("\u041F\u0440\u0438");
    // Outside the inner group \'e9 is decoded with 1252 and gives U+00E9; inside it \f1 has
    // charset 204, so \'cf is decoded with 1251 and gives U+041F.
    QTest::newRow("font charset picks the code page")
        << QByteArray(
               "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
               "\\'e9{\\f1\\'cf}}")
        << QStringLiteral("\u00E9\u041F");
    // Two hex escapes make one character here, so bytes have to be gathered before they are
    // decoded; one at a time they would not give U+3042.
    QTest::newRow("double-byte code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}") << QStringLiteral("\u3042");
    QTest::newRow("unicode with one fallback character")
        << QByteArray("{\\rtf1 \\u8364?5}") << QStringLiteral("\u20AC5");
    // The four bytes of \'e9 count as a single fallback character, so the exclamation mark
    // survives.
    QTest::newRow("unicode fallback as hex escape")
        << QByteArray("{\\rtf1 \\u233\\'e9!}") << QStringLiteral("\u00E9!");
    QTest::newRow("uc2 skips two, uc0 none, uc is scoped")
        << QByteArray("{\\rtf1{\\uc2 \\u8364 ab}\\u8364 cd{\\uc0\\u8364 x}}")
        << QStringLiteral("\u20AC\u20ACd\u20ACx");
    // Three fallback characters are due, but the opening brace ends the skipping at once, so both
    // x and y are kept.
    QTest::newRow("fallback skipping stops at a brace")
        << QByteArray("{\\rtf1\\uc3\\u8364{x}y}") << QStringLiteral("\u20ACxy");
    // Parameters are signed 16-bit, so 65536 is added to negative ones: -4064 gives F020. -10179
    // and -8704 give D83D and DE00, which must be joined into U+1F600 although a fallback
    // character stands between them.
    QTest::newRow("negative unicode and surrogate pair")
        << QByteArray("{\\rtf1 \\u-4064?\\u-10179?\\u-8704?}")
        << QStringLiteral("\uF020\U0001F600");
    // 55357 is D83D, the first half of a pair; x follows instead of a second half.
    QTest::newRow("lone surrogate is replaced")
        << QByteArray("{\\rtf1 \\u55357?x}") << QStringLiteral("\uFFFDx");
    QTest::newRow("upr shows its Unicode half")
        << QByteArray("{\\rtf1 a{\\upr{G}{\\*\\ud{\\uc0\\u915}}}b}") << QStringLiteral("a\u0393b");
    QTest::newRow("upr inside a skipped group stays skipped")
        << QByteArray("{\\rtf1 a{\\info{\\upr{G}{\\*\\ud{\\u915?}}}}b}") << QStringLiteral("ab");
    QTest::newRow("ud outside an upr pair stays skipped")
        << QByteArray("{\\rtf1 a{\\*\\ud x}b}") << QStringLiteral("ab");
    // Capitals are a matter of format, not of text; capitals() checks that side.
    QTest::newRow("caps keeps the letters as written")
        << QByteArray("{\\rtf1 {\\caps Exit}}") << QStringLiteral("Exit");
    // The brace after b closes the document and reading ends there. The extra brace and the lone
    // backslash behind it would be errors if they were still parsed.
    QTest::newRow("whatever follows the document is ignored")
        << QByteArray("{\\rtf1 a\\par b}}c{\\rtf1 d}\\") << QStringLiteral("a\nb");
    // The instruction is written once with \* and once without, and must be left out both times.
    QTest::newRow("field shows its result, not its instruction")
        << QByteArray(
               "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}"
               "{\\fldrslt {\\ul here}}} and {\\field{\\fldinst PAGE}{\\fldrslt 3}}}")
        << QStringLiteral("see here and 3");
    // \bin3 makes the next three bytes raw data, so the first three braces close nothing. The
    // fourth closes the \bin group, the fifth the picture, and b is text again.
    QTest::newRow("picture skipped, binary braces included")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47{\\bin3 }}}}}b}") << QStringLiteral("ab");
    // The \par inside the skipped group must not start a paragraph either, or a newline would
    // stand between a and b.
    QTest::newRow("ignorable destination skipped with its subgroups")
        << QByteArray("{\\rtf1 a{\\*\\whatever hidden {\\b nested} \\par text}b}")
        << QStringLiteral("ab");
    QTest::newRow("tables, info and stylesheet are not text")
        << QByteArray(
               "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
               "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}body}")
        << QStringLiteral("body");
    // The closing brace ends the first hidden stretch and \v0 the second, so b and d show while c
    // does not.
    QTest::newRow("hidden text") << QByteArray("{\\rtf1 a{\\v hidden}b\\v c\\v0 d}")
                                 << QStringLiteral("abd");
    QTest::newRow("unknown control words ignored")
        << QByteArray("{\\rtf1\\foo\\barbaz42 x\\qux-7 y\\|\\:}") << QStringLiteral("xy");
    QTest::newRow("huge parameters are clamped")
        << QByteArray(
               "{\\rtf1\\fs99999999999999999999999 x\\u99999999999999999? "
               "y\\uc99999999999\\u65 \\cf-99999999999999 z}")
        << QStringLiteral("x\uFFFD yA");
}

void RtfReaderTest::text() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(Loaded(rtf), expected);
}

void RtfReaderTest::formats_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<double>("points");
    QTest::addColumn<QColor>("foreground");  // invalid: none set
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("family");  // empty: none set

    // Loads as "abcde", each letter one level deeper or shallower than its neighbour. \fs counts
    // half points, so \fs36 is 18 points, and 12 is the size when none is given.
    const QByteArray nested = "{\\rtf1\\b a{\\i b{\\ul\\fs36 c}d}e}";
    QTest::newRow("outer bold") << nested << "a" << true << false << false << 12.0 << QColor()
                                << QColor() << QString();
    QTest::newRow("nested three deep")
        << nested << "c" << true << true << true << 18.0 << QColor() << QColor() << QString();
    QTest::newRow("inner group restored")
        << nested << "d" << true << true << false << 12.0 << QColor() << QColor() << QString();
    QTest::newRow("outer group restored")
        << nested << "e" << true << false << false << 12.0 << QColor() << QColor() << QString();

    const QByteArray toggles = "{\\rtf1\\b\\i\\ul A\\b0 B\\i0 C\\ulnone D\\ul E\\ul0 F}";
    QTest::newRow("b0") << toggles << "B" << false << true << true << 12.0 << QColor() << QColor()
                        << QString();
    QTest::newRow("i0") << toggles << "C" << false << false << true << 12.0 << QColor() << QColor()
                        << QString();
    QTest::newRow("ulnone") << toggles << "D" << false << false << false << 12.0 << QColor()
                            << QColor() << QString();
    QTest::newRow("ul0") << toggles << "F" << false << false << false << 12.0 << QColor()
                         << QColor() << QString();

    // The lone semicolon after \colortbl is entry 0, so red is 1 and blue is 2. The nested \falt
    // group must not leak into the name "Arial", and \deff1 makes that font the default for text
    // that names none.
    const QByteArray tables =
        "{\\rtf1\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss "
        "Arial{\\*\\falt Helvetica};}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "plain {\\f0\\cf1 red}{\\highlight2 marked}{\\cb2\\cf9 out-of-range}"
        "{\\b\\i\\cf1\\f0\\plain reset}}";
    QTest::newRow("default font") << tables << "plain" << false << false << false << 12.0
                                  << QColor() << QColor() << "Arial";
    QTest::newRow("font and colour") << tables << "red" << false << false << false << 12.0
                                     << QColor(255, 0, 0) << QColor() << "Times New Roman";
    QTest::newRow("highlight") << tables << "marked" << false << false << false << 12.0 << QColor()
                               << QColor(0, 0, 255) << "Arial";
    // \cf9 has no entry and leaves the foreground unset, while \cb2 in the same group still
    // applies.
    QTest::newRow("colour index past the table")
        << tables << "out-of-range" << false << false << false << 12.0 << QColor()
        << QColor(0, 0, 255) << "Arial";
    // \plain also drops \f0, so the family goes back to the default Arial rather than staying
    // Times New Roman.
    QTest::newRow("plain resets") << tables << "reset" << false << false << false << 12.0
                                  << QColor() << QColor() << "Arial";
}

void RtfReaderTest::formats() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, needle);
    QTextDocument document;
    const auto result = LoadRichText(document, rtf);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    const QTextCharFormat format = FormatOf(document, needle);
    QVERIFY2(format.isValid(), "needle not found");

    QTEST(format.fontWeight() == QFont::Bold, "bold");
    QTEST(format.fontItalic(), "italic");
    QTEST(format.fontUnderline(), "underline");
    QTEST(format.fontPointSize(), "points");
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    // An unset brush still reports a colour, black, so whether the property exists is checked
    // before the colour is compared.
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), foreground.isValid());
    if (foreground.isValid()) {
        QCOMPARE(format.foreground().color(), foreground);
    }
    QCOMPARE(format.hasProperty(QTextFormat::BackgroundBrush), background.isValid());
    if (background.isValid()) {
        QCOMPARE(format.background().color(), background);
    }
    QFETCH(QString, family);
    // With no family set the list is empty and value(0) gives an empty string, which is what the
    // column holds for "none set".
    QCOMPARE(format.fontFamilies().toStringList().value(0), family);
}

void RtfReaderTest::capitals_data() {
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("capitals");
    QTest::newRow("before") << "a" << false;
    QTest::newRow("caps") << "b" << true;
    QTest::newRow("caps0") << "c" << false;
    QTest::newRow("group restored") << "d" << false;
    QTest::newRow("caps without a group") << "e" << true;
    QTest::newRow("plain resets") << "f" << false;
}

void RtfReaderTest::capitals() {
    QTextDocument document;
    // Loads as "abcdef". \caps0 ends capitals within the group for c, the brace restores the outer
    // state for d, and \plain ends them for f.
    const auto result = LoadRichText(document, "{\\rtf1 a{\\caps b\\caps0 c}d\\caps e\\plain f}");
    QVERIFY2(result.ok(), qPrintable(result.detail));
    QFETCH(QString, needle);
    QFETCH(bool, capitals);
    QCOMPARE(FormatOf(document, needle).fontCapitalization() == QFont::AllUppercase, capitals);
}

void RtfReaderTest::paragraphFormats() {
    // Paragraph properties are those in force at the paragraph's end; \pard
    // resets them and a closing brace restores the enclosing ones.
    QTextDocument document;
    // The \par after d lies inside the group, so d ends while \qj and the indents are in force; e
    // ends with the document, after the brace has restored the outer values.
    const auto result = LoadRichText(
        document, "{\\rtf1\\qc a\\par\\qr b\\par\\pard c\\par{\\qj\\li720\\fi-360 d\\par}e}");
    QVERIFY2(result.ok(), qPrintable(result.detail));
    QCOMPARE(document.blockCount(), 5);
    const Qt::Alignment expected[] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft,
                                      Qt::AlignJustify, Qt::AlignLeft};
    QTextBlock block = document.begin();
    for (const Qt::Alignment alignment : expected) {
        // The mask drops any vertical flags, and Qt reports a block without an alignment as
        // left-aligned.
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, alignment);
        block = block.next();
    }
    // Block numbers start at 0, so 3 is the paragraph holding d.
    const QTextBlockFormat indented = document.findBlockByNumber(3).blockFormat();
    QCOMPARE(indented.leftMargin(), 48.0);  // half an inch at 96 dpi
    // Indents are in twips, 1440 to the inch: -360 / 1440 * 96 = -24.
    QCOMPARE(indented.textIndent(), -24.0);
    // The hanging indent's implied tab stop, so "bullet, tab, text" aligns.
    QCOMPARE(indented.tabPositions().value(0).position, 24.0);
    QCOMPARE(document.findBlockByNumber(4).blockFormat().leftMargin(), 0.0);
}

void RtfReaderTest::nestingUpToTheCapLoads() {
    const int inner = pixcinch::rtf::kMaxDepth - 1;  // plus the document's own group
    // With the document's own brace the depth is exactly kMaxDepth, so the cap itself is still
    // allowed. The "nested past the cap" row below opens one more group and must fail.
    const QByteArray rtf = "{\\rtf1" + QByteArray(inner, '{') + "x" + QByteArray(inner, '}') + "}";
    QCOMPARE(Loaded(rtf), QStringLiteral("x"));
}

void RtfReaderTest::badInputLeavesDocumentUntouched_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<Problem>("problem");

    QTest::newRow("empty") << QByteArray() << Problem::NotRtf;
    QTest::newRow("plain text") << QByteArray("Hello") << Problem::NotRtf;
    // A signature further in does not count; the data has to begin with it.
    QTest::newRow("html") << QByteArray("<html><body>{\\rtf1}</body></html>") << Problem::NotRtf;
    // The length is given because the literal contains a NUL byte, at which a plain const char*
    // would end. The "NUL in text" row needs its 11 for the same reason.
    QTest::newRow("jpeg header") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10)
                                 << Problem::NotRtf;
    QTest::newRow("signature only, truncated") << QByteArray("{\\rt") << Problem::NotRtf;
    // From here on the signature is present, so a broken structure is Malformed rather than
    // NotRtf.
    QTest::newRow("unclosed document") << QByteArray("{\\rtf1 a") << Problem::Malformed;
    QTest::newRow("unclosed inner group") << QByteArray("{\\rtf1 {\\b a}{b}") << Problem::Malformed;
    QTest::newRow("nested past the cap") << "{\\rtf1" + QByteArray(pixcinch::rtf::kMaxDepth, '{') +
                                                QByteArray(pixcinch::rtf::kMaxDepth, '}') + "}"
                                         << Problem::Malformed;
    QTest::newRow("NUL in text") << QByteArray("{\\rtf1 a\0b}", 11) << Problem::Malformed;
    QTest::newRow("ends after backslash") << QByteArray("{\\rtf1 a\\") << Problem::Malformed;
    QTest::newRow("hex escape cut short") << QByteArray("{\\rtf1 \\'e") << Problem::Malformed;
    QTest::newRow("hex escape not hex") << QByteArray("{\\rtf1 \\'zz}") << Problem::Malformed;
    QTest::newRow("binary runs past the end")
        << QByteArray("{\\rtf1 \\bin99999999999 abc}") << Problem::Malformed;
    // Filling a QTextDocument is slow per paragraph and per format run, so
    // both are capped to keep the window from freezing.
    QTest::newRow("too many paragraphs")
        << "{\\rtf1" + QByteArray("\\par").repeated(100'000) + "}" << Problem::TooLarge;
    // Bold and italic alternate so that neighbouring runs differ and cannot merge: 250,001 repeats
    // make 500,002 runs.
    QTest::newRow("too many format runs")
        << "{\\rtf1" + QByteArray("{\\b a}{\\i b}").repeated(250'001) + "}" << Problem::TooLarge;
    // The letters alone fill the limit, and the eight bytes around them take the input over it.
    QTest::newRow("over the size cap")
        << "{\\rtf1 " + QByteArray(pixcinch::rtf::kMaxBytes, 'a') + "}" << Problem::TooLarge;
}

void RtfReaderTest::badInputLeavesDocumentUntouched() {
    QFETCH(QByteArray, rtf);
    QTextDocument document;
    // Text put in beforehand shows whether a failed load cleared the document or left part of its
    // own text in it.
    document.setPlainText(QStringLiteral("previous"));
    const auto result = LoadRichText(document, rtf);
    QTEST(result.problem, "problem");
    QVERIFY(!result.detail.isEmpty());
    QCOMPARE(document.toPlainText(), QStringLiteral("previous"));
}

void RtfReaderTest::files_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Problem>("problem");

    // Static because the rows carry only paths: a local directory would be deleted when this slot
    // returns, before files() opens anything in it.
    static QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.rtf"));
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 hello}");
    // Closing flushes the bytes to disk, so the reader does not meet an empty file.
    file.close();

    QTest::newRow("good") << good << Problem::None;
    QTest::newRow("missing") << dir.filePath(QStringLiteral("absent.rtf")) << Problem::Missing;
    // The path exists but cannot be read as a file, which is reported apart from a missing one.
    QTest::newRow("directory") << dir.path() << Problem::Unreadable;
    // Needs PIXCINCH_PHOTOS to name the folder with the sample pictures; without it the path
    // points at the file system root.
    QTest::newRow("a photograph") << qEnvironmentVariable("PIXCINCH_PHOTOS") +
                                         QStringLiteral("/cmyk-150x103-adobe.jpg")
                                  << Problem::NotRtf;
}

void RtfReaderTest::files() {
    QFETCH(QString, path);
    QTextDocument document;
    const auto result = LoadRichTextFile(document, path);
    QTEST(result.problem, "problem");
    // The detail must be empty on success and filled on failure, in both directions.
    QCOMPARE(result.detail.isEmpty(), result.ok());
}

void RtfReaderTest::shippedManualLoads() {
    // The copy beside the executables is the one the Instructions window reads.
    const QString path = QDir(qEnvironmentVariable("PIXCINCH_BIN_DIR"))
                             .filePath(QStringLiteral("Pixcinch Instructions.rtf"));
    QTextDocument document;
    const auto result = LoadRichTextFile(document, path);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    const QString text = document.toPlainText();
    // These captions must appear in the manual letter for letter, so rewording one there means
    // changing it here as well. Passing the caption as the message names the one that is absent.
    for (const char* caption : {"Select File",
                                "Original Size",
                                "New Size",
                                "Shrink size",
                                "Resize",
                                "Save As",
                                "Configue",
                                "Indicator Colors",
                                "Default Values",
                                "Overwrite existing file?",
                                "Send by E-mail\u2026",
                                "A run at 30% gives:",
                                "trash",
                                "Done: 1280 \u00d7 800",
                                "Shrink Several\u2026",
                                "Shrink Several Pictures",
                                "Add\u2026",
                                "Shrink All",
                                "Send All by E-mail",
                                "size limit of your mail",
                                "Longest side at most",
                                "By percentage",
                                "Mail size limit (MB)",
                                "without an ending gets .jpg"}) {
        QVERIFY2(text.contains(QString::fromUtf8(caption)), caption);
    }
    // A run no longer needs the user to keep their hands off.
    QVERIFY(!text.contains(QLatin1String("leave the keyboard")));
    QVERIFY(!text.contains(QLatin1String(",.")));
    // QCOMPARE needs both sides to have one type, and fontWeight() returns an int, hence the cast
    // of the enum value.
    QCOMPARE(FormatOf(document, QStringLiteral("Pixcinch Instructions")).fontWeight(),
             int(QFont::Bold));
}

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included here, after the
// class is defined.
QTEST_MAIN(RtfReaderTest)
#include "rtfreader_test.moc"
