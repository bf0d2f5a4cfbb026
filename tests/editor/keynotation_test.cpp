#include "core/automation/keynotation.h"

#include <QtTest>

using pixcinch::keys::Describe;
using pixcinch::keys::EscapeLiteral;
using pixcinch::keys::ParseKeys;
using pixcinch::keys::PlainText;

namespace {

// The strokes as one readable line, so a table row can state them exactly.
QString Strokes(std::string_view notation) {
    const auto parsed = ParseKeys(notation);
    if (!parsed.ok()) {
        return "error: " + QString::fromStdString(parsed.error);
    }
    QStringList names;
    for (const auto& stroke : parsed.strokes) {
        names << QString::fromStdString(Describe(stroke));
    }
    return names.join(' ');
}

}  // namespace

class KeyNotationTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data() {
        QTest::addColumn<QByteArray>("notation");
        QTest::addColumn<QString>("strokes");
        QTest::newRow("empty") << QByteArray("") << "";
        QTest::newRow("alt") << QByteArray("%F") << "Alt+F";
        QTest::newRow("ctrl keeps case") << QByteArray("^w") << "Ctrl+w";
        QTest::newRow("modifier only on next key") << QByteArray("+ab") << "Shift+a b";
        QTest::newRow("modifiers stack") << QByteArray("+^%a") << "Ctrl+Alt+Shift+a";
        QTest::newRow("group") << QByteArray("+(ab)c") << "Shift+a Shift+b c";
        QTest::newRow("nested group") << QByteArray("%(^(x)y)") << "Ctrl+Alt+x Alt+y";
        QTest::newRow("plain group") << QByteArray("(ab)") << "a b";
        QTest::newRow("tilde is enter") << QByteArray("a~") << "a ENTER";
        QTest::newRow("modified tilde") << QByteArray("+~") << "Shift+ENTER";
        QTest::newRow("names ignore case") << QByteArray("{enter}{Tab}{eScApE}") << "ENTER TAB ESC";
        QTest::newRow("aliases") << QByteArray("{ESC}{BS}{BKSP}{DEL}{INS}")
                                 << "ESC BACKSPACE BACKSPACE DELETE INSERT";
        QTest::newRow("more names") << QByteArray("{HOME}{END}{PGUP}{PGDN}{UP}{DOWN}{LEFT}{RIGHT}")
                                    << "HOME END PGUP PGDN UP DOWN LEFT RIGHT";
        QTest::newRow("function and lock keys")
            << QByteArray("{F1}{f16}{BREAK}{CAPSLOCK}{NUMLOCK}{SCROLLLOCK}{PRTSC}{HELP}")
            << "F1 F16 BREAK CAPSLOCK NUMLOCK SCROLLLOCK PRTSC HELP";
        QTest::newRow("modifier on named key") << QByteArray("+{TAB}") << "Shift+TAB";
        QTest::newRow("repeat named") << QByteArray("{TAB 2}") << "TAB TAB";
        QTest::newRow("repeat keeps modifier") << QByteArray("^{x 2}") << "Ctrl+x Ctrl+x";
        QTest::newRow("repeat zero") << QByteArray("a{TAB 0}b") << "a b";
        QTest::newRow("braced specials")
            << QByteArray("{~}{+}{^}{%}{(}{)}{{}{}}{[}{]}") << "~ + ^ % ( ) { } [ ]";
        QTest::newRow("repeated closing brace") << QByteArray("{} 2}") << "} }";
        QTest::newRow("bare brackets typed") << QByteArray("[a]") << "[ a ]";
        QTest::newRow("spaces") << QByteArray("a b{ }") << "a Space b Space";
        QTest::newRow("braced ordinary char") << QByteArray("{a}") << "a";
        QTest::newRow("non-ascii") << QByteArray("Ü写😀") << "Ü 写 😀";
        QTest::newRow("braced non-ascii repeated") << QByteArray("{写 2}") << "写 写";
        QTest::newRow("digits") << QByteArray("37") << "3 7";
        QTest::newRow("control character typed") << QByteArray("a\tb") << "a U+0009 b";
    }
    void parses() {
        QFETCH(QByteArray, notation);
        QFETCH(QString, strokes);
        QCOMPARE(Strokes(notation.toStdString()), strokes);
    }

    // Every malformed text is refused with a reason, never half-typed.
    void refuses_data() {
        QTest::addColumn<QByteArray>("notation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unclosed brace") << QByteArray("a{ENTER") << "never closed";
        QTest::newRow("lone open brace") << QByteArray("{") << "never closed";
        QTest::newRow("empty braces") << QByteArray("{}") << "empty braces";
        QTest::newRow("unmatched close brace") << QByteArray("ENTER}") << "without a matching";
        QTest::newRow("unknown name") << QByteArray("{ENTRE}") << "unknown key name \"{ENTRE}\"";
        QTest::newRow("F17 is not a key") << QByteArray("{F17}") << "unknown key name";
        QTest::newRow("count not a number") << QByteArray("{TAB x}") << "bad repeat count";
        QTest::newRow("negative count") << QByteArray("{TAB -1}") << "bad repeat count";
        QTest::newRow("missing count") << QByteArray("{TAB }") << "missing repeat count";
        QTest::newRow("count above cap") << QByteArray("{TAB 1001}") << "above 1000";
        QTest::newRow("count overflowing int")
            << QByteArray("{x 99999999999999999999999}") << "above 1000";
        QTest::newRow("modifier at end") << QByteArray("ab%") << "no key after it";
        QTest::newRow("modifier before close") << QByteArray("(a^)") << "no key after it";
        QTest::newRow("modifier on empty group") << QByteArray("+()") << "empty group";
        QTest::newRow("unclosed group") << QByteArray("+(ab") << "never closed";
        QTest::newRow("unmatched close paren") << QByteArray("a)") << "without a matching";
        QTest::newRow("invalid byte") << QByteArray("a\xff") << "invalid UTF-8 at byte 2";
        QTest::newRow("truncated sequence") << QByteArray("\xc3") << "invalid UTF-8";
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "invalid UTF-8";
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "invalid UTF-8";
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "invalid UTF-8";
        QTest::newRow("too many strokes in total")
            << QByteArray("{x 1000}").repeated(101) << "more than 100000 keystrokes";
    }
    void refuses() {
        QFETCH(QByteArray, notation);
        QFETCH(QString, reason);
        const auto parsed = ParseKeys(notation.toStdString());
        QVERIFY(!parsed.ok());
        QVERIFY(parsed.strokes.empty());
        QVERIFY2(QString::fromStdString(parsed.error).contains(reason), parsed.error.c_str());
    }

    // The main program types file paths with EscapeLiteral; whatever the path
    // holds, the editor must receive exactly its characters.
    void escapeRoundTrips_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("parentheses") << QByteArray("Photo (1).jpg");
        QTest::newRow("every special") << QByteArray("a+b%c^d~e{f}[g].jpg");
        QTest::newRow("braces only") << QByteArray("{}}{{}");
        QTest::newRow("non-ascii") << QByteArray("Ünïcødé 写真.jpg");
        QTest::newRow("spaces and tab") << QByteArray("/tmp/my photos/ a\tb .jpg");
        QTest::newRow("emoji") << QByteArray("😀~😀");
        QTest::newRow("short names with tildes")
            << QByteArray("C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp\\smaller");
    }
    void escapeRoundTrips() {
        QFETCH(QByteArray, text);
        const std::string escaped = EscapeLiteral(text.toStdString());
        const auto parsed = ParseKeys(escaped);
        QVERIFY2(parsed.ok(), parsed.error.c_str());
        // One stroke per code point, none modified: the text is typed, not interpreted.
        QCOMPARE(parsed.strokes.size(),
                 static_cast<std::size_t>(QString::fromUtf8(text).toUcs4().size()));
        const auto typed = PlainText(parsed.strokes);
        QVERIFY(typed.ok);
        QCOMPARE(QByteArray::fromStdString(typed.text), text);
    }

    void escapeBracesOnlySpecials() {
        QCOMPARE(QString::fromStdString(EscapeLiteral("C:\\DOCUME~1\\x+y (2)[a]^%{}.jpg")),
                 QString("C:\\DOCUME{~}1\\x{+}y {(}2{)}{[}a{]}{^}{%}{{}{}}.jpg"));
    }

    // Invalid UTF-8 is passed on and refused by the parser, never typed as something else.
    void escapeLeavesInvalidUtf8Refused() { QVERIFY(!ParseKeys(EscapeLiteral("a\xff(b)")).ok()); }

    void plainTextRejectsKeysThatAreNotText() {
        QVERIFY(!PlainText(ParseKeys("ab{ENTER}").strokes).ok);
        QVERIFY(!PlainText(ParseKeys("+a").strokes).ok);
        QVERIFY(PlainText(ParseKeys("A").strokes).ok);
    }
};

QTEST_APPLESS_MAIN(KeyNotationTest)
#include "keynotation_test.moc"
