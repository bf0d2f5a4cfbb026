#include "editor/editor.h"

#include <QtTest>
#include <set>
#include <sstream>

using namespace pixcinch::editor;
using pixcinch::jpeg::Measurement;
using pixcinch::jpeg::Problem;
using pixcinch::jpeg::ShrinkResult;

Q_DECLARE_METATYPE(Screen)

namespace {

// Records every file operation; pictures "exist" when listed in `pictures`.
class FakeFiles final : public PictureFiles {
public:
    std::set<std::string> pictures;
    std::string shrinkFailure;  // when set, every Shrink fails with this detail
    QStringList calls;

    Measurement Probe(const std::string& path) override {
        calls << "probe " + QString::fromStdString(path);
        if (pictures.count(path) == 0) {
            return {Problem::NotJpeg, "not a JPEG picture", 0, 0, {}};
        }
        return {Problem::None, "", 640, 480, {}};
    }
    ShrinkResult Shrink(const std::string& in, const std::string& out, int h, int v) override {
        calls << QString("shrink %1 -> %2 %3x%4")
                     .arg(QString::fromStdString(in), QString::fromStdString(out))
                     .arg(h)
                     .arg(v);
        if (!shrinkFailure.empty()) {
            return {Problem::WriteFailed, shrinkFailure, 0, 0, {}};
        }
        return {Problem::None, "", 1, 1, {}};
    }
    std::string FreshPathBeside(const std::string& near) override {
        return near + ".part" + std::to_string(++fresh_);
    }
    void Remove(const std::string& path) override {
        calls << "remove " + QString::fromStdString(path);
    }

private:
    int fresh_ = 0;
};

// Plays one record of notation; a notation the test itself got wrong fails loudly.
Answer Type(Editor& editor, std::string_view notation) {
    const auto parsed = pixcinch::keys::ParseKeys(notation);
    if (!parsed.ok()) {
        qFatal("test notation refused: %s", parsed.error.c_str());
    }
    return editor.Play(parsed.strokes);
}

void TypeAll(Editor& editor, std::initializer_list<std::string_view> records) {
    for (auto record : records) {
        const Answer answer = Type(editor, record);
        if (!answer.ok()) {
            qFatal("record %s answered %s", std::string(record).c_str(), answer.error.c_str());
        }
    }
}

constexpr const char* kPicture = "/pics/in.jpg";

}  // namespace

class EditorTest : public QObject {
    Q_OBJECT

private slots:
    // The main program's two key scripts, step by step, with the state each
    // step relies on the editor having reached.
    void keyScript_data() {
        QTest::addColumn<bool>("older");
        QTest::newRow("below 6") << true;
        QTest::newRow("6 or more") << false;
    }
    void keyScript() {
        QFETCH(bool, older);
        struct Step {
            std::string keys;
            Screen screen;
            Field focus;
            std::string fieldText;
        };
        const std::vector<Step> script = {
            {"%F", Screen::FileMenu, Field::None, ""},
            {"O", Screen::OpenDialog, Field::FileName, ""},
            {kPicture, Screen::OpenDialog, Field::FileName, kPicture},
            {"{ENTER}", Screen::Canvas, Field::None, ""},
            {older ? "%I" : "^w", older ? Screen::ImageMenu : Screen::ResizeDialog, Field::None,
             ""},
            {older ? "S" : "%h", older ? Screen::StretchDialog : Screen::ResizeDialog,
             Field::Horizontal, "100"},
            {"37", older ? Screen::StretchDialog : Screen::ResizeDialog, Field::Horizontal, "37"},
            {"{TAB}", older ? Screen::StretchDialog : Screen::ResizeDialog, Field::Vertical, "100"},
            {"5", older ? Screen::StretchDialog : Screen::ResizeDialog, Field::Vertical, "5"},
            {"{ENTER}", Screen::Canvas, Field::None, ""},
            {"%F", Screen::FileMenu, Field::None, ""},
            {"A", Screen::SaveAsDialog, Field::FileName, kPicture},
            {"/work dir/smaller", Screen::SaveAsDialog, Field::FileName, "/work dir/smaller"},
            {"{ENTER}", Screen::Canvas, Field::None, ""},
            {"%F", Screen::FileMenu, Field::None, ""},
            {"x", Screen::Closed, Field::None, ""},
        };
        FakeFiles files;
        files.pictures = {kPicture};
        Editor editor(files);
        for (std::size_t i = 0; i < script.size(); ++i) {
            const Step& step = script[i];
            const Answer answer = Type(editor, step.keys);
            const QByteArray where = QByteArray("step ") + QByteArray::number(int(i + 1));
            QVERIFY2(answer.ok(), (where + ": " + answer.error.c_str()).constData());
            QVERIFY2(editor.screen() == step.screen, where);
            QVERIFY2(editor.focus() == step.focus, where);
            QCOMPARE(editor.FieldText(step.focus), step.fieldText);
        }
        QCOMPARE(files.calls, QStringList({"probe /pics/in.jpg",
                                           "shrink /pics/in.jpg -> /work dir/smaller.jpg 37x5"}));
    }

