/*
 * Exercises the platform's file functions on real files: opening, creating, truncating, renaming,
 * removing, and reading or writing at an offset. Where a test needs a file beforehand or checks
 * its content by name afterwards, it uses the test helpers WriteBytes and ReadBytes, so that a
 * function isn't judged only by its own counterpart. Names outside ASCII and bytes that text mode
 * would alter run through several tests. Handles are declared after the TempFolder, so they are
 * released before it.
 */
#include "core/platform/native_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "native/temp_folder.h"

namespace pixcinch::native {
namespace {

using pixcinch::testing::ReadBytes;
using pixcinch::testing::TempFolder;
using pixcinch::testing::WriteBytes;

// Bytes a text-mode stream would change: a line end, a lone CR, Ctrl+Z, NUL.
const std::string kAwkwardBytes(
    "a\r\nb\nc\rd\x1a"
    "e\0f",
    11);
// A name that only survives when paths travel as Unicode.
const char* const kUnicodeName = "Ünïcødé 写真 (1).jpg";

// Reads from the current position until fread returns 0, which it does at the end and on an error
// alike. Appending by count keeps NUL bytes, at which a C string would stop.
std::string ReadStream(std::FILE* file) {
    std::string content;
    char buffer[64];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, got);
    return content;
}

TEST(OpenForReading, TellsWhatIsAtTheName) {
    TempFolder temp;
    WriteBytes(temp / "empty.jpg", "");
    // The folder is named like a picture, so the answer can't come from the extension.
    std::filesystem::create_directory(temp.path() / "folder.jpg");
    struct Case {
        const char* name;
        OpenedFile::Problem problem;
    } const cases[] = {
        {"missing.jpg", OpenedFile::Problem::Missing},
        {"no-such-folder/missing.jpg", OpenedFile::Problem::Missing},
        {"folder.jpg", OpenedFile::Problem::Folder},
        {"empty.jpg", OpenedFile::Problem::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenedFile opened = OpenForReading(temp / c.name);
        EXPECT_EQ(opened.problem, c.problem);
        // A handle comes back exactly when there is no problem; an empty file counts as opened.
        EXPECT_EQ(bool(opened.file), c.problem == OpenedFile::Problem::None);
    }
}

TEST(OpenForReading, ReadsEveryByteUnderAUnicodeName) {
    TempFolder temp;
    const std::string path = temp / kUnicodeName;
    WriteBytes(path, kAwkwardBytes);
    const OpenedFile opened = OpenForReading(path);
    ASSERT_EQ(opened.problem, OpenedFile::Problem::None) << opened.reason;
    // The size is known before anything is read, and counts the bytes on disk.
    EXPECT_EQ(opened.bytes, std::int64_t(kAwkwardBytes.size()));
    EXPECT_EQ(ReadStream(opened.file.get()), kAwkwardBytes);
}

TEST(CreateNewFile, WritesBytesAsTheyAre) {
    TempFolder temp;
    const std::string path = temp / kUnicodeName;
    NewFile created = CreateNewFile(path, "");
    ASSERT_TRUE(created.file) << created.reason;
    ASSERT_EQ(std::fwrite(kAwkwardBytes.data(), 1, kAwkwardBytes.size(), created.file.get()),
              kAwkwardBytes.size());
    ASSERT_TRUE(FlushToDisk(created.file.get()));
    // Closes the stream before the file is opened again by name.
    created.file.reset();
    EXPECT_EQ(ReadBytes(path), kAwkwardBytes);
}

TEST(CreateNewFile, NeverOpensWhatIsAlreadyThere) {
    TempFolder temp;
    const std::string path = temp / "taken.jpg";
    WriteBytes(path, "someone else's");
    const NewFile created = CreateNewFile(path, "");
    EXPECT_TRUE(created.nameTaken);
    // Without a handle the caller has no way to write into a file it didn't create.
    EXPECT_FALSE(created.file);
    EXPECT_EQ(ReadBytes(path), "someone else's");
}

TEST(Truncate, StartsTheContentAgain) {
    TempFolder temp;
    const std::string path = temp / "again.jpg";
    NewFile created = CreateNewFile(path, "");
    ASSERT_TRUE(created.file) << created.reason;
    // These 28 bytes may still sit in the stream's buffer when Truncate is called, and must not
    // reach the file later. The second text has only 6, so leftovers would show, as would a gap if
    // the position didn't return to the start.
    std::fputs("a first attempt that is long", created.file.get());
    ASSERT_TRUE(Truncate(created.file.get()));
    std::fputs("second", created.file.get());
    ASSERT_TRUE(FlushToDisk(created.file.get()));
    created.file.reset();
    EXPECT_EQ(ReadBytes(path), "second");
}

TEST(RenameOver, ReplacesTheTargetWhole) {
    TempFolder temp;
    const std::string from = temp / "new.tmp";
    const std::string to = temp / kUnicodeName;
    WriteBytes(from, "new content");
    WriteBytes(to, "old content");
    ASSERT_TRUE(RenameOver(from, to));
    EXPECT_EQ(ReadBytes(to), "new content");
    // The file is moved, not copied: the old name is gone.
    EXPECT_EQ(KindAt(from), PathKind::Missing);
}

TEST(RenameOver, FailsWithAReasonAndKeepsBothFiles) {
    TempFolder temp;
    const std::string from = temp / "new.tmp";
    std::filesystem::create_directory(temp.path() / "folder");
    WriteBytes(from, "new content");
    // A file can't take the place of a folder, which makes the rename fail without any special
    // permissions.
    const Status moved = RenameOver(from, temp / "folder");
    EXPECT_FALSE(moved);
    EXPECT_FALSE(moved.reason().empty());
    EXPECT_EQ(ReadBytes(from), "new content");
    EXPECT_EQ(KindAt(temp / "folder"), PathKind::Folder);
}

TEST(KindAt, JudgesTheName) {
    TempFolder temp;
    WriteBytes(temp / "file", "x");
    EXPECT_EQ(KindAt(temp / "file"), PathKind::File);
    EXPECT_EQ(KindAt(pixcinch::testing::Utf8(temp.path())), PathKind::Folder);
    EXPECT_EQ(KindAt(temp / "nothing"), PathKind::Missing);
}

TEST(RemoveQuietly, RemovesAFileOrAnEmptyFolder) {
    TempFolder temp;
    WriteBytes(temp / kUnicodeName, "x");
    std::filesystem::create_directory(temp.path() / "folder");
    RemoveQuietly(temp / kUnicodeName);
    RemoveQuietly(temp / "folder");
    // A name with nothing there must pass without an exception; the function gives no result to
    // check.
    RemoveQuietly(temp / "never there");
    EXPECT_EQ(KindAt(temp / kUnicodeName), PathKind::Missing);
    EXPECT_EQ(KindAt(temp / "folder"), PathKind::Missing);
}

TEST(ScratchFile, KeepsBlocksAtTheirOffsets) {
    Result<FilePtr> scratch = ScratchFile();
    ASSERT_TRUE(scratch) << scratch.reason();
    std::FILE* file = scratch.value().get();
    // Written out of order, the second block far beyond the first, as tiles are.
    const std::int64_t far = std::int64_t(5) << 20;
    // The file now ends at far + 4, so the last read of this test, 4 bytes from far + 2, finds
    // only two.
    ASSERT_TRUE(WriteAt(file, "tail", 4, far));
    ASSERT_TRUE(WriteAt(file, kAwkwardBytes.data(), kAwkwardBytes.size(), 3));
    // The filler makes bytes that ReadAt failed to store visible in the comparison.
    std::string head(kAwkwardBytes.size(), '?');
    ASSERT_TRUE(ReadAt(file, head.data(), head.size(), 3));
    EXPECT_EQ(head, kAwkwardBytes);
    char tail[4];
    ASSERT_TRUE(ReadAt(file, tail, 4, far));
    EXPECT_EQ(std::string(tail, 4), "tail");
    // Past the end there is nothing to read: an error, never stale bytes.
    EXPECT_FALSE(ReadAt(file, tail, 4, far + 2));
}

// A decoder looks back into the file it is reading; its next read must go on
// where it was, also once the stream's buffer runs dry.
TEST(ReadAt, LeavesTheStreamWhereItWas) {
    TempFolder temp;
    std::string pattern(200'000, '\0');
    // 7 and 251 share no factor, so the pattern repeats only every 251 bytes and a read from a
    // wrong place shows: offset 10 holds 70, offset 150,000 holds 67.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i * 7 % 251);
    WriteBytes(temp / "picture.jpg", pattern);
    const OpenedFile opened = OpenForReading(temp / "picture.jpg");
    ASSERT_TRUE(opened.file) << opened.reason;

    std::string first(10, '?');
    ASSERT_EQ(std::fread(first.data(), 1, first.size(), opened.file.get()), first.size());
    std::string far(16, '?');
    ASSERT_TRUE(ReadAt(opened.file.get(), far.data(), far.size(), 150'000));
    EXPECT_EQ(far, pattern.substr(150'000, 16));
    // Far more than a stream usually buffers, so the read uses up what the first one left and then
    // goes back to the file, where a position moved by ReadAt would show.
    std::string next(70'000, '?');
    ASSERT_EQ(std::fread(next.data(), 1, next.size(), opened.file.get()), next.size());
    // Compared inside EXPECT_TRUE, so a failure doesn't print 70,000 bytes twice.
    EXPECT_TRUE(next == pattern.substr(10, next.size()));
}

}  // namespace
}  // namespace pixcinch::native
