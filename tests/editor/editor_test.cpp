/*
 * Drives the editor with keystroke notation over a fake file layer, then checks the screen, focus,
 * field text, waiting stretches and the exact file operations that follow. Most tests are tables:
 * a TEST fills rows and passes them to ForEachRow with a check function, which builds its own
 * FakeFiles and Editor so no state crosses rows. Type plays one record and returns its Answer,
 * while TypeAll is for steps that must succeed and aborts on a refusal. The fake is declared
 * before the editor that works on it, so it is destroyed after it. The last tests feed whole
 * streams through RunSession and call PredictRun directly.
 */
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/editor_protocol/session_reader.h"
#include "support/strings.h"
#include "support/table.h"

using namespace pixcinch::editor;
using pixcinch::jpeg::Measurement;
using pixcinch::jpeg::Problem;
using pixcinch::jpeg::ShrinkResult;
using pixcinch::testing::Contains;
using pixcinch::testing::ForEachRow;
using pixcinch::testing::Join;
using pixcinch::testing::Split;
using pixcinch::testing::Strings;

namespace {

// Records every file operation; pictures "exist" when listed in `pictures`.
class FakeFiles final : public PictureFiles {
public:
    // Matched by exact path text. Shrink does not add its output here, so a Probe of a file just
    // "saved" would answer NotJpeg.
    std::set<std::string> pictures;
    std::string shrinkFailure;  // when set, every Shrink fails with this detail
    // One line per operation, in call order. Tests compare these lines literally, so changing the
    // wording in a method below breaks their expected lists. FreshPathBeside leaves no entry.
    Strings calls;

    // The call is logged before the lookup, so a refused picture shows up too. A listed picture is
    // 640 x 480, the size ResizeDialogInPixels expects to see in the fields.
    Measurement Probe(const std::string& path) override {
        calls.push_back("probe " + path);
        if (pictures.count(path) == 0) {
            return {Problem::NotJpeg, "not a JPEG picture", 0, 0, {}};
        }
        return {Problem::None, "", 640, 480, {}};
    }
    // h and v are percentages, logged as "37x5". Success reports a size of 1 x 1 whatever the
    // percentages, so pixel sizes after a percentage save mean nothing with this fake.
    ShrinkResult Shrink(const std::string& in, const std::string& out, int h, int v) override {
        calls.push_back("shrink " + in + " -> " + out + " " + std::to_string(h) + "x" +
                        std::to_string(v));
        // Checked after logging, so a failed attempt still appears in `calls`.
        if (!shrinkFailure.empty()) {
            return {Problem::WriteFailed, shrinkFailure, 0, 0, {}, {}};
        }
        return {Problem::None, "", 1, 1, {}, {}};
    }
    // The log line has "to" before the size and "pixels" after it, which keeps it distinct from a
    // percentage Shrink with the same numbers. The result carries the requested size, so a later
    // step can build on it.
    ShrinkResult ShrinkToSize(const std::string& in, const std::string& out, int w,
                              int h) override {
        calls.push_back("shrink " + in + " -> " + out + " to " + std::to_string(w) + "x" +
                        std::to_string(h) + " pixels");
        if (!shrinkFailure.empty()) {
            return {Problem::WriteFailed, shrinkFailure, 0, 0, {}, {}};
        }
        return {Problem::None, "", w, h, {}, {}};
    }
    std::string FreshPathBeside(const std::string& near) override {
        return near + ".part" + std::to_string(++fresh_);
    }
    void Remove(const std::string& path) override { calls.push_back("remove " + path); }

private:
    // Incremented before use, so the first path ends in ".part1", the next in ".part2", and a fake
    // never hands out the same suffix twice.
    int fresh_ = 0;
};

// Plays one record of notation; a notation the test itself got wrong fails loudly.
Answer Type(Editor& editor, std::string_view notation) {
    const auto parsed = pixcinch::keys::ParseKeys(notation);
    if (!parsed.ok()) {
        std::fprintf(stderr, "test notation refused: %s\n", parsed.error.c_str());
        // gtest's ASSERT macros need a function returning void, and this one returns an Answer.
        // Aborting ends the whole test program, so later tests do not run either.
        std::abort();
    }
    return editor.Play(parsed.strokes);
}

// Each record is a separate Play call, and the first refusal ends the program. Keystrokes expected
// to fail must therefore go through Type. The views are used only during the call, so temporaries
// inside the braces are fine.
void TypeAll(Editor& editor, std::initializer_list<std::string_view> records) {
    for (auto record : records) {
        const Answer answer = Type(editor, record);
        if (!answer.ok()) {
            // A string_view need not end in a null character, so it is copied into a string before
            // it goes to %s.
            std::fprintf(stderr, "record %s answered %s\n", std::string(record).c_str(),
                         answer.error.c_str());
            std::abort();
        }
    }
}

// Several tests type this path out as a literal inside their notation. Those literals must stay
// equal to it, or Probe refuses the picture.
constexpr const char* kPicture = "/pics/in.jpg";

}  // namespace