    // A field that takes the focus has its text selected, so typing replaces
    // it; Backspace and the caret keys edit as in any text box.
    void fieldEditing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("horizontal");
        QTest::newRow("typing replaces the selection") << "42"
                                                       << "42";
        QTest::newRow("backspace clears the selection") << "{BS}7"
                                                        << "7";
        QTest::newRow("caret keys drop the selection") << "{END}{BS}{BS}5"
                                                       << "15";
        QTest::newRow("home inserts in front") << "{HOME}2"
                                               << "2100";
        QTest::newRow("delete after left") << "{END}{LEFT}{LEFT}{DEL}"
                                           << "10";
        QTest::newRow("shift types capitals") << "+a"
                                              << "A";
        QTest::newRow("alt+h selects again") << "12%h3"
                                             << "3";
        QTest::newRow("ctrl+a selects all") << "{END}9^a4"
                                            << "4";
        QTest::newRow("shortcuts are not text") << "1^b%q2"
                                                << "12";
    }
    void fieldEditing() {
        QFETCH(QString, keys);
        QFETCH(QString, horizontal);
        FakeFiles files;
        Editor editor(files);
        TypeAll(editor, {"%I", "S"});
        TypeAll(editor, {keys.toStdString()});
        QCOMPARE(QString::fromStdString(editor.FieldText(Field::Horizontal)), horizontal);
    }

    void menuLettersIgnoreCase_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<Screen>("screen");
        QTest::newRow("%F O") << "%F"
                              << "O" << Screen::OpenDialog;
        QTest::newRow("%f o") << "%f"
                              << "o" << Screen::OpenDialog;
        QTest::newRow("%F +a") << "%F"
                               << "+a" << Screen::SaveAsDialog;
        QTest::newRow("%F %a") << "%F"
                               << "%a" << Screen::SaveAsDialog;
        QTest::newRow("%f X") << "%f"
                              << "X" << Screen::Closed;
        QTest::newRow("%i s") << "%i"
                              << "s" << Screen::StretchDialog;
        QTest::newRow("%I S") << "%I"
                              << "S" << Screen::StretchDialog;
        QTest::newRow("%F then %I switches menus") << "%F"
                                                   << "%I" << Screen::ImageMenu;
        QTest::newRow("stretch is not on File") << "%F"
                                                << "S" << Screen::FileMenu;
        QTest::newRow("open is not on Image") << "%I"
                                              << "O" << Screen::ImageMenu;
        QTest::newRow("ctrl+letter is no item") << "%F"
                                                << "^x" << Screen::FileMenu;
    }
    void menuLettersIgnoreCase() {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(Screen, screen);
        FakeFiles files;
        Editor editor(files);
        TypeAll(editor, {menu.toStdString(), item.toStdString()});
        QCOMPARE(editor.screen(), screen);
    }

    // Keys that mean nothing where they land change nothing and are answered ok.
    void ignoresKeysThatMeanNothing_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Screen>("screen");
        QTest::newRow("text on the canvas") << ""
                                            << "abc{ENTER}{TAB}s" << Screen::Canvas;
        QTest::newRow("unbound shortcuts on the canvas") << ""
                                                         << "^x%Z{F1}" << Screen::Canvas;
        QTest::newRow("ctrl+w inside a menu") << "%F"
                                              << "^w" << Screen::FileMenu;
        QTest::newRow("other letters in a menu") << "%F"
                                                 << "qz{TAB}" << Screen::FileMenu;
        QTest::newRow("digits before a field has the focus") << "^w"
                                                             << "37" << Screen::ResizeDialog;
        QTest::newRow("menus inside a dialog") << "%I S"
                                               << "%F" << Screen::StretchDialog;
        QTest::newRow("enter on an empty open name") << "%F O"
                                                     << "{ENTER}" << Screen::OpenDialog;
        QTest::newRow("anything after exit") << "%F x"
                                             << "%FO{ENTER}" << Screen::Closed;
    }
    void ignoresKeysThatMeanNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, keys);
        QFETCH(Screen, screen);
        FakeFiles files;
        Editor editor(files);
        for (const QString& record : setup.split(' ', Qt::SkipEmptyParts)) {
            TypeAll(editor, {record.toStdString()});
        }
        QVERIFY(Type(editor, keys.toStdString()).ok());
        QCOMPARE(editor.screen(), screen);
        QCOMPARE(QString::fromStdString(editor.FieldText(Field::Horizontal)),
                 screen == Screen::ResizeDialog || screen == Screen::StretchDialog ? "100" : "");
        QVERIFY(files.calls.isEmpty());
    }

    void escapeClosesWithoutEffect_data() {
        QTest::addColumn<QString>("open");
        QTest::newRow("file menu") << "%F";
        QTest::newRow("image menu") << "%I";
        QTest::newRow("open dialog") << "%FO/pics/in.jpg";
        QTest::newRow("stretch dialog") << "%IS50{TAB}50";
        QTest::newRow("resize dialog") << "^w%h50{TAB}50";
        QTest::newRow("save as dialog") << "%FA/out";
    }
    void escapeClosesWithoutEffect() {
        QFETCH(QString, open);
        FakeFiles files;
        files.pictures = {kPicture};
        Editor editor(files);
        TypeAll(editor, {"%FO/pics/in.jpg~"});
        files.calls.clear();
        TypeAll(editor, {open.toStdString(), "{ESC}"});
        QCOMPARE(editor.screen(), Screen::Canvas);
        QCOMPARE(editor.focus(), Field::None);
        QVERIFY(editor.stretches().empty());
        QCOMPARE(editor.picture().value_or(""), std::string(kPicture));
        QVERIFY(files.calls.isEmpty());
    }

    void percentValidation_data() {
        QTest::addColumn<QString>("horizontal");
        QTest::addColumn<QString>("vertical");
        QTest::addColumn<QString>("error");  // empty when accepted
        QTest::newRow("smallest") << "1"
                                  << "1"
                                  << "";
        QTest::newRow("leading zero") << "050"
                                      << "95"
                                      << "";
        QTest::newRow("zero") << "0"
                              << "37"
                              << "horizontal percentage \"0\"";
        QTest::newRow("above 100") << "37"
                                   << "101"
                                   << "vertical percentage \"101\"";
        QTest::newRow("fraction") << "37.5"
                                  << "37"
                                  << "horizontal percentage \"37.5\"";
        QTest::newRow("sign") << "+5"
                              << "5"
                              << "horizontal percentage \"+5\"";
        QTest::newRow("letters") << "37"
                                 << "abc"
                                 << "vertical percentage \"abc\"";
        QTest::newRow("empty") << "{BS}"
                               << "37"
                               << "horizontal percentage \"\"";
        QTest::newRow("huge") << "99999999999"
                              << "1"
                              << "horizontal percentage";
    }
    void percentValidation() {
        QFETCH(QString, horizontal);
        QFETCH(QString, vertical);
        QFETCH(QString, error);
        FakeFiles files;
        files.pictures = {kPicture};
        Editor editor(files);
        TypeAll(editor, {"%FO/pics/in.jpg~", "^w%h"});
        // Escape each field's text: the "+" row means the character, not Shift.
        TypeAll(editor,
                {horizontal == "{BS}" ? "{BS}"
                                      : pixcinch::keys::EscapeLiteral(horizontal.toStdString()),
                 "{TAB}", pixcinch::keys::EscapeLiteral(vertical.toStdString())});
        const Answer answer = Type(editor, "{ENTER}");
        if (error.isEmpty()) {
            QVERIFY2(answer.ok(), answer.error.c_str());
            QCOMPARE(editor.screen(), Screen::Canvas);
            QCOMPARE(editor.stretches().size(), std::size_t(1));
        } else {
            const QString reason = QString::fromStdString(answer.error);
            QVERIFY2(reason.startsWith(error), answer.error.c_str());
            QVERIFY(reason.endsWith("is not a whole number from 1 to 100"));
            QCOMPARE(editor.screen(), Screen::ResizeDialog);  // stays up to be corrected
            QVERIFY(editor.stretches().empty());
            TypeAll(editor, {"%h50%v50~"});
            QCOMPARE(editor.stretches(), std::vector<Stretch>({{50, 50}}));
        }
    }

    void extensionRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "/d/smaller"
                                      << "/d/smaller.jpg";
        QTest::newRow("jpg kept") << "/d/smaller.jpg"
                                  << "/d/smaller.jpg";
        QTest::newRow("any case kept") << "/d/s.JPEG"
                                       << "/d/s.JPEG";
        QTest::newRow("jpe kept") << "s.jpe"
                                  << "s.jpe";
        QTest::newRow("dot in a folder name") << "/d.v2/smaller"
                                              << "/d.v2/smaller.jpg";
        QTest::newRow("hidden name") << "/d/.smaller"
                                     << "/d/.smaller.jpg";
        QTest::newRow("other type still gets jpeg") << "/d/s.png"
                                                    << "/d/s.png.jpg";
        QTest::newRow("relative") << "smaller"
                                  << "smaller.jpg";
    }
    void extensionRule() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QCOMPARE(QString::fromStdString(WithJpegExtension(typed.toStdString())), saved);
    }

    void failedOpenLeavesNothingOpen() {
        FakeFiles files;
        files.pictures = {kPicture};
        Editor editor(files);
        TypeAll(editor, {"%FO/pics/in.jpg~"});
        const Answer answer = Type(editor, "%FO/pics/notes.txt~");
        QCOMPARE(answer.error, std::string("cannot open \"/pics/notes.txt\": not a JPEG picture"));
        QCOMPARE(editor.screen(), Screen::Canvas);
        QVERIFY(!editor.picture());
        // The earlier picture must not be saved in place of the one that failed.
        QCOMPARE(Type(editor, "%FA/out~").error,
                 std::string("nothing to save: no picture is open"));
        QVERIFY(!files.calls.join('\n').contains("shrink"));
    }

    void resizeNeedsAPicture() {
        FakeFiles files;
        Editor editor(files);
        QCOMPARE(Type(editor, "^w%h50{TAB}50~").error, std::string("no picture is open to resize"));
        QCOMPARE(editor.screen(), Screen::Canvas);
    }

    void failedSaveKeepsThePicture() {
        FakeFiles files;
        files.pictures = {kPicture};
        files.shrinkFailure = "disk full";
        Editor editor(files);
        TypeAll(editor, {"%FO/pics/in.jpg~", "%IS50{TAB}50~"});
        QCOMPARE(Type(editor, "%FA/out~").error,
                 std::string("cannot save \"/out.jpg\": disk full"));
        QCOMPARE(editor.picture().value_or(""), std::string(kPicture));
        QCOMPARE(editor.stretches().size(), std::size_t(1));
    }

    // After Save As the saved file is the picture; nothing is stretched twice.
    void saveAsMakesTheSavedFileCurrent() {
        FakeFiles files;
        files.pictures = {kPicture};
        Editor editor(files);
        TypeAll(editor, {"%FO/pics/in.jpg~", "%IS50{TAB}50~", "%FA/a~", "%FA/b~"});
        QCOMPARE(files.calls.mid(1), QStringList({"shrink /pics/in.jpg -> /a.jpg 50x50",
                                                  "shrink /a.jpg -> /b.jpg 100x100"}));
    }

    // 50 % then 30 % is not a whole percentage of the original, so the first
    // goes to an intermediate file beside the target, removed afterwards.
    void secondStretchGoesThroughAnIntermediate() {
        FakeFiles files;
        files.pictures = {kPicture};
        Editor editor(files);
        TypeAll(editor, {"%FO/pics/in.jpg~", "%IS50{TAB}50~", "^w%h30{TAB}40~", "%FA/out~"});
        QCOMPARE(files.calls.mid(1),
                 QStringList({"shrink /pics/in.jpg -> /out.jpg.part1 50x50",
                              "shrink /out.jpg.part1 -> /out.jpg 30x40", "remove /out.jpg.part1"}));
    }

    // One answer line per record, whatever the record holds.
    void session_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("nothing") << QByteArray("") << QByteArray("");
        QTest::newRow("one record per line") << QByteArray("%F\nO\n") << QByteArray("ok\nok\n");
        QTest::newRow("empty line is a record") << QByteArray("\n") << QByteArray("ok\n");
        QTest::newRow("carriage return stripped")
            << QByteArray("%F\r\nO\r\n/pics/in.jpg\r\n~\r\n") << QByteArray("ok\nok\nok\nok\n");
        QTest::newRow("last line without line feed")
            << QByteArray("%F\nO") << QByteArray("ok\nok\n");
        QTest::newRow("bad notation")
            << QByteArray("{NOPE}\n%F\n")
            << QByteArray(
                   "error: bad keystroke notation: unknown key name \"{NOPE}\" (at "
                   "character 1)\nok\n");
        QTest::newRow("reason kept on one line")
            << QByteArray("%FO/pics/a\rb~\n")
            << QByteArray("error: cannot open \"/pics/a?b\": not a JPEG picture\n");
        QTest::newRow("nothing read after exit")
            << QByteArray("%F\nx\n%F\nO\n") << QByteArray("ok\nok\n");
        QTest::newRow("exit inside a record") << QByteArray("%Fxabc\n%F\n") << QByteArray("ok\n");
        QTest::newRow("too long") << QByteArray(kMaxRecordBytes + 10, 'a') + "\n%F\n"
                                  << QByteArray("error: record longer than 1048576 bytes\nok\n");
    }
    void session() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        FakeFiles files;
        files.pictures = {kPicture};
        Editor editor(files);
        std::istringstream in(input.toStdString());
        std::ostringstream out;
        RunSession(in, out, editor);
        QCOMPARE(QByteArray::fromStdString(out.str()), output);
    }
};

QTEST_APPLESS_MAIN(EditorTest)
#include "editor_test.moc"
