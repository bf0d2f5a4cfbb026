/*
 * Runs the POSIX file operations, the private folder maker and the per-process work folders
 * against real files, and checks both the result and what is left on disk. The usual path is that
 * a TempDir gives an empty folder, Make or WriteFile fills it, Snapshot records it, one call runs,
 * and the folder is compared with the expected content or the earlier snapshot. Table tests hand
 * their rows to a Check function through ForEachRow. Tests across file systems pair the temporary
 * folder with one under /dev/shm and skip when both are on one device. A full disk is imitated by
 * a file size limit and a killed program by a forked child. The size limit, signal handler and
 * umask belong to the whole process, so tests that change them in the parent put them back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "native/temp_folder.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "support/strings.h"
#include "support/table.h"

using namespace pixcinch;
using pixcinch::testing::Contains;
using pixcinch::testing::ForEachRow;
using pixcinch::testing::Join;
using pixcinch::testing::ReadBytes;
using pixcinch::testing::Strings;
namespace fs = std::filesystem;

namespace {

// Shared by the tests that run in this process; the forked child in CheckAKilledCopyLeavesNoFile
// builds its own instead.
PosixFileSystem files;

// A fresh folder made from a mkdtemp template, removed with everything in it.
class TempDir {
public:
    // The name must end in six X characters, which mkdtemp replaces to make it unique.
    TempDir() : TempDir((fs::temp_directory_path() / "pixcinch-test-XXXXXX").string()) {}
    // The pattern is taken by value because mkdtemp writes the final name into the buffer it is
    // given. If that fails, for instance because /dev/shm does not exist, m_path stays empty and
    // isValid() tells the test to skip.
    explicit TempDir(std::string pattern) {
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor. An
    // instance whose folder was never made has an empty path and removes nothing.
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    // A copy would delete the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool isValid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    std::string filePath(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// create_directories makes missing parents too, so "a/b" needs one call. It returns true only when
// it created something, so a folder that already exists gives false here, as an error does.
bool MakeFolder(const std::string& path) {
    std::error_code error;
    return fs::create_directories(path, error);
}

// The target is stored exactly as given and need not exist. A relative one is resolved from the
// folder that holds the link, not from the current directory.
bool Link(const std::string& target, const std::string& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

// Whether something is there, following links.
bool Exists(const std::string& path) {
    // A dangling link counts as absent because stat follows it, so a test that a link itself is
    // gone must ask IsLink as well.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Where a link points, as an absolute path.
std::string LinkTarget(const std::string& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    if (error)
        return "<no link>";
    // A relative target is joined to the link's own folder: "pictures/real.jpg" read from
    // /t/link.jpg gives /t/pictures/real.jpg. The path is tidied as text only, so this works for
    // dangling links too.
    return (target.is_absolute() ? target : fs::path(link).parent_path() / target)
        .lexically_normal()
        .string();
}

std::string Parent(const std::string& path) {
    return fs::path(path).parent_path().string();
}
std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// The names in a folder, hidden ones included, sorted.
Strings Names(const std::string& folder) {
    Strings names;
    std::error_code error;
    // With an error code, a folder that cannot be opened yields an empty range, so a missing
    // folder gives an empty list rather than an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // The order in which a directory lists its entries is unspecified; sorting makes two lists
    // comparable with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// Stops the whole test program when a fixture cannot be written, since a later comparison would
// then report a misleading result.
void WriteFile(const std::string& path, const std::string& content, int mode = 0644) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
        std::fprintf(stderr, "cannot write fixture %s\n", path.c_str());
        std::abort();
    }
    // The mode is set after writing, so that a 0444 file can still be filled, and by chmod, so
    // that the process umask does not alter it.
    std::fclose(file);
    ::chmod(path.c_str(), mode_t(mode));
}

// Turns the marker that ReadBytes returns for a file it could not read into this file's own one,
// which then shows up in a failed comparison or a snapshot.
std::string ReadFile(const std::string& path) {
    const std::string content = ReadBytes(path);
    return content == "<missing>" ? "<unreadable>" : content;
}

// Describes the entry itself, not what a link points to. The mask keeps the permission, setuid,
// setgid and sticky bits and drops the file type; -1 means nothing is there.
int Mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Two names with the same inode number on one device are the same file, which is how a test tells
// a moved file from a copied one. Zero stands for a failed lookup.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
}

// Equal values mean that a rename between the two folders can work without copying. The tests
// check isValid() first, so the failure value is not mistaken for a second device.
dev_t Device(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The byte must be unsigned: 0xE9 gives the indexes 14 and 9, so "e9", while a negative char
    // shifted right would index before the table.
    for (const unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Everything in a folder tree, hidden files included: what each entry is,
// its mode and its content or link target. Equal snapshots mean nothing was
// touched and nothing was left behind.
Strings Snapshot(const std::string& root) {
    Strings entries;
    for (const std::string& name : Names(root)) {
        const std::string path = root + "/" + name;
        char mode[16];
        // Printed in octal, so 0640 reads "640". The -1 of a vanished entry takes eleven digits
        // and still fits in the buffer.
        std::snprintf(mode, sizeof mode, "%o", Mode(path));
        std::string entry = name + " mode=" + mode + " ";
        std::error_code error;
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be walked as if it were the folder, and a link to a parent would recurse
        // without end.
        if (IsLink(path))
            entry += "-> " + LinkTarget(path);
        else if (fs::is_directory(path, error))
            entry += "{ " + Join(Snapshot(path), ", ") + " }";
        else
            entry += Hex(ReadFile(path).substr(0, 20)) +
                     " size=" + std::to_string(fs::file_size(path, error));
        // A file's entry holds its first 20 bytes in hex and its full size, so a 300000-byte
        // picture stays one short line and a truncated copy still differs. Tests that need the
        // whole content compare ReadFile with Content.
        entries.push_back(entry);
    }
    return entries;
}

// Both folders' snapshots, one after the other.
Strings Snapshots(const TempDir& first, const TempDir& second) {
    // The first folder's entries always come first, so callers must pass the folders in the same
    // order before and after the call they test.
    Strings entries = Snapshot(first.path());
    const Strings more = Snapshot(second.path());
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

// A picture-sized content that is not all one byte, so a partial copy shows.
std::string Content(int size, char seed) {
    std::string bytes(std::size_t(size), '\0');
    // With seed 'a' the bytes start 97, 104, 111 and wrap round at 256. Seeds 's' and 'p' differ
    // by 3 at every position, so source and target contents cannot be confused.
    for (int i = 0; i < size; ++i)
        bytes[std::size_t(i)] = char(seed + i * 7);
    return bytes;
}

// Caps how large this process may make a file, as a full disk would: writes
// past the cap fail with EFBIG. Works for root too, unlike permissions.
class FileSizeCap {
public:
    // Create this only after the fixtures are written, as it limits every file the process writes
    // while it lives.
    explicit FileSizeCap(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default the signal sent for crossing the limit kills the process; when it is ignored,
        // the write fails with EFBIG instead and the code under test can report it.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        // Only the soft limit is lowered. An unprivileged process may raise it again up to the
        // hard limit, but could not get back a hard limit it had reduced.
        capped.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal's old action returns after the limit does, so there is no moment when the cap
        // still applies and crossing it would be fatal.
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// The kinds of thing a test can find at a path. Tables of rows use them for the source as well as
// the target of a move.
enum class Setup { File, ReadOnlyFile, Missing, Folder, LinkToFile, DanglingLink };

// Makes `name` in `dir` as `setup` says; returns its path.
std::string Make(const TempDir& dir, const std::string& name, Setup setup) {
    const std::string path = dir.filePath(name);
    switch (setup) {
        case Setup::File:
            WriteFile(path, "content");
            break;
        case Setup::ReadOnlyFile:
            WriteFile(path, "content", 0444);
            break;
        // Nothing is created, but the path is still returned so that the caller can pass it to the
        // operation under test.
        case Setup::Missing:
            break;
        case Setup::Folder:
            MakeFolder(path);
            break;
        case Setup::LinkToFile:
            // This case puts a second file, "linked", into the folder, which a snapshot then lists
            // beside the link.
            WriteFile(dir.filePath("linked"), "linked content");
            Link("linked", path);
            break;
        case Setup::DanglingLink:
            Link("nowhere", path);
            break;
    }
    return path;
}

}  // namespace

// `exists` is narrower than "something is there": a folder and a dangling link both give false,
// and `kind` tells them apart from an empty path.
struct FileExistsAndKindRow {
    std::string name;
    Setup setup;
    bool exists;
    PathKind kind;
};

void CheckFileExistsAndKind(const FileExistsAndKindRow& row) {
    const auto& setup = row.setup;
    const auto& exists = row.exists;
    const auto& kind = row.kind;
    TempDir dir;
    const std::string path = Make(dir, "x.jpg", setup);
    ASSERT_EQ(files.FileExists(path), exists);
    ASSERT_EQ(files.KindOf(path), kind);
    // Two checks that do not depend on the row: an empty path is no file, and a character device
    // is neither a file nor a folder.
    ASSERT_TRUE(!files.FileExists(std::string()));
    ASSERT_EQ(files.KindOf(std::string("/dev/null")), PathKind::Other);
}

TEST(FileSystem, FileExistsAndKind) {
    std::vector<FileExistsAndKindRow> rows;
    rows.push_back({"file", Setup::File, true, PathKind::File});
    rows.push_back({"read-only file", Setup::ReadOnlyFile, true, PathKind::File});
    rows.push_back({"missing", Setup::Missing, false, PathKind::Nothing});
    rows.push_back({"folder", Setup::Folder, false, PathKind::Folder});
    rows.push_back({"link to a file", Setup::LinkToFile, true, PathKind::File});
    rows.push_back({"dangling link", Setup::DanglingLink, false, PathKind::DanglingLink});

    ForEachRow(rows, CheckFileExistsAndKind);
}

TEST(FileSystem, FileSize) {
    TempDir dir;
    WriteFile(dir.filePath("a.jpg"), Content(12345, 'a'));
    // An empty file has a valid size of 0, which must stay distinct from the failure that a
    // missing file gives.
    WriteFile(dir.filePath("empty.jpg"), {});
    ASSERT_EQ(files.FileSize(dir.filePath("a.jpg")).value(), std::int64_t(12345));
    ASSERT_EQ(files.FileSize(dir.filePath("empty.jpg")).value(), std::int64_t(0));
    const Result<std::int64_t> missing = files.FileSize(dir.filePath("gone.jpg"));
    ASSERT_TRUE(!missing);
    ASSERT_TRUE(Contains(missing.reason(), dir.filePath("gone.jpg"))) << missing.reason().c_str();
    // A folder is refused, although stat would report some size for it.
    ASSERT_TRUE(!files.FileSize(dir.path()));
}

struct DeleteFileRow {
    std::string name;
    Setup setup;
    bool deleted;
};

void CheckDeleteFile(const DeleteFileRow& row) {
    const auto& setup = row.setup;
    const auto& deleted = row.deleted;
    TempDir dir;
    const std::string path = Make(dir, "x.jpg", setup);
    // Taken after the setup, so that a refused deletion can be compared with exactly what Make
    // left.
    const Strings before = Snapshot(dir.path());

    const Status result = files.DeleteFile(path);

    ASSERT_EQ(result.ok(), deleted);
    if (deleted) {
        // Both checks are needed: Exists alone would also be false for a link left behind whose
        // target had been deleted.
        ASSERT_TRUE(!Exists(path) && !IsLink(path));
        if (setup == Setup::LinkToFile) {
            ASSERT_EQ(ReadFile(dir.filePath("linked")), std::string("linked content"));
        }
    } else {
        // A refusal must say which path it concerns and leave the folder unchanged.
        ASSERT_TRUE(Contains(result.reason(), path)) << result.reason().c_str();
        ASSERT_EQ(Snapshot(dir.path()), before);
    }
}

TEST(FileSystem, DeleteFile) {
    std::vector<DeleteFileRow> rows;
    rows.push_back({"file", Setup::File, true});
    // Refused even when the tests run as root, who may write anything.
    rows.push_back({"read-only file", Setup::ReadOnlyFile, false});
    rows.push_back({"missing", Setup::Missing, false});
    rows.push_back({"folder", Setup::Folder, false});
    // Only the link goes; the file it points to stays.
    rows.push_back({"link", Setup::LinkToFile, true});

    ForEachRow(rows, CheckDeleteFile);
}

TEST(FileSystem, RenameMovesTheFile) {
    TempDir dir;
    MakeFolder(dir.filePath("sub"));
    // The mode differs from WriteFile's default of 0644, so the last check shows that it travelled
    // with the file.
    WriteFile(dir.filePath("smaller.jpg"), Content(5000, 'r'), 0640);

    ASSERT_TRUE(files.RenameFile(dir.filePath("smaller.jpg"), dir.filePath("sub/kept.jpg")));

    ASSERT_TRUE(!Exists(dir.filePath("smaller.jpg")));
    ASSERT_EQ(ReadFile(dir.filePath("sub/kept.jpg")), Content(5000, 'r'));
    ASSERT_EQ(Mode(dir.filePath("sub/kept.jpg")), 0640);
}

// A refused rename or replace leaves the folder exactly as it was.
struct RefusedMoveRow {
    // `source` is made as smaller.jpg and `target` as photo.jpg, in the same folder.
    std::string name;
    Setup source;
    Setup target;
};

using Move = Status (PosixFileSystem::*)(const std::string&, const std::string&);

// Takes the operation as a member pointer so that RenameFile and ReplaceFile are held to the same
// rule. Both paths are made before the snapshot, and any change to either, or a stray file beside
// them, fails the comparison.
void CheckRefusedAndTouchesNothing(Move move, const RefusedMoveRow& row) {
    TempDir dir;
    const std::string from = Make(dir, "smaller.jpg", row.source);
    const std::string to = Make(dir, "photo.jpg", row.target);
    const Strings before = Snapshot(dir.path());

    const Status result = (files.*move)(from, to);

    ASSERT_TRUE(!result);
    ASSERT_TRUE(!result.reason().empty());
    ASSERT_EQ(Snapshot(dir.path()), before);
}

TEST(FileSystem, RenameRefusesAndTouchesNothing) {
    std::vector<RefusedMoveRow> rows;
    // An ordinary existing target is enough for RenameFile to refuse; ReplaceFile is the operation
    // that overwrites.
    rows.push_back({"target exists", Setup::File, Setup::File});
    rows.push_back({"target read-only", Setup::File, Setup::ReadOnlyFile});
    // A dangling link also counts as occupied, though Exists would call the path free.
    rows.push_back({"target is a dangling link", Setup::File, Setup::DanglingLink});
    rows.push_back({"target is a folder", Setup::File, Setup::Folder});
    rows.push_back({"source missing", Setup::Missing, Setup::Missing});
    rows.push_back({"source is a folder", Setup::Folder, Setup::Missing});

    ForEachRow<RefusedMoveRow>(rows, [](const RefusedMoveRow& row) {
        CheckRefusedAndTouchesNothing(&PosixFileSystem::RenameFile, row);
    });
}

// A reason names the file as it is spelled: an override in its name is
// written out rather than turning the rest of the message round.
TEST(FileSystem, AReasonNamesTheFileAsSpelled) {
    TempDir dir;
    const std::string source = Make(dir, "a.jpg", Setup::File);
    // The target exists already, which is what makes the rename fail and produce a reason to look
    // at.
    const std::string target = Make(dir, "photo\u202Egpj.exe", Setup::File);
    const Status refused = files.RenameFile(source, target);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.reason().find("photo<U+202E>gpj.exe\""), std::string::npos)
        << refused.reason();
    // The raw character must be gone as well, since a message that held both forms would still be
    // displayed out of order.
    EXPECT_EQ(refused.reason().find("\u202E"), std::string::npos) << refused.reason();
}

// /dev/shm is a memory file system on Linux, so a move there from the
// temporary folder has to copy.
TEST(FileSystem, RenameAcrossFileSystems) {
    TempDir home;
    TempDir memory(std::string("/dev/shm/pixcinch-test-XXXXXX"));
    // Validity is checked first: without /dev/shm the path is empty and there is no device to
    // compare.
    if (!memory.isValid() || Device(memory.path()) == Device(home.path())) {
        GTEST_SKIP()
            << ("no second file system: /dev/shm is missing or on the same device as the "
                "temporary folder");
    }
    WriteFile(memory.filePath("smaller.jpg"), Content(300000, 'x'), 0640);

    ASSERT_TRUE(files.RenameFile(memory.filePath("smaller.jpg"), home.filePath("kept.jpg")));

    ASSERT_EQ(ReadFile(home.filePath("kept.jpg")), Content(300000, 'x'));
    ASSERT_EQ(Mode(home.filePath("kept.jpg")), 0640);
    // A move across file systems is a copy and then a removal, so the source has to be gone as
    // well as the copy complete.
    ASSERT_TRUE(Snapshot(memory.path()).empty());
    ASSERT_EQ(Snapshot(home.path()).size(), 1u);  // no copy left beside it

    // And back again, where something is now in the way.
    WriteFile(memory.filePath("kept.jpg"), "in the way");
    // The refusal must hold on the copying path too, and leave both the source and the file in the
    // way as they were.
    const Strings before = Snapshots(memory, home);
    ASSERT_TRUE(!files.RenameFile(home.filePath("kept.jpg"), memory.filePath("kept.jpg")));
    ASSERT_EQ(Snapshots(memory, home), before);
}

TEST(FileSystem, RenameAcrossFileSystemsThatRunsOutOfSpace) {
    TempDir home;
    TempDir memory(std::string("/dev/shm/pixcinch-test-XXXXXX"));
    if (!memory.isValid() || Device(memory.path()) == Device(home.path())) {
        GTEST_SKIP()
            << ("no second file system: /dev/shm is missing or on the same device as the "
                "temporary folder");
    }
    WriteFile(memory.filePath("smaller.jpg"), Content(300000, 'x'));
    const Strings before = Snapshots(memory, home);

    // Starts as the opposite of the expected outcome, so the check below passes only if the call
    // really returned a failure.
    Status result = Status::Ok();
    {
        // The cap lies far below the 300000 bytes to copy, so the copy breaks off part way. The
        // inner block lifts it before the checks run.
        FileSizeCap cap(10000);
        ASSERT_TRUE(cap.ok());
        result = files.RenameFile(memory.filePath("smaller.jpg"), home.filePath("kept.jpg"));
    }

    ASSERT_TRUE(!result);
    // The message has to mention the copy, which shows that the failure came from that step and
    // not from an earlier refusal.
    ASSERT_TRUE(Contains(result.reason(), "copy")) << result.reason().c_str();
    ASSERT_EQ(Snapshots(memory, home), before);
}

TEST(FileSystem, ReplaceKeepsTheTargetsModeAndRemovesTheSource) {
    TempDir dir;
    // The two files have different modes and sizes, so the checks can tell which file each
    // property came from: the content from the source, the mode from the target.
    WriteFile(dir.filePath("smaller.jpg"), Content(7000, 's'), 0600);
    WriteFile(dir.filePath("photo.jpg"), Content(90000, 'p'), 0640);

    ASSERT_TRUE(files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("photo.jpg")));

    ASSERT_EQ(ReadFile(dir.filePath("photo.jpg")), Content(7000, 's'));
    ASSERT_EQ(Mode(dir.filePath("photo.jpg")), 0640);
    ASSERT_TRUE(!Exists(dir.filePath("smaller.jpg")));
    // One entry left means that no temporary file stayed beside the picture.
    ASSERT_EQ(Snapshot(dir.path()).size(), 1u);
}

TEST(FileSystem, ReplaceCreatesAMissingTarget) {
    TempDir dir;
    WriteFile(dir.filePath("smaller.jpg"), Content(7000, 's'), 0600);
    // Fixes the umask so the expected mode does not depend on who runs the tests: 0666 without 022
    // is 0644. It is restored before the first assertion, because a failed ASSERT returns at once
    // and would leave the changed mask to later tests.
    const mode_t mask = ::umask(022);
    const Status result = files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("new.jpg"));
    ::umask(mask);
    ASSERT_TRUE(result) << result.reason().c_str();
    ASSERT_EQ(ReadFile(dir.filePath("new.jpg")), Content(7000, 's'));
    ASSERT_EQ(Mode(dir.filePath("new.jpg")), 0644);  // a new file, as any program makes one
    ASSERT_EQ(Snapshot(dir.path()).size(), 1u);
}

TEST(FileSystem, ReplaceThroughALinkReplacesWhatItPointsTo) {
    TempDir dir;
    MakeFolder(dir.filePath("pictures"));
    WriteFile(dir.filePath("pictures/real.jpg"), "old picture", 0600);
    // The target is relative, so it has to be resolved from the link's folder rather than the
    // current directory.
    ASSERT_TRUE(Link(std::string("pictures/real.jpg"), dir.filePath("link.jpg")));
    WriteFile(dir.filePath("smaller.jpg"), "new picture");

    ASSERT_TRUE(files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("link.jpg")));

    // A plain rename onto link.jpg would put a regular file in the link's place and leave the real
    // picture old; these checks rule that out.
    ASSERT_TRUE(IsLink(dir.filePath("link.jpg")));
    ASSERT_EQ(LinkTarget(dir.filePath("link.jpg")), dir.filePath("pictures/real.jpg"));
    ASSERT_EQ(ReadFile(dir.filePath("pictures/real.jpg")), std::string("new picture"));
    ASSERT_EQ(Mode(dir.filePath("pictures/real.jpg")), 0600);
    ASSERT_TRUE(!Exists(dir.filePath("smaller.jpg")));
    // The real file's folder is checked for leftovers.
    ASSERT_EQ(Snapshot(dir.filePath("pictures")).size(), 1u);
}

TEST(FileSystem, ReplaceRefusesAndTouchesNothing) {
    std::vector<RefusedMoveRow> rows;
    rows.push_back({"source missing", Setup::Missing, Setup::File});
    rows.push_back({"source is a folder", Setup::Folder, Setup::File});
    rows.push_back({"target is a folder", Setup::File, Setup::Folder});
    // With a dangling link there is no file to replace, and the call must not create one at the
    // missing end or overwrite the link.
    rows.push_back({"target is a dangling link", Setup::File, Setup::DanglingLink});

    ForEachRow<RefusedMoveRow>(rows, [](const RefusedMoveRow& row) {
        CheckRefusedAndTouchesNothing(&PosixFileSystem::ReplaceFile, row);
    });
}

// On one file system the work file itself takes the old picture's place,
// so a disk too full for a copy does not stop the save.
TEST(FileSystem, ReplaceOnOneFileSystemMovesTheWorkFileItself) {
    TempDir dir;
    WriteFile(dir.filePath("smaller.jpg"), Content(300000, 's'), 0600);
    WriteFile(dir.filePath("photo.jpg"), Content(5000, 'p'), 0640);
    // Noted before the call, because afterwards the name smaller.jpg no longer leads to the file.
    const ino_t workFile = Inode(dir.filePath("smaller.jpg"));

    Status result = Status::Failure("");
    {
        // The picture is thirty times the cap, so an attempt to copy it would fail; success
        // therefore means it was moved.
        FileSizeCap cap(10000);
        ASSERT_TRUE(cap.ok());
        result = files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("photo.jpg"));
    }

    ASSERT_TRUE(result) << result.reason().c_str();
    // The same inode confirms that the work file was renamed into place, while its mode changed
    // from 0600 to that of the picture it replaced.
    ASSERT_EQ(Inode(dir.filePath("photo.jpg")), workFile);
    ASSERT_EQ(Mode(dir.filePath("photo.jpg")), 0640);
    ASSERT_EQ(ReadFile(dir.filePath("photo.jpg")), Content(300000, 's'));
    ASSERT_EQ(Snapshot(dir.path()).size(), 1u);
}

TEST(FileSystem, ReplaceAcrossFileSystems) {
    TempDir home;
    TempDir memory(std::string("/dev/shm/pixcinch-test-XXXXXX"));
    if (!memory.isValid() || Device(memory.path()) == Device(home.path())) {
        GTEST_SKIP() << ("no second file system beside the temporary folder");
    }
    WriteFile(memory.filePath("smaller.jpg"), Content(300000, 's'), 0600);
    WriteFile(home.filePath("photo.jpg"), Content(5000, 'p'), 0640);

    ASSERT_TRUE(files.ReplaceFile(memory.filePath("smaller.jpg"), home.filePath("photo.jpg")));

    ASSERT_EQ(ReadFile(home.filePath("photo.jpg")), Content(300000, 's'));
    // The copied file must take the old picture's mode, 0640, and not the 0600 of the source, just
    // as on a single file system.
    ASSERT_EQ(Mode(home.filePath("photo.jpg")), 0640);
    ASSERT_TRUE(Snapshot(memory.path()).empty());
    ASSERT_EQ(Snapshot(home.path()).size(), 1u);
}

// A disk that fills up during the copy: the old picture must survive
// whole, and no half-written copy may stay behind.
TEST(FileSystem, ReplaceAcrossFileSystemsThatRunsOutOfSpaceKeepsTheTarget) {
    TempDir home;
    TempDir memory(std::string("/dev/shm/pixcinch-test-XXXXXX"));
    if (!memory.isValid() || Device(memory.path()) == Device(home.path())) {
        GTEST_SKIP() << ("no second file system beside the temporary folder");
    }
    WriteFile(memory.filePath("smaller.jpg"), Content(300000, 's'));
    WriteFile(home.filePath("photo.jpg"), Content(5000, 'p'), 0640);
    // Covers both folders: after the failure the source must still be there, so the new picture is
    // not lost either.
    const Strings before = Snapshots(memory, home);

    Status result = Status::Ok();
    {
        FileSizeCap cap(10000);
        ASSERT_TRUE(cap.ok());
        result = files.ReplaceFile(memory.filePath("smaller.jpg"), home.filePath("photo.jpg"));
    }

    ASSERT_TRUE(!result);
    ASSERT_TRUE(Contains(result.reason(), "copy")) << result.reason().c_str();
    ASSERT_EQ(Snapshots(memory, home), before);
}

struct AKilledCopyLeavesNoFileRow {
    // True runs ReplaceFile over an existing photo.jpg; false runs RenameFile to a name that is
    // still free.
    std::string name;
    bool replace;
};

void CheckAKilledCopyLeavesNoFile(const AKilledCopyLeavesNoFileRow& row) {
    const auto& replace = row.replace;
    TempDir home;
    TempDir memory(std::string("/dev/shm/pixcinch-test-XXXXXX"));
    if (!memory.isValid() || Device(memory.path()) == Device(home.path())) {
        GTEST_SKIP() << ("no second file system beside the temporary folder");
    }
    WriteFile(memory.filePath("smaller.jpg"), Content(300000, 's'));
    if (replace)
        WriteFile(home.filePath("photo.jpg"), Content(5000, 'p'));
    // Only the destination folder is recorded, as that is where a partly written copy could
    // remain.
    const Strings before = Snapshot(home.path());
    const std::string from = memory.filePath("smaller.jpg");
    const std::string to = home.filePath("photo.jpg");

    const pid_t child = ::fork();
    // The child ends by the signal or by _exit, neither of which runs destructors. Otherwise its
    // copies of the TempDir objects would delete the folders before the parent could look at them.
    if (child == 0) {
        // Unlike FileSizeCap this leaves SIGXFSZ alone, so the kernel kills the child when it
        // writes past 100000 of the 300000 bytes. No cleanup code gets to run, so a partial copy
        // that had a name in the folder would still be there.
        rlimit cap{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        PosixFileSystem childFiles;
        (void)(replace ? childFiles.ReplaceFile(from, to) : childFiles.RenameFile(from, to));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the copy was really cut short; a child that finished its move would exit with 0
    // and the snapshot check would mean nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the copy was not killed";
    ASSERT_EQ(Snapshot(home.path()), before);
}

TEST(FileSystem, AKilledCopyLeavesNoFile) {
    std::vector<AKilledCopyLeavesNoFileRow> rows;
    rows.push_back({"move to a new name", false});
    rows.push_back({"replace a picture", true});

    ForEachRow(rows, CheckAKilledCopyLeavesNoFile);
}

struct SavingClearsLeftoversOfKilledSavesRow {
    std::string name;
    // Chooses between ReplaceFile over an existing picture and RenameFile to a free name; both
    // must clear leftovers.
    bool replace;
};

void CheckSavingClearsLeftoversOfKilledSaves(const SavingClearsLeftoversOfKilledSavesRow& row) {
    const auto& replace = row.replace;
    TempDir dir;
    MakeFolder(dir.filePath("work"));
    WriteFile(dir.filePath("work/smaller.jpg"), "new picture");
    if (replace)
        WriteFile(dir.filePath("photo.jpg"), "old picture");
    // Four names that look alike, of which only this one may go. The second is locked by a save in
    // progress, the third has a suffix of three characters instead of six, and the fourth does not
    // start with a dot.
    WriteFile(dir.filePath(".photo.jpg.pixcinch-a1B2c3"), "killed save");
    WriteFile(dir.filePath(".other.jpg.pixcinch-Zz9Yy8"), "save going on");
    WriteFile(dir.filePath(".notes.pixcinch-abc"), "the user's own");
    WriteFile(dir.filePath("holiday.pixcinch-a1B2c3"), "the user's own");
    // A flock belongs to the open file and not to the process, so code that opens this file again
    // finds it locked even though the test holds the lock itself.
    const int busy = ::open(dir.filePath(".other.jpg.pixcinch-Zz9Yy8").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    const std::string from = dir.filePath("work/smaller.jpg");
    const std::string to = dir.filePath("photo.jpg");
    // The result is kept and checked only after the lock's descriptor is closed, so a failed
    // assertion does not leak it.
    const bool saved = (replace ? files.ReplaceFile(from, to) : files.RenameFile(from, to)).ok();
    ::close(busy);
    ASSERT_TRUE(saved);

    ASSERT_TRUE(!Exists(dir.filePath(".photo.jpg.pixcinch-a1B2c3")));
    for (const char* kept : {".other.jpg.pixcinch-Zz9Yy8", ".notes.pixcinch-abc",
                             "holiday.pixcinch-a1B2c3", "photo.jpg"})
        ASSERT_TRUE(Exists(dir.filePath(kept))) << kept;
}

TEST(FileSystem, SavingClearsLeftoversOfKilledSaves) {
    std::vector<SavingClearsLeftoversOfKilledSavesRow> rows;
    rows.push_back({"move to a new name", false});
    rows.push_back({"replace a picture", true});

    ForEachRow(rows, CheckSavingClearsLeftoversOfKilledSaves);
}

struct ReplaceWithItselfChangesNothingRow {
    std::string name;
    // When true, the source and the target are two names of one file; when false, they are the
    // same path.
    bool hardLink;
};

void CheckReplaceWithItselfChangesNothing(const ReplaceWithItselfChangesNothingRow& row) {
    const auto& hardLink = row.hardLink;
    TempDir dir;
    WriteFile(dir.filePath("photo.jpg"), "the only copy");
    std::string other = dir.filePath("photo.jpg");
    if (hardLink) {
        other = dir.filePath("also.jpg");
        ASSERT_EQ(::link(dir.filePath("photo.jpg").c_str(), other.c_str()), 0);
    }
    const Strings before = Snapshot(dir.path());
    // A replacement normally removes its source. Here that would remove the picture or one of its
    // names, so the call must report success and leave both the content and the number of names
    // alone.
    ASSERT_TRUE(files.ReplaceFile(dir.filePath("photo.jpg"), other));
    ASSERT_EQ(Snapshot(dir.path()), before);
}

TEST(FileSystem, ReplaceWithItselfChangesNothing) {
    std::vector<ReplaceWithItselfChangesNothingRow> rows;
    rows.push_back({"same path", false});
    rows.push_back({"hard link to it", true});

    ForEachRow(rows, CheckReplaceWithItselfChangesNothing);
}

struct PrivateDirectoryIsCreatedOrTightenedRow {
    std::string name;
    // Zero means that no folder exists beforehand; any other value is the mode it is given before
    // the call.
    int existingMode;
};

void CheckPrivateDirectoryIsCreatedOrTightened(const PrivateDirectoryIsCreatedOrTightenedRow& row) {
    const auto& existingMode = row.existingMode;
    TempDir base;
    const std::string path = base.filePath("pixcinch-0");
    if (existingMode) {
        // The mode is set separately because create_directories applies the umask to the folders
        // it makes.
        ASSERT_TRUE(MakeFolder(path));
        ::chmod(path.c_str(), mode_t(existingMode));
    }
    const Result<std::string> made = (MakePrivateDirectory(base.path(), "pixcinch-0"));
    ASSERT_TRUE(made) << made.reason().c_str();
    ASSERT_EQ(*made, path);
    // The same mode is expected for each row, so 0755 has to be tightened and a new folder must
    // not be left more open by the umask.
    ASSERT_EQ(Mode(path), 0700);
}

TEST(FileSystem, PrivateDirectoryIsCreatedOrTightened) {
    std::vector<PrivateDirectoryIsCreatedOrTightenedRow> rows;
    rows.push_back({"created", 0});
    rows.push_back({"ours, private", 0700});
    rows.push_back({"ours, open to others", 0755});

    ForEachRow(rows, CheckPrivateDirectoryIsCreatedOrTightened);
}

struct PrivateDirectoryRefusesWhatIsNotOursRow {
    std::string name;
    // Selects the branch that prepares the path; a value other than "link", "file" or "foreign"
    // points the call at a base folder that does not exist.
    std::string kind;
};

void CheckPrivateDirectoryRefusesWhatIsNotOurs(const PrivateDirectoryRefusesWhatIsNotOursRow& row) {
    const auto& kind = row.kind;
    TempDir base;
    std::string baseDir = base.path();
    const std::string path = base.filePath("pixcinch-0");
    if (kind == "link") {
        // The link leads to a folder of ours that is already 0700, so following it would find
        // nothing to object to. The refusal has to come from the link itself.
        ASSERT_TRUE(MakeFolder(base.filePath("elsewhere")));
        ::chmod(base.filePath("elsewhere").c_str(), 0700);
        ASSERT_TRUE(Link(base.filePath("elsewhere"), path));
    } else if (kind == "file") {
        WriteFile(path, "planted");
    } else if (kind == "foreign") {
        ASSERT_TRUE(MakeFolder(path));
        ::chmod(path.c_str(), 0700);
        // The folder already has the right mode, so only its owner can be the reason to refuse.
        // Passing -1 leaves the group unchanged, and an unprivileged user, who may not give
        // folders away, skips this row.
        if (::chown(path.c_str(), ::geteuid() + 4242, gid_t(-1)) != 0) {
            GTEST_SKIP() << ("giving a folder to another user needs root");
        }
    } else {
        baseDir = base.filePath("gone");
    }
    const Strings before = Snapshot(base.path());

    const Result<std::string> made = (MakePrivateDirectory(baseDir, "pixcinch-0"));

    ASSERT_TRUE(!made);
    ASSERT_TRUE(Contains(made.reason(), "pixcinch-0")) << made.reason().c_str();
    // The folder must not be repaired, replaced or created: the mode, the link target and the
    // file's content are all part of the comparison. For the missing base it also shows that
    // "gone" was not made.
    ASSERT_EQ(Snapshot(base.path()), before);
}

TEST(FileSystem, PrivateDirectoryRefusesWhatIsNotOurs) {
    std::vector<PrivateDirectoryRefusesWhatIsNotOursRow> rows;
    rows.push_back({"link to a folder of ours", "link"});
    rows.push_back({"a file", "file"});
    rows.push_back({"another user's folder", "foreign"});
    rows.push_back({"base folder missing", "no base"});

    ForEachRow(rows, CheckPrivateDirectoryRefusesWhatIsNotOurs);
}

// Two copies running at once never share a work folder; a copy that
// starts removes what copies no longer running left, and nothing else.
TEST(FileSystem, EveryRunningCopyHasAWorkFolderOfItsOwn) {
    TempDir tmp;
    // The shared parent folder carries the effective user id in its name; each running copy's own
    // folder lies directly inside it.
    const std::string privateDir = tmp.filePath("pixcinch-" + std::to_string(::geteuid()));
    // Held by pointer so that this copy can be ended in the middle of the test while the second
    // goes on.
    auto first = std::make_unique<PosixEnvironment>();
    PosixEnvironment second;
    const Result<std::string> firstDir = (first->PrivateWorkDirectory(tmp.path()));
    const Result<std::string> secondDir = (second.PrivateWorkDirectory(tmp.path()));
    ASSERT_TRUE(firstDir && secondDir) << (firstDir.reason() + secondDir.reason()).c_str();
    ASSERT_TRUE(*firstDir != *secondDir);
    // Asking the same object again returns the same folder instead of making another.
    ASSERT_EQ((second.PrivateWorkDirectory(tmp.path())).value(), *secondDir);
    for (const std::string& dir : {*firstDir, *secondDir}) {
        ASSERT_EQ(Parent(dir), privateDir);
    }
    ASSERT_EQ(Mode(privateDir), 0700);

    WriteFile(*firstDir + std::string("/smaller.jpg"), "first's picture");
    WriteFile(*firstDir + std::string("/.smaller.jpg.0a1b2c3d.tmp"), "half saved");
    WriteFile(*secondDir + std::string("/smaller.jpg"), "second's picture");
    // Left by copies that used the private folder itself.
    for (const char* old : {"smaller.jpg", ".smaller.jpg.99aa88bb.tmp", ".pixcinch-editor-7.jpg"})
        WriteFile(privateDir + "/" + old, "old");
    // Has none of the old work files' names, so the cleanup has to leave it.
    WriteFile(privateDir + std::string("/notes.txt"), "not ours to judge");
    first.reset();  // the first copy ends

    // Its request for a work folder is what clears the old files from the private folder; the
    // second copy is still running and must keep its picture.
    PosixEnvironment third;
    const Result<std::string> thirdDir = (third.PrivateWorkDirectory(tmp.path()));
    ASSERT_TRUE(thirdDir) << thirdDir.reason().c_str();

    ASSERT_TRUE(!Exists(*firstDir));
    ASSERT_EQ(ReadFile(*secondDir + std::string("/smaller.jpg")), std::string("second's picture"));
    // The names of the two live folders are not known in advance, so they are taken out of the
    // list. What remains must be the user's file alone.
    Strings left = Names(privateDir);
    std::erase(left, NameOf(*secondDir));
    std::erase(left, NameOf(*thirdDir));
    ASSERT_EQ(left, Strings{"notes.txt"});
}

// A copy that ends normally takes its folder along, whatever it holds, and
// leaves a running copy's.
TEST(FileSystem, ACopyThatEndsNormallyLeavesNoFolder) {
    TempDir tmp;
    PosixEnvironment running;
    const Result<std::string> theirs = running.PrivateWorkDirectory(tmp.path());
    ASSERT_TRUE(theirs) << theirs.reason().c_str();
    std::string mine;
    {
        // The inner block ends this copy through its destructor, which has to remove a folder that
        // holds files, an empty folder and a filled one.
        PosixEnvironment ending;
        mine = ending.PrivateWorkDirectory(tmp.path()).value();
        MakeFolder(mine + "/several-predict-1");
        WriteFile(mine + "/several-predict-1/prediction.jpg", "predicted");
        MakeFolder(mine + "/several-shrink-1");
        WriteFile(mine + "/smaller.jpg", "the work file");
    }
    EXPECT_FALSE(Exists(mine));
    EXPECT_EQ(Names(Parent(mine)), Strings{NameOf(*theirs)});
    // The running copy's folder contains just its lock file, so the ending copy neither emptied it
    // nor left anything in it.
    EXPECT_EQ(Names(*theirs), Strings{"lock"});
}

// A copy killed during Shrink All leaves its folder with the scratch folders
// and a whole picture; the next copy that starts removes it all, and the
// lockless folder an earlier version left too. A link inside goes, not what
// it points to.
TEST(FileSystem, AKilledCopysFolderGoesAtTheNextStartWithAllItHolds) {
    TempDir tmp;
    TempDir elsewhere;
    WriteFile(elsewhere.filePath("keep.jpg"), "the user's");
    PosixEnvironment running;  // in the middle of a Shrink All of its own
    const std::string theirs = running.PrivateWorkDirectory(tmp.path()).value();
    MakeFolder(theirs + "/several-shrink-1");
    WriteFile(theirs + "/several-shrink-1/shrunk.jpg", "their picture");
    // The child picks its folder name at run time, so it has to send the path back to the parent.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGKILL cannot be handled, so neither the child's PosixEnvironment nor its copies of the
    // parent's objects are destroyed, and its folder stays as it was.
    if (child == 0) {
        PosixEnvironment killed;
        const Result<std::string> dir = killed.PrivateWorkDirectory(tmp.path());
        // If no folder could be made, nothing is sent, and the parent sees the failure as an empty
        // path.
        if (dir) {
            MakeFolder(*dir + "/several-predict-1");
            MakeFolder(*dir + "/several-shrink-1/deeper");
            WriteFile(*dir + "/several-shrink-1/shrunk.jpg", "a whole picture");
            WriteFile(*dir + "/several-shrink-1/deeper/.hidden", "hidden");
            // One link leads to a folder and one to a file, both outside the work folder; a
            // cleanup that followed either would destroy the user's picture.
            Link(elsewhere.path(), *dir + "/several-shrink-2");
            Link(elsewhere.filePath("keep.jpg"), *dir + "/several-shrink-1/link.jpg");
            (void)!::write(channel[1], dir->data(), dir->size());
        }
        ::raise(SIGKILL);
    }
    ::close(channel[1]);
    std::string dir;
    char buffer[4096];
    // Reads until end of file, which comes only when no process holds the write end. The parent
    // has to close its own end first, or this loop would wait for ever after the child's death.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        dir.append(buffer, std::size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(dir.empty());
    // Confirms that the killed copy's folder is still there before the next start; otherwise the
    // later check that it is gone would prove nothing.
    ASSERT_EQ(ReadFile(dir + "/several-shrink-1/shrunk.jpg"), "a whole picture");
    // Built by hand beside the others, with a scratch folder but no lock file inside.
    const std::string earlier = Parent(dir) + "/copy-earlier";
    MakeFolder(earlier + "/several-predict-3");

    PosixEnvironment next;
    const Result<std::string> fresh = next.PrivateWorkDirectory(tmp.path());
    ASSERT_TRUE(fresh) << fresh.reason().c_str();
    EXPECT_FALSE(Exists(dir));
    EXPECT_FALSE(Exists(earlier));
    Strings expected{NameOf(*fresh), NameOf(theirs)};
    // Either generated name may sort first, and Names returns a sorted list.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Parent(dir)), expected);
    EXPECT_EQ(ReadFile(theirs + "/several-shrink-1/shrunk.jpg"), "their picture");
    // The link targets are checked for both the name and the content, as a file could be kept but
    // emptied.
    EXPECT_EQ(Names(elsewhere.path()), Strings{"keep.jpg"});
    EXPECT_EQ(ReadFile(elsewhere.filePath("keep.jpg")), "the user's");
}