struct KeyScriptRow {
    std::string name;
    bool older;
};

// Plays a complete run of open, resize, save and exit, one step at a time. The two variants differ
// only in how they reach the percentages: the Image menu and stretch dialog, or Ctrl+W and the
// resize dialog. Both must end in the same file calls.
void CheckKeyScript(const KeyScriptRow& row) {
    const auto& older = row.older;
    // One record and the state expected right after it. fieldText is read from the focused field;
    // with Field::None it must be empty as well.
    struct Step {
        std::string keys;
        Screen screen;
        Field focus;
        std::string fieldText;
    };
    // The stretch dialog opens with the horizontal field focused, but the resize dialog opens with
    // no focus, so that variant needs Alt+H before "37". Vertical still reads "100" after Tab
    // because nothing was typed there. Save As starts with the current picture's path, which the
    // typed name replaces; the field shows that name without the extension.
    const std::vector<Step> script = {
        {"%F", Screen::FileMenu, Field::None, ""},
        {"O", Screen::OpenDialog, Field::FileName, ""},
        {kPicture, Screen::OpenDialog, Field::FileName, kPicture},
        {"{ENTER}", Screen::Canvas, Field::None, ""},
        {older ? "%I" : "^w", older ? Screen::ImageMenu : Screen::ResizeDialog, Field::None, ""},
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
        const std::string where = "step " + std::to_string(i + 1);
        ASSERT_TRUE(answer.ok()) << where << ": " << answer.error;
        ASSERT_TRUE(editor.screen() == step.screen) << where;
        ASSERT_TRUE(editor.focus() == step.focus) << where;
        ASSERT_EQ(editor.FieldText(step.focus), step.fieldText);
    }
    // The extension appears only in the saved path, not in the field text above. Opening costs one
    // probe, and both percentages go into a single shrink.
    ASSERT_EQ(files.calls,
              Strings({"probe /pics/in.jpg", "shrink /pics/in.jpg -> /work dir/smaller.jpg 37x5"}));
}

TEST(Editor, KeyScript) {
    std::vector<KeyScriptRow> rows;
    rows.push_back({"below 6", true});
    rows.push_back({"6 or more", false});

    ForEachRow(rows, CheckKeyScript);
}

struct FieldEditingRow {
    std::string name;
    std::string keys;
    std::string horizontal;
};

// The dialog opens without any picture, and its horizontal field starts as "100" with all of it
// selected. Every row edits from that state.
void CheckFieldEditing(const FieldEditingRow& row) {
    const auto& keys = row.keys;
    const auto& horizontal = row.horizontal;
    FakeFiles files;
    Editor editor(files);
    TypeAll(editor, {"%I", "S"});
    TypeAll(editor, {keys});
    ASSERT_EQ(editor.FieldText(Field::Horizontal), horizontal);
}

