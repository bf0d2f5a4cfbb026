/*
 * Runs the real pixcinch-editor as a child process and judges it by its exit code, its output and
 * the files it leaves. RunProgram starts it with files as its three standard streams; RunEditor
 * feeds it a key script for a session, and Predict asks it for the result in advance. The main
 * tests do both for one picture and compare the prediction with the file the session saved. Others
 * cover refused input, measuring and the process's lock-down. PIXCINCH_BIN_DIR and PIXCINCH_PHOTOS
 * say where the program and the photographs are.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/automation/key_script.h"
#include "core/automation/keynotation.h"
#include "core/codec/metadata/photo_details.h"
#include "core/editor_protocol/editor_modes.h"
#include "native/temp_folder.h"
#include "support/images.h"
#include "support/strings.h"

// Handed to posix_spawn, so that the editor runs with the environment of the test.
extern char** environ;

using namespace pixcinch;
using namespace pixcinch::testing;
namespace fs = std::filesystem;

namespace {

// What a saved JPEG's own Exif segment holds, as a prediction names it.
std::string KeptIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Walks the segments that follow the two bytes of the start marker. Each has 0xFF, a marker
    // byte and a length of two bytes, high byte first, which counts itself but not the marker:
    // with a length of 16 the body has 14 bytes and the next segment starts 18 bytes on. Anything
    // other than 0xFF where a segment should start ends the walk.
    for (std::size_t at = 2; at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF;) {
        const int marker = std::uint8_t(jpeg[at + 1]);
        const std::size_t length = std::uint8_t(jpeg[at + 2]) << 8 | std::uint8_t(jpeg[at + 3]);
        // After 0xDA comes coded picture data, which is no longer cut into segments. A length that
        // runs past the end of the file stops the walk too.
        if (marker == 0xDA || at + 2 + length > jpeg.size())
            break;
        const std::string body = jpeg.substr(at + 4, length - 2);
        // The length is given for the text, because its two closing zero bytes belong to the
        // identifier and would be lost without it.
        if (marker == 0xE1 && body.starts_with(std::string("Exif\0\0", 6))) {
            // Skips the six bytes of the identifier. The pointer leads into body, which therefore
            // has to live until the details are read.
            const auto* tiff = reinterpret_cast<const std::uint8_t*>(body.data()) + 6;
            return pixcinch::editor_protocol::KeptField(
                pixcinch::codec::ReadPhotoDetails({tiff, body.size() - 6}).Kept());
        }
        at += 2 + length;
    }
    // Reached when no Exif segment was found, and worded by the same function as a segment that
    // keeps nothing.
    return pixcinch::editor_protocol::KeptField({});
}

// Without the variable the program is looked for in the current folder.
std::string EditorPath() {
    const char* bin = std::getenv("PIXCINCH_BIN_DIR");
    return std::string(bin ? bin : ".") + "/pixcinch-editor";
}

// The main program's script for each variant: open, stretch by percent, save, quit.
Strings Script(bool older, const std::string& picture, const std::string& saveDir,
               const ShrinkTarget& target) {
    KeyScriptInputs inputs;
    inputs.variant = older ? ScriptVariant::BelowVersion6 : ScriptVariant::Version6OrLater;
    inputs.fileName = picture;
    inputs.appPath = saveDir;  // where the older variant saves
    // The folder becomes part of the keys here, so characters with a meaning in key notation have
    // to be escaped to be typed as themselves.
    inputs.keysTempDir = keys::EscapeLiteral(saveDir);
    SetTarget(inputs, target);
    return KeysForRun(inputs);
}

// The starting values describe a run that never took place: -1 cannot be the exit code of a
// program that ended normally, so a failed start is not mistaken for a result.
struct Outcome {
    Strings answers;
    std::string output;
    std::string errors;
    bool exitedNormally = false;
    int exitCode = -1;
};

// Runs the editor with `input` on its standard input, the way the main program
// feeds it, and collects what it wrote.
Outcome RunProgram(const Strings& arguments, const std::string& input) {
    // Files and not pipes carry the streams, so neither side can block on a full pipe while the
    // other waits, and the output can be read at leisure once the child has ended.
    const TempFolder streams;
    WriteBytes(streams / "in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = streams / "in", out = streams / "out", err = streams / "err";
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string program = EditorPath();
    // argv only borrows the characters of program and arguments, so both must stay unchanged until
    // the child is started. posix_spawn asks for pointers to non-const characters, hence the
    // casts.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The list has to end with a null pointer, which is how its length is known.
    argv.push_back(nullptr);
    pid_t child = 0;
    Outcome run;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // posix_spawn returns an error number when it fails, and child then names no process, so
    // waitpid is called only after a successful start. In either failure the untouched Outcome is
    // returned.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child)
        return run;
    run.exitedNormally = WIFEXITED(status);
    // The exit status means something only after a normal end; a child ended by a signal keeps -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = ReadBytes(out);
    run.errors = ReadBytes(err);
    run.answers = Split(run.output, '\n');
    return run;
}

// The key script's editor, started as the main program starts it: for one
// picture, saving into one folder.
Outcome RunEditor(const Strings& records, const std::string& picture, const std::string& folder,
                  const Strings& details = {}) {
    // The editor reads one record a line, so each gets its own line end.
    std::string input;
    for (const std::string& record : records)
        input += record + "\n";
    // The details options, if there are some, follow the fixed arguments.
    Strings arguments = {"--session", picture, folder};
    arguments.insert(arguments.end(), details.begin(), details.end());
    return RunProgram(arguments, input);
}

// Makes a picture in a single colour, enough where only size and success matter. Returns whether
// the file exists, so that the caller can stop at once with ASSERT_TRUE.
bool MakePicture(const std::string& path, int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, {40, 120, 200});
    WriteBytes(path, EncodeJpeg(image, 90));
    return fs::exists(PathOf(path));
}

// Needs no key script: the target travels as an argument and standard input is empty. The target
// is converted from a plain number where a test passes a percentage.
Outcome Predict(const ShrinkTarget& target, const std::string& picture, const std::string& scratch,
                const Strings& details = {}) {
    Strings arguments = {"--predict", target.PredictArgument(), picture, scratch};
    arguments.insert(arguments.end(), details.begin(), details.end());
    return RunProgram(arguments, "");
}

// The comparison lets EXPECT_EQ work on whole sizes; 0 by 0 stands for a file that is not there.
struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

Size PixelSize(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    // ReadBytes answers with this text for a file that does not exist. Returning an empty size
    // makes the test fail on its comparison, not in the decoder.
    if (bytes == "<missing>")
        return {};
    const Image image = DecodeJpeg(bytes);
    return {image.width, image.height};
}

// Everything in a folder, hidden entries included, sorted.
Strings Names(const std::string& folder) {
    Strings names;
    for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(folder)))
        names.push_back(Utf8(entry.path().filename()));
    // A directory is listed in no fixed order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
}

class EditorProcess : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a program that was not built
    // shows up as one clear message with its path.
    void SetUp() override { ASSERT_EQ(::access(EditorPath().c_str(), X_OK), 0) << EditorPath(); }
};

// Both variants of the script, with a plain and with an awkward path.
TEST_F(EditorProcess, ShrinksThroughTheKeyScript) {
    // The awkward folder holds the characters that key notation treats specially, with accents,
    // Japanese letters and spaces besides, so it fails if escaping or text encoding goes wrong on
    // the way.
    const struct {
        const char* name;
        bool older;
        const char* folder;
        const char* picture;
    } cases[] = {
        {"below 6", true, "plain", "photo.jpg"},
        {"6 or more", false, "plain", "photo.jpg"},
        {"awkward path", false, "a+b%c^d~e{f}[g] Ünïcødé 写真", "Photo (1).jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder temp;
        const std::string dir = temp / c.folder;
        ASSERT_TRUE(fs::create_directories(PathOf(dir)));
        const std::string picture = dir + "/" + c.picture;
        ASSERT_TRUE(MakePicture(picture, 200, 100));

        const Outcome run = RunEditor(Script(c.older, picture, dir, 37), picture, dir);
        ASSERT_TRUE(run.exitedNormally) << run.errors;
        EXPECT_EQ(run.exitCode, 0);
        // Both variants of the script are answered sixteen times, and a single answer other than
        // "ok" fails the test.
        EXPECT_EQ(run.answers, Strings(16, "ok"));
        // 37 % of 200 by 100 is 74 by 37. The check after it makes sure that the original kept its
        // size.
        EXPECT_EQ(PixelSize(dir + "/smaller.jpg"), (Size{74, 37}));
        EXPECT_EQ(PixelSize(picture), (Size{200, 100}));
    }
}

// The prediction plays the run's keys through the same editor code, so its
// numbers are the run's to the byte, whatever the picture.
TEST_F(EditorProcess, PredictsExactlyWhatTheRunSaves) {
    const struct {
        const char* name;
        const char* photo;  // a photograph, or empty for a made one
        int percent;
    } cases[] = {
        {"made, 37 %", "", 37},
        {"CMYK, 50 %", "cmyk-150x103-adobe.jpg", 50},
        {"turned upside down, 5 %", "phone-4000x3000-orient3.jpg", 5},
        {"progressive 4:2:2, 95 %", "sony-2560x1600-prog422-q90.jpg", 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder temp;
        std::string picture;
        if (*c.photo == '\0') {
            picture = temp / "made.jpg";
            ASSERT_TRUE(MakePicture(picture, 200, 100));
        } else {
            // The fallback is a relative path, so without the variable the test has to be started
            // from the folder that holds tests.
            const char* photos = std::getenv("PIXCINCH_PHOTOS");
            picture = std::string(photos ? photos : "tests/data/photos") + "/" + c.photo;
            ASSERT_TRUE(fs::exists(PathOf(picture))) << picture;
        }
        const std::string scratch = temp / "scratch";
        ASSERT_TRUE(fs::create_directories(PathOf(scratch)));
        // What a prediction stopped half-way leaves behind.
        WriteBytes(scratch + "/.prediction.jpg.0badf00d.tmp", "");

        // The prediction also has to clear the leftover file: the listing below includes hidden
        // names and expects prediction.jpg alone.
        const Outcome predicted = Predict(c.percent, picture, scratch);
        EXPECT_EQ(predicted.exitCode, 0);
        // The session saves into the folder above scratch, so its file and the prediction's never
        // meet.
        const Outcome run = RunEditor(Script(false, picture, Utf8(temp.path()), c.percent), picture,
                                      Utf8(temp.path()));
        EXPECT_EQ(run.answers, Strings(16, "ok"));
        const std::string saved = temp / "smaller.jpg";
        const Size size = PixelSize(saved);
        // The prediction is one line: width, height, size in bytes and the details kept. All four
        // are taken here from the file the session saved, not from the test's own arithmetic.
        EXPECT_EQ(predicted.output, std::to_string(size.width) + ' ' + std::to_string(size.height) +
                                        ' ' + std::to_string(fs::file_size(PathOf(saved))) + ' ' +
                                        KeptIn(saved) + '\n');
        // The prediction's file stays, the run's to the byte, for the window to show.
        EXPECT_EQ(Names(scratch), Strings{"prediction.jpg"});
        EXPECT_EQ(ReadBytes(scratch + "/prediction.jpg"), ReadBytes(saved));
    }
}

// A size in pixels, typed into the resize dialog: the prediction is the
// run's file to the byte, a picture is never enlarged, and one asked for at
// its own size is re-encoded only where that makes it smaller, else copied.
TEST_F(EditorProcess, PredictsASizeInPixelsExactlyAsTheRunSavesIt) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    const std::string folder = photos ? photos : "tests/data/photos";
    // The heights follow from the widths: 1280 * 1600 / 1920 = 1066.67 gives 1067, and 2988 * 1144
    // / 5312 = 643.5 gives 644. The last three rows ask for the size the picture already has.
    const struct {
        const char* photo;
        int width, height;
    } cases[] = {
        {"canon-1920x1280-q98.jpg", 1600, 1067},
        {"phone-4000x3000-orient3.jpg", 1600, 1200},
        {"photo-5312x2988-prog-q85.jpg", 1144, 644},
        {"canon-1920x1280-q98.jpg", 1920, 1280},  // its own size
        {"cmyk-150x103-adobe.jpg", 150, 103},     // its own size
        {"olympus-2560x1600-444-q75.jpg", 2560, 1600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.photo) + " " + std::to_string(c.width));
        const TempFolder temp;
        const std::string picture = folder + "/" + c.photo;
        const std::string scratch = temp / "scratch";
        ASSERT_TRUE(fs::create_directories(PathOf(scratch)));
        const ShrinkTarget target = ShrinkTarget::Pixels(c.width, c.height);
        const Outcome predicted = Predict(target, picture, scratch);
        EXPECT_EQ(predicted.exitCode, 0) << predicted.output;
        const Outcome run = RunEditor(Script(false, picture, Utf8(temp.path()), target), picture,
                                      Utf8(temp.path()));
        EXPECT_EQ(run.answers, Strings(16, "ok"));
        const std::string saved = temp / "smaller.jpg";
        const std::uintmax_t bytes = fs::file_size(PathOf(saved));
        EXPECT_EQ(PixelSize(saved), (Size{c.width, c.height}));
        EXPECT_EQ(predicted.output, std::to_string(c.width) + ' ' + std::to_string(c.height) + ' ' +
                                        std::to_string(bytes) + ' ' + KeptIn(saved) + '\n');
        // Holds for the pictures kept at their own size too: where coding again would not save
        // anything, the copy is just as large as the original.
        EXPECT_LE(bytes, fs::file_size(PathOf(picture)));
        EXPECT_EQ(Names(scratch), Strings{"prediction.jpg"});
    }
    // One pixel more than the picture is refused, not enlarged.
    const TempFolder temp;
    // Only the width is too large, by a single pixel, and that must be enough for a refusal.
    const Outcome larger = Predict(ShrinkTarget::Pixels(1921, 1280),
                                   folder + "/canon-1920x1280-q98.jpg", Utf8(temp.path()));
    EXPECT_EQ(larger.exitCode, 1);
    EXPECT_NE(larger.output.find("never enlarged"), std::string::npos) << larger.output;
}

TEST_F(EditorProcess, APictureThatCannotBeShrunkPredictsAReason) {
    const TempFolder temp;
    const std::string picture = temp / "notes.jpg";
    WriteBytes(picture, "just some notes\n");
    const Outcome predicted = Predict(50, picture, Utf8(temp.path()));
    // A prediction tells of failure by its exit code, 1, as well as by its text, unlike a session,
    // which ends with 0 and reports errors in its answers.
    EXPECT_EQ(predicted.exitCode, 1);
    EXPECT_TRUE(predicted.output.starts_with("error: cannot open")) << predicted.output;
    // One line end means one line, so the reason cannot spill into a second answer.
    EXPECT_EQ(std::count(predicted.output.begin(), predicted.output.end(), '\n'), 1);
    // The scratch folder is the picture's own here, so this shows that neither a prediction nor a
    // temporary file was left.
    EXPECT_EQ(Names(Utf8(temp.path())), Strings{"notes.jpg"});
}

// Bad input is answered with a reason; nothing crashes and nothing is written.
TEST_F(EditorProcess, RefusesWhatIsNotAPicture) {
    const struct {
        const char* name;
        std::string content;  // empty: no file at all
        const char* reason;
    } cases[] = {
        {"missing", "", "cannot open"},
        {"text named .jpg", "just some notes\n", "cannot open"},
        {"png named .jpg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "cannot open"},
        {"jpeg cut after its header", "cut", ""},
        {"valid, in more passes than read", "many scans", "it is stored in more than 500 passes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder temp;
        const std::string picture = temp / "broken.jpg";
        // Two of the contents are only keywords: "cut" and "many scans" are replaced below by the
        // bytes of a real JPEG.
        std::string content = c.content;
        if (content == "cut") {
            // A real header, then the coded data stops: the damage shows only when decoding.
            const std::string whole = temp / "whole.jpg";
            ASSERT_TRUE(MakePicture(whole, 300, 200));
            content = ReadBytes(whole);
            // Half of the file keeps the header whole, so the fault lies in the coded data. The
            // reason for this row is empty, which every error text contains, so only the fact of
            // an error is checked.
            content.resize(content.size() / 2);
        }
        if (content == "many scans") {
            const char* photos = std::getenv("PIXCINCH_PHOTOS");
            content = ReadBytes(std::string(photos ? photos : "tests/data/photos") +
                                "/../jpeg-oddities/progressive-568-scans.jpg");
        }
        // For the row "missing" no file is written at all.
        if (!content.empty())
            WriteBytes(picture, content);

        const Outcome run =
            RunEditor(Script(false, picture, Utf8(temp.path()), 50), picture, Utf8(temp.path()));
        ASSERT_TRUE(run.exitedNormally) << run.errors;
        // The session itself ends well; what went wrong is told in the answers.
        EXPECT_EQ(run.exitCode, 0);
        // The number of answers stays sixteen after a failure, so whoever feeds the script can
        // still match answers to records.
        ASSERT_EQ(run.answers.size(), 16u);
        Strings failures;
        for (const std::string& answer : run.answers)
            if (answer != "ok")
                failures.push_back(answer);
        ASSERT_FALSE(failures.empty()) << "no error answer";
        for (const std::string& failure : failures) {
            EXPECT_TRUE(failure.starts_with("error: ")) << failure;
        }
        // Only the first failure has to name the reason, as later ones may merely follow from it.
        // The assertion above makes front() valid.
        EXPECT_TRUE(Contains(failures.front(), c.reason)) << failures.front();
        EXPECT_FALSE(fs::exists(temp.path() / "smaller.jpg"));
        // The row "missing" has no picture to compare; the others must find theirs unchanged, byte
        // for byte.
        if (fs::exists(PathOf(picture))) {
            EXPECT_EQ(ReadBytes(picture), content);
        }
    }
}

// --measure answers in one checked line, from the locked-down process.
TEST_F(EditorProcess, MeasuresInOneLine) {
    const TempFolder temp;
    const std::string made = temp / "made.jpg";
    ASSERT_TRUE(MakePicture(made, 201, 99));
    const std::string notes = temp / "notes.jpg";
    WriteBytes(notes, "just some notes\n");
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    const std::string folder = photos ? photos : "tests/data/photos";
    const std::string turned = folder + "/phone-4000x3000-orient3.jpg";
    // The answers are compared by their start only, so a row may leave out the rest of a longer
    // reason.
    const struct {
        const char* name;
        std::string picture;
        const char* answer;  // the start of it
    } cases[] = {
        {"a picture", made, "size 201 99\n"},
        {"upside down keeps its sides", turned, "size 4000 3000\n"},
        {"text", notes, "refused not-jpeg the file is not a JPEG picture"},
        {"missing", temp / "none.jpg", "refused missing "},
        {"valid, in more passes than read", folder + "/../jpeg-oddities/progressive-568-scans.jpg",
         "refused unsupported this kind of JPEG picture cannot be read: it is stored in more "
         "than 500 passes, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunProgram({"--measure", c.picture}, "");
        // A refusal is a valid answer to this question too, so the exit code is 0 in every row,
        // even for a file that does not exist.
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.starts_with(c.answer)) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1);
    }
}

// The session may open the picture it was started for, and nothing else,
// whatever path is typed; it answers as for any file it cannot open.
TEST_F(EditorProcess, OpensOnlyThePictureItWasStartedFor) {
    // The restriction to one picture depends on Landlock, which not every Linux kernel offers;
    // without it the test is skipped, not failed.
    if (!Contains(RunProgram({"--sandbox-report"}, "").output, "landlock: abi"))
        GTEST_SKIP() << "this kernel has no Landlock";
    const TempFolder temp;
    const std::string given = temp / "given.jpg";
    const std::string other = temp / "other.jpg";
    ASSERT_TRUE(MakePicture(given, 40, 30));
    ASSERT_TRUE(MakePicture(other, 40, 30));
    const std::string folder = temp / "work";
    ASSERT_TRUE(fs::create_directories(PathOf(folder)));
    // The script asks for one picture while the session was started for the other. Both are good
    // JPEG files of the same size, so a refusal cannot be due to the file itself.
    const Outcome run = RunEditor(Script(false, other, folder, 50), given, folder);
    ASSERT_TRUE(run.exitedNormally) << run.errors;
    ASSERT_FALSE(run.answers.empty());
    // The index is that of the answer to the open step, the fourth one; a script with its steps in
    // another order would need another number.
    EXPECT_TRUE(Contains(run.answers[3], "cannot open")) << run.answers[3];
    EXPECT_FALSE(fs::exists(PathOf(folder + "/smaller.jpg")));
}

TEST_F(EditorProcess, ReportsItsLockDown) {
    const Outcome run = RunProgram({"--sandbox-report"}, "");
    EXPECT_EQ(run.exitCode, 0);
    // These two are demanded without a condition, while the test before this one skips itself
    // where Landlock is absent.
    for (const char* line : {"no_new_privs: on\n", "seccomp: on ("})
        EXPECT_TRUE(Contains(run.output, line)) << run.output;
}

}  // namespace

// Each details rule, given as the launchers give it, on every format under
// the real lock-down: the prediction names what the run's file keeps, and
// its bytes are the run's. A rule the editor does not know is refused
// before any picture is read.
TEST_F(EditorProcess, EachDetailsRuleIsPredictedAsTheRunSavesIt) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    const std::string folder = std::string(photos ? photos : "tests/data/photos") + "/../metadata";
    // The rule for the location adds to the first one: date and camera are kept as well.
    const struct {
        const char* option;
        const char* kept;
    } rules[] = {
        {"--details=date-camera", "kept:date,camera"},
        {"--details=location", "kept:date,camera,location"},
        {"--details=none", "kept:none"},
    };
    // The four formats all end up as a JPEG, smaller.jpg, so the details have to be carried over
    // from containers that store them differently.
    for (const char* photo :
         {"everything.jpg", "everything.heic", "everything.png", "everything.webp"}) {
        for (const auto& rule : rules) {
            SCOPED_TRACE(std::string(photo) + " " + rule.option);
            const TempFolder temp;
            const std::string picture = folder + "/" + photo;
            const std::string scratch = temp / "scratch";
            ASSERT_TRUE(fs::create_directories(PathOf(scratch)));
            const Outcome predicted = Predict(50, picture, scratch, {rule.option});
            const Outcome run = RunEditor(Script(false, picture, Utf8(temp.path()), 50), picture,
                                          Utf8(temp.path()), {rule.option});
            EXPECT_EQ(run.answers, Strings(16, "ok"));
            const std::string saved = temp / "smaller.jpg";
            // Read from the saved file itself, so the rule is checked against what was really
            // written before the prediction's wording is compared with it.
            EXPECT_EQ(KeptIn(saved), rule.kept);
            const Size size = PixelSize(saved);
            EXPECT_EQ(predicted.output,
                      std::to_string(size.width) + ' ' + std::to_string(size.height) + ' ' +
                          std::to_string(fs::file_size(PathOf(saved))) + ' ' + rule.kept + '\n');
        }
    }
    const TempFolder temp;
    const Outcome unknown =
        Predict(50, folder + "/everything.jpg", Utf8(temp.path()), {"--details=all"});
    // Exit code 2 stands for a wrong call, apart from the 1 given for a picture that cannot be
    // shrunk. The usage text is expected on standard output, where the predictions are read as
    // well.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("usage"), std::string::npos) << unknown.output;
}
