// The readers of the editor's answers, fed what an editor taken over by a
// hostile picture could write; and the watch on a running editor's work
// folder, over fakes.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/editor_protocol/answer_text.h"
#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/measure_reader.h"
#include "core/editor_protocol/one_answer.h"
#include "core/editor_protocol/predict_reader.h"
#include "core/editor_protocol/session_reader.h"
#include "core/editor_protocol/watched_launcher.h"
#include "fakes/fake_platform.h"

using namespace pixcinch;
using namespace pixcinch::editor_protocol;
using pixcinch::fakes::FakeClock;
using pixcinch::fakes::FakeEditorLauncher;
using namespace std::string_literals;

namespace {

// Taken from FailureText instead of being spelled out, so the rows below follow the wording the
// window uses and need no change when it does.
const std::string kMalformed = FailureText(EditorFailure::Malformed);
// What a window must never show of the editor's texts.
const char* const kHidden[] = {"\x1b",         "\r",           "\n\n\n",   "\xe2\x80\xae",
                               "\xe2\x81\xa6", "\xe2\x80\x8f", "\xd8\x9c", "<b>"};

// Hostile texts an answer's reason could carry, and what the window shows of them.
struct TextRow {
    // Given to SCOPED_TRACE, so a failing check says which row it came from.
    const char* name;
    std::string text;
    // What PlainText must return for the text when the limit is too wide to cut it.
    std::string shown;
};
// Some literals are split after a hex escape because the escape takes in every hex digit that
// follows: "\xae" run together with "exe" would read the first e as part of the number. Adjacent
// literals join again only after the escapes are read.
const TextRow kTexts[] = {
    {"plain", "the header is damaged", "the header is damaged"},
    {"right-to-left override",
     "gpj.\xe2\x80\xae"
     "exe",
     "gpj.exe"},
    {"isolates and marks",
     "a\xe2\x81\xa6"
     "b\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c"
     "c",
     "abc"},
    {"a tab and blanks", "a\t \t b", "a b"},
    {"a C1 control",
     "a\xc2\x9b"
     "2Jb",
     "a2Jb"},
    {"letters beyond ASCII", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
};

}  // namespace

TEST(AnswerText, PlainTextKeepsOnlyWordsThatReadAsStored) {
    for (const TextRow& row : kTexts) {
        SCOPED_TRACE(row.name);
        // The limit of 100 is far above any row's length, so these rows test only what is dropped
        // or folded, never the cut.
        EXPECT_EQ(PlainText(row.text, 100), row.shown);
    }
    // Bytes that form no character are dropped one by one and the words around them stay: \xff and
    // \xfe never occur in UTF-8, and \xe2\x82 starts a three-byte character that never ends.
    EXPECT_EQ(PlainText("ok\xff\xfe"
                        "fine\xe2\x82",
                        100),
              "okfine");
    // Cut at a character, never inside one, and marked.
    const std::string long_ = std::string(10, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9";
    // The marker counts towards the limit. The text is 10 + 3 * 2 = 16 bytes; a limit of 14 leaves
    // 11 for text, and the first two-byte letter would need 12, so it goes whole and 13 bytes come
    // back.
    EXPECT_EQ(PlainText(long_, 14), "aaaaaaaaaa...");
    // One byte more leaves 12 for text, so one two-byte letter fits and the result is exactly 15
    // bytes.
    EXPECT_EQ(PlainText(long_, 15), "aaaaaaaaaa\xc3\xa9...");
    // A long run of lead bytes, of which only the last has its second byte; whatever is kept must
    // still be valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(PlainText(std::string(5000, '\xc3') + "\xa9", 300)));
    EXPECT_LE(PlainText(std::string(100000, 'x'), 300).size(), 300u);
}

// Each row is an answer a taken-over editor could give to --predict.
TEST(PredictReader, OnlyAWellFormedAnswerIsBelieved) {
    const struct {
        const char* name;
        // A std::string and not a char pointer, so that the row with a NUL, written with the s
        // suffix, keeps the bytes after it.
        std::string answer;
        std::string result;  // "W H B", or a part of the refusal
    } rows[] = {
        {"numbers", "1280 800 131322\n", "1280 800 131322"},
        {"the largest", "65535 65535 1073741824\n", "65535 65535 1073741824"},
        {"the smallest", "1 1 1\n", "1 1 1"},
        {"negative", "-5 -7 -100\n", kMalformed},
        {"zero bytes", "10 10 0\n", kMalformed},
        {"zero side", "0 10 10\n", kMalformed},
        {"a side too long", "65536 1 10\n", kMalformed},
        {"bytes beyond the editor's file size limit", "10 10 1073741825\n", kMalformed},
        {"huge bytes", "10 10 99999999999999999999999\n", kMalformed},
        {"a plus sign", "+10 10 10\n", kMalformed},
        {"leading zero", "010 10 10\n", kMalformed},
        {"an exponent", "1e3 10 10\n", kMalformed},
        {"hexadecimal", "0x10 10 10\n", kMalformed},
        {"too few", "1280 800\n", kMalformed},
        {"too many", "1 2 3 4\n", kMalformed},
        {"what it keeps", "1 2 3 kept:date,camera\n", "1 2 3 kept:date,camera"},
        {"keeping nothing", "1 2 3 kept:none\n", "1 2 3 kept:none"},
        {"an older editor's, silent on details", "1 2 3\n", "1 2 3 unknown"},
        {"kept out of order", "1 2 3 kept:camera,date\n", kMalformed},
        {"kept twice", "1 2 3 kept:date,date\n", kMalformed},
        {"kept, unnamed", "1 2 3 kept:\n", kMalformed},
        {"kept, a stranger", "1 2 3 kept:faces\n", kMalformed},
        {"kept, then more", "1 2 3 kept:none x\n", kMalformed},
        {"two blanks", "1  2 3\n", kMalformed},
        {"a trailing blank", "1 2 3 \n", kMalformed},
        {"no line end", "1 2 3", kMalformed},
        {"a CR line end", "1 2 3\r\n", kMalformed},
        {"two lines", "1 2 3\n4 5 6\n", kMalformed},
        {"a NUL", "1 2 3\0\n"s, kMalformed},
        {"nothing", "", kMalformed},
        {"an empty line", "\n", kMalformed},
        {"endless", std::string(1 << 20, '7'), kMalformed},
        {"a refusal", "error: cannot open \"x.jpg\"\n",
         "The program that reads pictures could not work out this run. Details: cannot open "
         "\"x.jpg\""},
        {"a refusal without a reason", "error: \n",
         "The program that reads pictures could not work out this run."},
        {"a refusal with HTML", "error: <b>Your computer is infected</b>\n",
         "Details: <b>Your computer is infected</b>"},
        {"a refusal with an override",
         "error: gpj.\xe2\x80\xae"
         "exe\n",
         kMalformed},
        {"a refusal in invalid UTF-8", "error: \xff\n", kMalformed},
        {"a refusal with an escape", "error: \x1b[2J\n", kMalformed},
        {"a refusal of 9000 bytes", "error: " + std::string(9000, 'a') + "\n", kMalformed},
    };
    // The accepted rows fix the ranges: sides run from 1 to 65535 and bytes from 1 to 1073741824,
    // and the rows one step outside are refused.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Result<PredictedRun> run = ReadPredictAnswer(row.answer);
        // A believed answer is written out again from the parsed values, so a number read wrongly
        // shows up as different text. An answer without a kept field becomes "unknown", which
        // keeps it apart from "kept:none".
        const std::string seen = run ? std::to_string(run->width) + " " +
                                           std::to_string(run->height) + " " +
                                           std::to_string(run->bytes) + " " +
                                           (run->kept ? KeptField(*run->kept) : "unknown")
                                     : run.reason();
        // A search and not an equality, so a row may name just part of the text: "1280 800 131322"
        // is found in "1280 800 131322 unknown", and the HTML row gives only the details.
        EXPECT_NE(seen.find(row.result), std::string::npos) << seen;
        // Holds for refusals too: neither the row of a million digits nor the reason of 9000 bytes
        // may lead to a long message.
        EXPECT_LE(seen.size(), 500u);
    }
}

// A refusal's detail is shown after the window's own words, as plain text.
TEST(MeasureReader, ARefusalIsToldInTheWindowsWords) {
    const struct {
        const char* name;
        std::string answer;
        // The window's own sentence for the kind of refusal, which is the word after "refused" in
        // the answer.
        const char* words;
        const char* detail;  // empty when none is shown
    } rows[] = {
        {"damaged", "refused damaged the header is damaged: stray bytes\n",
         "The picture is damaged.", "Details: The header is damaged: stray bytes."},
        {"the same words again", "refused missing the file does not exist\n",
         "The file does not exist.", ""},
        {"an advertisement", "refused not-jpeg Your computer is infected. Call 555-0100 now\n",
         "The file is not a JPEG picture.",
         "Details: Your computer is infected. Call 555-0100 now."},
        {"HTML, as text", "refused other <a href=x>click</a>\n", "The picture cannot be measured.",
         "Details: <a href=x>click</a>."},
        {"a long detail", "refused damaged " + std::string(1000, 'a') + "\n",
         "The picture is damaged.", "..."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Result<PictureSize> size = ReadMeasureAnswer("/p/photo.jpg", row.answer);
        // Must stop the test here, since the lines below read a reason that only a failure has.
        ASSERT_FALSE(size);
        const std::string& reason = size.reason();
        // Position 0 matters: the message has to open with the window's own headline and sentence,
        // so that the editor's text can never stand in their place.
        EXPECT_EQ(reason.find("\"/p/photo.jpg\" cannot be measured.\n\n"s + row.words), 0u)
            << reason;
        // Both sides are yes or no: "Details:" appears exactly when the row expects a detail. The
        // row whose reason merely repeats the window's words expects none.
        EXPECT_EQ(reason.find("Details:") != std::string::npos, *row.detail != '\0') << reason;
        // An empty detail is found at once in any text, so for such a row the check above is the
        // one that counts.
        EXPECT_NE(reason.find(row.detail), std::string::npos) << reason;
        EXPECT_LE(reason.size(), 500u);
    }
    // These are broken in form and not just refusals: a reordering character, a NUL, a missing
    // line end, an extra empty line, and a text without end. The s suffix keeps the NUL and gives
    // all elements the one type that the braced list needs.
    for (const std::string& hostile :
         {"refused other a\xe2\x80\xae"
          "b\n"s,
          "refused other a\0b\n"s, "size 1 1"s, "size 1 1\n\n"s, std::string(1 << 20, 's')}) {
        const Result<PictureSize> size = ReadMeasureAnswer("/p/photo.jpg", hostile);
        ASSERT_FALSE(size);
        // For a malformed answer the window says so in its own words, whatever word the answer
        // began with.
        EXPECT_NE(size.reason().find("makes no sense"), std::string::npos);
    }
}

TEST(SessionReader, PassesOnOnlyAnswersThatWereAsked) {
    const struct {
        const char* name;
        // How many times Asked is called before the bytes arrive; each call allows one answer.
        int asked;
        std::string bytes;
        // Whole answers handed on, without their line ends. Those read before a failure still
        // count, as in the row where the second "ok" was not asked for.
        std::vector<std::string> answers;
        // Empty when the reader should go on, which includes waiting for the rest of a line.
        std::optional<EditorFailure> failure;
    } rows[] = {
        {"two answers", 2, "ok\nerror: cannot save\n", {"ok", "error: cannot save"}, {}},
        {"half a line waits", 1, "o", {}, {}},
        {"an answer nobody asked for", 1, "ok\nok\n", {"ok"}, EditorFailure::Malformed},
        {"answers without end", 3, std::string(30000, '\n'), {}, EditorFailure::Malformed},
        {"a line without end", 1, std::string(9000, 'o'), {}, EditorFailure::TooMuchOutput},
        {"a line of the longest", 1, "error: " + std::string(8184, 'a') + "\n", {}, {}},
        {"a line one byte longer",
         1,
         "error: " + std::string(8185, 'a') + "\n",
         {},
         EditorFailure::TooMuchOutput},
        {"a NUL", 1, "ok\0\n"s, {}, EditorFailure::Malformed},
        {"a CR", 1, "ok\r\n", {}, EditorFailure::Malformed},
        {"something else", 1, "fine\n", {}, EditorFailure::Malformed},
        {"invalid UTF-8", 1, "error: \xc0\xaf\n", {}, EditorFailure::Malformed},
        {"an override",
         1,
         "error: a\xe2\x80\xae"
         "b\n",
         {},
         EditorFailure::Malformed},
        {"HTML, as text", 1, "error: <i>x</i>\n", {"error: <i>x</i>"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new reader for each row, because a failure lasts for the life of the reader.
        SessionReader reader;
        for (int i = 0; i < row.asked; ++i)
            reader.Asked();
        const SessionReader::Read read = reader.Add(row.bytes);
        // "error: " and 8184 letters make 8191 bytes, 8192 with the line end, and are still read;
        // the next row has one more and fails. The answer comes back shortened, so it is checked
        // by its size and not against the row.
        if (std::string(row.name) == "a line of the longest") {
            ASSERT_EQ(read.answers.size(), 1u);
            EXPECT_LE(read.answers[0].size(), 320u);  // the reason cut for the window
            continue;
        }
        // Compared even when a failure is expected, so an answer that should have been held back
        // cannot slip through beside it.
        EXPECT_EQ(read.answers, row.answers);
        EXPECT_EQ(read.failure, row.failure);
    }
    // Once it failed, nothing more is read.
    SessionReader reader;
    reader.Asked();
    EXPECT_TRUE(reader.Add("bogus\n").failure);
    // Asked again so that the "ok" below would be welcome; only the earlier failure can be why it
    // is not passed on.
    reader.Asked();
    EXPECT_TRUE(reader.Add("ok\n").answers.empty());
    // A line may come in pieces.
    SessionReader pieces;
    pieces.Asked();
    // Without a line end the piece is kept and not judged, and the next piece completes it to
    // "ok".
    EXPECT_TRUE(pieces.Add("o").answers.empty());
    EXPECT_EQ(pieces.Add("k\n").answers, std::vector<std::string>{"ok"});
}

TEST(OneAnswer, TheBufferStopsAtTheCapAndTheOutcomeSaysWhy) {
    // The first number is the cap in bytes that this test runs into.
    AnswerBuffer buffer({10, 1000});
    EXPECT_TRUE(buffer.Add("12345"));
    // Fills the buffer to exactly 10 bytes, which is still allowed.
    EXPECT_TRUE(buffer.Add("12345"));
    EXPECT_FALSE(buffer.Add("1"));
    // The piece that went over the cap left nothing behind; what came before it is still there.
    EXPECT_EQ(buffer.Text(), "1234512345");
    // Going over the cap is final: after it even an empty piece is turned down, although it would
    // fit.
    EXPECT_FALSE(buffer.Add(""));

    const struct {
        const char* name;
        // The text comes first, then three flags: the output went over the cap, the time ran out,
        // the editor crashed.
        EditorOutcome outcome;
        std::string result;
    } rows[] = {
        {"an answer", {"size 1 1\n", false, false, false, 0}, "size 1 1\n"},
        {"too long", {"xxxx", true, false, false, 0}, FailureText(EditorFailure::TooMuchOutput)},
        {"too late", {"", false, true, false, 0}, FailureText(EditorFailure::TimedOut)},
        {"a crash", {"size 1 1\n", false, false, true, 0}, FailureText(EditorFailure::NoAnswer)},
        {"nothing", {"", false, false, false, 0}, FailureText(EditorFailure::NoAnswer)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Result<std::string> answer = AnswerOf(row.outcome);
        // Success and failure are both compared as text. The crash row carries a complete "size 1
        // 1" line and must still give NoAnswer, so the flags are weighed before the text.
        EXPECT_EQ(answer ? *answer : answer.reason(), row.result);
    }
}

TEST(EditorModes, TheWorkFolderCapIsFourPicturesWithAFloor) {
    // A size of zero or less gives the floor, not a cap of nothing that the first byte written
    // would break.
    EXPECT_EQ(WorkFolderCap(0), kWorkFolderFloorBytes);
    EXPECT_EQ(WorkFolderCap(-5), kWorkFolderFloorBytes);
    // Four times 10 MiB is 40 MiB, which the floor still covers; four times 100 MiB in the next
    // check lies above it and counts as it is.
    EXPECT_EQ(WorkFolderCap(std::int64_t(10) << 20), kWorkFolderFloorBytes);
    EXPECT_EQ(WorkFolderCap(std::int64_t(100) << 20), std::int64_t(400) << 20);
    // Four times the largest value does not fit into 64 bits; the cap must stay positive and not
    // wrap round.
    EXPECT_GT(WorkFolderCap(std::numeric_limits<std::int64_t>::max()), 0);
    // The blank in the name stays inside one argument, with no quoting. The details option comes
    // last, and date-camera is what is sent when the caller gives no rule.
    EXPECT_EQ(
        PredictArguments(ShrinkTarget(50), "a b.jpg", "/w"),
        (std::vector<std::string>{"--predict", "50", "a b.jpg", "/w", "--details=date-camera"}));
}

TEST(EditorModes, TheDetailsRuleCrossesTheCommandLineWhole) {
    for (const DetailsRule rule :
         {DetailsRule::DateAndCamera, DetailsRule::AlsoLocation, DetailsRule::Nothing}) {
        // An option that cannot be parsed gives an empty optional, which equals no rule, so this
        // also proves that each rule's text is understood.
        EXPECT_EQ(ParseDetailsOption(DetailsOption(rule)), rule);
        EXPECT_EQ(SessionArguments("p.jpg", "/w", rule).back(), DetailsOption(rule));
    }
    // Only the exact text counts: no missing value, unknown word, other case or trailing blank is
    // forgiven.
    for (const char* other : {"--details=", "--details=all", "--DETAILS=none", "--details=none "})
        EXPECT_FALSE(ParseDetailsOption(other)) << other;
}

namespace {

// A folder of files in memory, as big as the test says.
class MemoryFiles final : public FileSystem {
public:
    // Open to the tests, which play the editor by adding entries while the watch runs.
    std::map<std::string, std::int64_t> files;  // full path, bytes

    bool FileExists(const std::string& path) const override { return files.count(path) > 0; }
    // Reports success for a file that is not there as well.
    Status DeleteFile(const std::string& path) override {
        files.erase(path);
        return Status::Ok();
    }
    // Folders are not modelled: the path of a folder gives Nothing even when files lie below it.
    PathKind KindOf(const std::string& path) const override {
        return FileExists(path) ? PathKind::File : PathKind::Nothing;
    }
    // A missing file is a failure and not a size of 0, so the two can be told apart.
    Result<std::int64_t> FileSize(const std::string& path) const override {
        if (!FileExists(path))
            return Status::Failure("no file");
        return files.at(path);
    }
    // Does nothing here, like the rename and folder calls below. A file can therefore leave the
    // map only through DeleteFile, or by the test's own hand.
    Status RemoveFilesMatching(const std::string&, const std::vector<std::string>&) override {
        return Status::Ok();
    }
    Status RenameFile(const std::string&, const std::string&) override { return Status::Ok(); }
    Status ReplaceFile(const std::string&, const std::string&) override { return Status::Ok(); }
    Status CreateFolder(const std::string&) override { return Status::Ok(); }
    Status RemoveEmptyFolder(const std::string&) override { return Status::Ok(); }
    // The count limit is ignored, and a folder without files reads as empty, not as a failure.
    Result<FolderContents> ReadFolder(const std::string& folder, std::size_t) const override {
        FolderContents contents;
        for (const auto& [path, bytes] : files) {
            // The slash keeps out neighbours that merely start alike: "/workshop/a" is not in
            // "/work".
            if (path.starts_with(folder + "/")) {
                contents.bytes += bytes;
                // Names are relative to the folder: "/work/earlier.jpg" gives "earlier.jpg".
                contents.names.push_back(path.substr(folder.size() + 1));
            }
        }
        return contents;
    }
};

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

struct WatchRig {
    MemoryFiles files;
    FakeClock clock;
    FakeEditorLauncher editors;
    // Stays the last member: members are built in the order they are declared and destroyed in
    // reverse, so the fakes it is given exist before it and outlive it.
    WatchedEditorLauncher watched{editors, files, clock};

    WatchRig() {
        files.files["/pics/photo.jpg"] = 20 * kMiB;     // a cap of 80 MiB
        files.files["/work/earlier.jpg"] = 500 * kMiB;  // there before: not the editor's
    }
};

}  // namespace

TEST(WatchedLauncher, AnEditorThatFillsItsFolderIsEndedAndWhatItWroteRemoved) {
    WatchRig rig;
    // The 500 MiB already in the folder are far over the cap of 80 MiB, so the watch must count
    // only what is added after this call.
    auto channel = rig.watched.StartEditor("/pics/photo.jpg", "/work");
    ASSERT_TRUE(channel);
    std::optional<std::string> how;
    (*channel)->SetExitHandler([&](const std::string& h) { how = h; });
    std::vector<std::string> answers;
    (*channel)->SetAnswerHandler([&](const std::string& a) { answers.push_back(a); });

    (*channel)->Send("keys");
    // Answers still reach the handler through the watched channel, so the watch does not stand in
    // the way of ordinary work.
    EXPECT_EQ(answers, std::vector<std::string>{"ok"});
    rig.files.files["/work/smaller.jpg"] = 80 * kMiB;  // at the cap: fine
    // The folder is looked at as the fake clock moves; without this step the new file would go
    // unnoticed.
    rig.clock.Advance(kWorkFolderPollMs);
    EXPECT_FALSE(how);
    EXPECT_TRUE(rig.editors.last()->running);

    // One byte over the cap, in a second file with a temporary name: the sum of the new files
    // decides, not the size of the result alone.
    rig.files.files["/work/.smaller.jpg.x.tmp"] = 1;
    rig.clock.Advance(kWorkFolderPollMs);
    ASSERT_TRUE(how);
    // The exit handler gets FailureReason, whereas the prediction in the next test is answered
    // with FailureText.
    EXPECT_EQ(*how, FailureReason(EditorFailure::WorkFolderFull));
    EXPECT_FALSE(rig.editors.last()->running);
    // Comparing the whole map shows both things at once: the two new files are gone, and the
    // picture and the earlier file are untouched.
    EXPECT_EQ(rig.files.files,
              (std::map<std::string, std::int64_t>{{"/pics/photo.jpg", 20 * kMiB},
                                                   {"/work/earlier.jpg", 500 * kMiB}}));
}

TEST(WatchedLauncher, AFillingPredictionIsAnsweredWithTheWindowsWords) {
    WatchRig rig;
    // The outer optional tells whether an answer came at all, the Result inside whether it was a
    // success.
    std::optional<Result<PredictedRun>> answer;
    // The handle is held to the end of the test, so the cancelled mark checked below cannot come
    // from the test letting go of it.
    auto job = rig.watched.StartPrediction("/pics/photo.jpg", 50, "/work",
                                           [&](const Result<PredictedRun>& r) { answer = r; });
    ASSERT_EQ(rig.editors.predictions.size(), 1u);
    rig.files.files["/work/prediction.jpg"] = 81 * kMiB;
    rig.clock.Advance(kWorkFolderPollMs);
    ASSERT_TRUE(answer);
    // The test never calls the fake's own handler for this prediction, so this answer can only
    // come from the watch.
    EXPECT_EQ(answer->reason(), FailureText(EditorFailure::WorkFolderFull));
    EXPECT_TRUE(rig.editors.predictions[0]->cancelled);
    EXPECT_FALSE(rig.files.FileExists("/work/prediction.jpg"));
    EXPECT_TRUE(rig.files.FileExists("/pics/photo.jpg"));

    // A prediction that answers in time stops the watch.
    std::optional<Result<PredictedRun>> second;
    auto next = rig.watched.StartPrediction("/pics/photo.jpg", 40, "/work",
                                            [&](const Result<PredictedRun>& r) { second = r; });
    // The test answers by hand as the editor would, before the clock moves again.
    rig.editors.predictions[1]->done(PredictedRun{10, 10, 10, {}});
    ASSERT_TRUE(second && second->ok());
    // Far over the cap, so a watch still running would act at the first of the ten polls below.
    rig.files.files["/work/junk"] = 900 * kMiB;
    rig.clock.Advance(10 * kWorkFolderPollMs);
    // A late verdict would have replaced the good answer with a failure.
    EXPECT_TRUE(second->ok());
    EXPECT_TRUE(rig.files.FileExists("/work/junk"));
}