TEST(Editor, FieldEditing) {
    std::vector<FieldEditingRow> rows;
    rows.push_back({"typing replaces the selection", "42", "42"});
    rows.push_back({"backspace clears the selection", "{BS}7", "7"});
    // End puts the caret after "100" without a selection, two backspaces leave "1", and 5 makes
    // "15".
    rows.push_back({"caret keys drop the selection", "{END}{BS}{BS}5", "15"});
    rows.push_back({"home inserts in front", "{HOME}2", "2100"});
    // From the end of "100", two steps left put the caret after the 1, and Delete removes the
    // first zero, leaving "10".
    rows.push_back({"delete after left", "{END}{LEFT}{LEFT}{DEL}", "10"});
    // The field takes letters while typing; percentages are checked only at Enter.
    rows.push_back({"shift types capitals", "+a", "A"});
    rows.push_back({"alt+h selects again", "12%h3", "3"});
    // End and 9 give "1009"; Ctrl+A then selects it all, so 4 replaces the lot.
    rows.push_back({"ctrl+a selects all", "{END}9^a4", "4"});
    rows.push_back({"shortcuts are not text", "1^b%q2", "12"});

    ForEachRow(rows, CheckFieldEditing);
}

struct MenuLettersIgnoreCaseRow {
    std::string name;
    std::string menu;
    std::string item;
    Screen screen;
};

void CheckMenuLettersIgnoreCase(const MenuLettersIgnoreCaseRow& row) {
    const auto& menu = row.menu;
    const auto& item = row.item;
    const auto& screen = row.screen;
    FakeFiles files;
    Editor editor(files);
    TypeAll(editor, {menu, item});
    ASSERT_EQ(editor.screen(), screen);
}

// Letters count with or without Shift or Alt, but not with Ctrl. A letter the open menu lacks
// leaves it open and still answers ok, otherwise TypeAll would abort.
TEST(Editor, MenuLettersIgnoreCase) {
    std::vector<MenuLettersIgnoreCaseRow> rows;
    rows.push_back({"%F O", "%F", "O", Screen::OpenDialog});
    rows.push_back({"%f o", "%f", "o", Screen::OpenDialog});
    rows.push_back({"%F +a", "%F", "+a", Screen::SaveAsDialog});
    rows.push_back({"%F %a", "%F", "%a", Screen::SaveAsDialog});
    rows.push_back({"%f X", "%f", "X", Screen::Closed});
    rows.push_back({"%i s", "%i", "s", Screen::StretchDialog});
    rows.push_back({"%I S", "%I", "S", Screen::StretchDialog});
    rows.push_back({"%F then %I switches menus", "%F", "%I", Screen::ImageMenu});
    rows.push_back({"stretch is not on File", "%F", "S", Screen::FileMenu});
    rows.push_back({"open is not on Image", "%I", "O", Screen::ImageMenu});
    rows.push_back({"ctrl+letter is no item", "%F", "^x", Screen::FileMenu});

    ForEachRow(rows, CheckMenuLettersIgnoreCase);
}

struct IgnoresKeysThatMeanNothingRow {
    std::string name;
    // Records separated by spaces, so a setup cannot type text that contains a space.
    std::string setup;
    std::string keys;
    Screen screen;
};

void CheckIgnoresKeysThatMeanNothing(const IgnoresKeysThatMeanNothingRow& row) {
    const auto& setup = row.setup;
    const auto& keys = row.keys;
    const auto& screen = row.screen;
    FakeFiles files;
    Editor editor(files);
    for (const std::string& record : Split(setup, ' ')) {
        TypeAll(editor, {record});
    }
    // A key without meaning is an ok answer, not an error; only the unchanged state shows it was
    // ignored.
    ASSERT_TRUE(Type(editor, keys).ok());
    ASSERT_EQ(editor.screen(), screen);
    // The percentage dialogs hold "100" until something is typed, and on other screens the field
    // reads as empty. In the row that types "37" without focus, this proves the digits went
    // nowhere.
    ASSERT_EQ(editor.FieldText(Field::Horizontal),
              screen == Screen::ResizeDialog || screen == Screen::StretchDialog ? "100" : "");
    ASSERT_TRUE(files.calls.empty());
}

TEST(Editor, IgnoresKeysThatMeanNothing) {
    std::vector<IgnoresKeysThatMeanNothingRow> rows;
    rows.push_back({"text on the canvas", "", "abc{ENTER}{TAB}s", Screen::Canvas});
    rows.push_back({"unbound shortcuts on the canvas", "", "^x%Z{F1}", Screen::Canvas});
    rows.push_back({"ctrl+w inside a menu", "%F", "^w", Screen::FileMenu});
    rows.push_back({"other letters in a menu", "%F", "qz{TAB}", Screen::FileMenu});
    rows.push_back({"digits before a field has the focus", "^w", "37", Screen::ResizeDialog});
    rows.push_back({"menus inside a dialog", "%I S", "%F", Screen::StretchDialog});
    rows.push_back({"enter on an empty open name", "%F O", "{ENTER}", Screen::OpenDialog});
    rows.push_back({"anything after exit", "%F x", "%FO{ENTER}", Screen::Closed});

    ForEachRow(rows, CheckIgnoresKeysThatMeanNothing);
}

struct EscapeClosesWithoutEffectRow {
    std::string name;
    std::string open;
};

// Opens a picture, then opens a menu or half-filled dialog and leaves it with Escape. Picture,
// stretches and file log must be as they were before.
void CheckEscapeClosesWithoutEffect(const EscapeClosesWithoutEffectRow& row) {
    const auto& open = row.open;
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    TypeAll(editor, {"%FO/pics/in.jpg~"});
    // Drops the probe made by opening the picture, so the final check covers only what was opened
    // and escaped.
    files.calls.clear();
    TypeAll(editor, {open, "{ESC}"});
    ASSERT_EQ(editor.screen(), Screen::Canvas);
    ASSERT_EQ(editor.focus(), Field::None);
    ASSERT_TRUE(editor.stretches().empty());
    // value_or turns a missing picture into an empty string, which cannot equal the path, so a
    // lost picture fails here.
    ASSERT_EQ(editor.picture().value_or(""), std::string(kPicture));
    ASSERT_TRUE(files.calls.empty());
}

TEST(Editor, EscapeClosesWithoutEffect) {
    std::vector<EscapeClosesWithoutEffectRow> rows;
    rows.push_back({"file menu", "%F"});
    rows.push_back({"image menu", "%I"});
    rows.push_back({"open dialog", "%FO/pics/in.jpg"});
    rows.push_back({"stretch dialog", "%IS50{TAB}50"});
    rows.push_back({"resize dialog", "^w%h50{TAB}50"});
    rows.push_back({"save as dialog", "%FA/out"});

    ForEachRow(rows, CheckEscapeClosesWithoutEffect);
}

struct PercentValidationRow {
    std::string name;
    std::string horizontal;
    std::string vertical;
    // Empty means the pair is accepted; otherwise it is the start of the expected message, up to
    // the quoted text.
    std::string error;
};

// The text "{BS}" is the one value played as a key: it deletes the selected "100" to leave an
// empty field. Other values are typed character by character.
void CheckPercentValidation(const PercentValidationRow& row) {
    const auto& horizontal = row.horizontal;
    const auto& vertical = row.vertical;
    const auto& error = row.error;
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    TypeAll(editor, {"%FO/pics/in.jpg~", "^w%h"});
    // Escape each field's text: the "+" row means the character, not Shift.
    TypeAll(editor, {horizontal == "{BS}" ? "{BS}" : pixcinch::keys::EscapeLiteral(horizontal),
                     "{TAB}", pixcinch::keys::EscapeLiteral(vertical)});
    // Enter is played on its own through Type, because a refusal inside TypeAll would abort the
    // program.
    const Answer answer = Type(editor, "{ENTER}");
    if (error.empty()) {
        ASSERT_TRUE(answer.ok()) << answer.error.c_str();
        ASSERT_EQ(editor.screen(), Screen::Canvas);
        ASSERT_EQ(editor.stretches().size(), std::size_t(1));
    } else {
        const std::string& reason = answer.error;
        ASSERT_TRUE(reason.starts_with(error)) << answer.error.c_str();
        ASSERT_TRUE(reason.ends_with("is not a whole number from 1 to 100"));
        ASSERT_EQ(editor.screen(), Screen::ResizeDialog);  // stays up to be corrected
        ASSERT_TRUE(editor.stretches().empty());
        // Alt+H and Alt+V select the old text, so 50 replaces it in both fields. Exactly one
        // stretch may result, showing that the refused attempt left nothing behind.
        TypeAll(editor, {"%h50%v50~"});
        ASSERT_EQ(editor.stretches(), std::vector<Stretch>({{50, 50}}));
    }
}

TEST(Editor, PercentValidation) {
    std::vector<PercentValidationRow> rows;
    rows.push_back({"smallest", "1", "1", ""});
    rows.push_back({"leading zero", "050", "95", ""});
    rows.push_back({"zero", "0", "37", "horizontal percentage \"0\""});
    rows.push_back({"above 100", "37", "101", "vertical percentage \"101\""});
    rows.push_back({"fraction", "37.5", "37", "horizontal percentage \"37.5\""});
    rows.push_back({"sign", "+5", "5", "horizontal percentage \"+5\""});
    rows.push_back({"letters", "37", "abc", "vertical percentage \"abc\""});
    rows.push_back({"empty", "{BS}", "37", "horizontal percentage \"\""});
    // Too large for a 32-bit integer, so it must be refused as out of range rather than wrap into
    // an accepted value. Only the start of the message is given.
    rows.push_back({"huge", "99999999999", "1", "horizontal percentage"});

    ForEachRow(rows, CheckPercentValidation);
}

struct ExtensionRuleRow {
    std::string name;
    std::string typed;
    std::string saved;
};

void CheckExtensionRule(const ExtensionRuleRow& row) {
    const auto& typed = row.typed;
    const auto& saved = row.saved;
    ASSERT_EQ(WithJpegExtension(typed), saved);
}

// A known JPEG extension is kept in any case; anything else gets ".jpg" added at the end, never
// substituted. A dot in a folder name or at the start of the file name does not begin an
// extension.
TEST(Editor, ExtensionRule) {
    std::vector<ExtensionRuleRow> rows;
    rows.push_back({"no extension", "/d/smaller", "/d/smaller.jpg"});
    rows.push_back({"jpg kept", "/d/smaller.jpg", "/d/smaller.jpg"});
    rows.push_back({"any case kept", "/d/s.JPEG", "/d/s.JPEG"});
    rows.push_back({"jpe kept", "s.jpe", "s.jpe"});
    rows.push_back({"dot in a folder name", "/d.v2/smaller", "/d.v2/smaller.jpg"});
    rows.push_back({"hidden name", "/d/.smaller", "/d/.smaller.jpg"});
    rows.push_back({"other type still gets jpeg", "/d/s.png", "/d/s.png.jpg"});
    rows.push_back({"relative", "smaller", "smaller.jpg"});

    ForEachRow(rows, CheckExtensionRule);
}

// A failed open closes the dialog and also drops the picture that was open before.
TEST(Editor, FailedOpenLeavesNothingOpen) {
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    TypeAll(editor, {"%FO/pics/in.jpg~"});
    const Answer answer = Type(editor, "%FO/pics/notes.txt~");
    ASSERT_EQ(answer.error, std::string("cannot open \"/pics/notes.txt\": not a JPEG picture"));
    ASSERT_EQ(editor.screen(), Screen::Canvas);
    ASSERT_TRUE(!editor.picture());
    // The earlier picture must not be saved in place of the one that failed.
    ASSERT_EQ(Type(editor, "%FA/out~").error, std::string("nothing to save: no picture is open"));
    // The log is joined into one string so that a shrink anywhere in it is found, whatever its
    // paths.
    ASSERT_TRUE(!Contains(Join(files.calls, "\n"), "shrink"));
}

// The dialog opens without a picture and the refusal comes at Enter. Unlike a bad percentage, it
// returns to the canvas, since no correction in the fields could help.
TEST(Editor, ResizeNeedsAPicture) {
    FakeFiles files;
    Editor editor(files);
    ASSERT_EQ(Type(editor, "^w%h50{TAB}50~").error, std::string("no picture is open to resize"));
    ASSERT_EQ(editor.screen(), Screen::Canvas);
}

// After a failed save both the picture and its waiting stretch remain, so the save can be tried
// again. The message names the path with its extension added.
TEST(Editor, FailedSaveKeepsThePicture) {
    FakeFiles files;
    files.pictures = {kPicture};
    files.shrinkFailure = "disk full";
    Editor editor(files);
    TypeAll(editor, {"%FO/pics/in.jpg~", "%IS50{TAB}50~"});
    ASSERT_EQ(Type(editor, "%FA/out~").error, std::string("cannot save \"/out.jpg\": disk full"));
    ASSERT_EQ(editor.picture().value_or(""), std::string(kPicture));
    ASSERT_EQ(editor.stretches().size(), std::size_t(1));
}

// After Save As the saved file is the picture; nothing is stretched twice.
TEST(Editor, SaveAsMakesTheSavedFileCurrent) {
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    TypeAll(editor, {"%FO/pics/in.jpg~", "%IS50{TAB}50~", "%FA/a~", "%FA/b~"});
    // The first entry is the probe from opening, so the comparison starts at the second. The
    // second save has no stretch waiting, yet still goes through Shrink, at 100x100.
    ASSERT_EQ(Strings(files.calls.begin() + 1, files.calls.end()),
              Strings({"shrink /pics/in.jpg -> /a.jpg 50x50", "shrink /a.jpg -> /b.jpg 100x100"}));
}

// 50 % then 30 % is not a whole percentage of the original, so the first
// goes to an intermediate file beside the target, removed afterwards.
TEST(Editor, SecondStretchGoesThroughAnIntermediate) {
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    TypeAll(editor, {"%FO/pics/in.jpg~", "%IS50{TAB}50~", "^w%h30{TAB}40~", "%FA/out~"});
    // Stretches run in the order they were entered, each on the previous result. The intermediate
    // takes its name from the target with the extension already added, and it is removed last
    // because the second shrink reads it.
    ASSERT_EQ(Strings(files.calls.begin() + 1, files.calls.end()),
              Strings({"shrink /pics/in.jpg -> /out.jpg.part1 50x50",
                       "shrink /out.jpg.part1 -> /out.jpg 30x40", "remove /out.jpg.part1"}));
}

// The resize dialog's pixel unit: Alt+X shows the picture's size as it is
// (after the stretches waiting), Alt+P goes back to percentages, a size
// past the picture's is refused, and its own size still goes to the codec.
TEST(Editor, ResizeDialogInPixels) {
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    TypeAll(editor, {"%FO/pics/in.jpg~", "^w%x"});
    EXPECT_TRUE(editor.pixelUnits());
    EXPECT_EQ(editor.FieldText(Field::Horizontal), "640");
    EXPECT_EQ(editor.FieldText(Field::Vertical), "480");
    TypeAll(editor, {"%p"});
    EXPECT_EQ(editor.FieldText(Field::Horizontal), "100");
    // The picture is 640 pixels wide, so 641 is one past the limit while 480 is exactly at it; one
    // side too large is enough to refuse.
    TypeAll(editor, {"%x%h641{TAB}480"});
    EXPECT_EQ(Type(editor, "~").error,
              "the picture is 640 x 480 pixels and is never enlarged to "
              "641 x 480");
    EXPECT_EQ(Type(editor, "^w%x%hwide~").error, "width \"wide\" is not a whole number of pixels");
    // Saves 320x240 although the dialog was opened once more in between: Escape discards that
    // visit and keeps the stretch already waiting.
    TypeAll(editor, {"^w%x%h320{TAB}240~", "^w%x", "{ESCAPE}", "%FA/out~"});
    // The current picture is now /out.jpg at 320 x 240, so this asks for its own size. That is
    // accepted and still produces a file call, with no new probe in between.
    TypeAll(editor, {"^w%x%h320{TAB}240~", "%FA/own~"});
    ASSERT_EQ(Strings(files.calls.begin() + 1, files.calls.end()),
              Strings({"shrink /pics/in.jpg -> /out.jpg to 320x240 pixels",
                       "shrink /out.jpg -> /own.jpg to 320x240 pixels"}));
}

struct SessionRow {
    std::string name;
    std::string input;
    std::string output;
};

// Runs one whole input stream through a new editor and compares all the output, so a missing or
// extra answer line fails as well.
void CheckSession(const SessionRow& row) {
    const auto& input = row.input;
    const auto& output = row.output;
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    std::istringstream in(input);
    std::ostringstream out;
    RunSession(in, out, editor);
    ASSERT_EQ(out.str(), output);
}

TEST(Editor, Session) {
    std::vector<SessionRow> rows;
    rows.push_back({"nothing", std::string(""), std::string("")});
    rows.push_back({"one record per line", std::string("%F\nO\n"), std::string("ok\nok\n")});
    rows.push_back({"empty line is a record", std::string("\n"), std::string("ok\n")});
    rows.push_back({"carriage return stripped", std::string("%F\r\nO\r\n/pics/in.jpg\r\n~\r\n"),
                    std::string("ok\nok\nok\nok\n")});
    rows.push_back({"last line without line feed", std::string("%F\nO"), std::string("ok\nok\n")});
    // A refused record does not end the session: the next line is still answered. The position in
    // the message counts from 1.
    rows.push_back({"bad notation", std::string("{NOPE}\n%F\n"),
                    std::string("error: bad keystroke notation: unknown key name \"{NOPE}\" (at "
                                "character 1)\nok\n")});
    // Only a carriage return at the end of a line is stripped. This one is inside the path, and
    // the answer shows "?" in its place so the reply stays a single line.
    rows.push_back({"reason kept on one line", std::string("%FO/pics/a\rb~\n"),
                    std::string("error: cannot open \"/pics/a?b\": not a JPEG picture\n")});
    // Four records but two answers: once x closes the editor, the remaining lines are not read.
    rows.push_back(
        {"nothing read after exit", std::string("%F\nx\n%F\nO\n"), std::string("ok\nok\n")});
    // The rest of the record after the exit is ignored, and the record as a whole still gets one
    // ok.
    rows.push_back({"exit inside a record", std::string("%Fxabc\n%F\n"), std::string("ok\n")});
    // The overlong line gets one error, its remainder is not taken for further records, and "%F"
    // is answered normally. The expected text spells out the number, so it must change together
    // with kMaxRecordBytes.
    rows.push_back({"too long", std::string(kMaxRecordBytes + 10, 'a') + "\n%F\n",
                    std::string("error: record longer than 1048576 bytes\nok\n")});

    ForEachRow(rows, CheckSession);
}

// However long the reason (a path quoted in it), the answer is one the window
// takes: within its cap, cut at a character.
TEST(Editor, ASessionAnswerStaysWithinTheWindowsCap) {
    FakeFiles files;
    files.pictures = {kPicture};
    Editor editor(files);
    // The path is over 6000 bytes, with a two-byte UTF-8 character between the runs of a and b.
    std::istringstream in("%FO/pics/" + std::string(3000, 'a') + "\xc3\xa9" +
                          std::string(3000, 'b') + "~\n");
    std::ostringstream out;
    RunSession(in, out, editor);
    pixcinch::editor_protocol::SessionReader reader;
    reader.Asked();
    // The output goes through the protocol's own reader, so the test follows the reader's cap
    // instead of repeating a number here.
    const auto read = reader.Add(out.str());
    EXPECT_FALSE(read.failure) << out.str().size();
    ASSERT_EQ(read.answers.size(), 1u);
    // rfind with position 0 is a prefix test: the beginning of the reason must survive whatever is
    // cut.
    EXPECT_EQ(read.answers[0].rfind("error: cannot open \"/pics/aaa", 0), 0u);
}

// The key script types a percentage as bare digits: a sign or a number past
// 100 is refused before any key is played, not predicted for another number.
TEST(Editor, PredictionRefusesAPercentageTheScriptCannotType) {
    // 0 and 101 lie just outside the two ends of the accepted range, and -5 covers the sign.
    for (const int percent : {-5, 0, 101}) {
        SCOPED_TRACE(percent);
        FakeFiles files;
        files.pictures = {kPicture};
        const Prediction prediction = PredictRun(files, kPicture, percent, "/no/such/folder");
        EXPECT_EQ(prediction.error, "the percentage " + std::to_string(percent) +
                                        " is not a whole number from 1 to 100");
        // The picture is listed and could be opened, so the absence of a probe shows that the
        // percentage was refused first.
        EXPECT_TRUE(Contains(Join(files.calls, "\n"), "probe") == false);
    }
}
