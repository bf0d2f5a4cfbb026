// The freedesktop.org home trash, in a temporary XDG_DATA_HOME.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "native/temp_folder.h"
#include "platform/posix/freedesktop_trash.h"
#include "support/strings.h"

using namespace pixcinch;
using namespace pixcinch::testing;
namespace fs = std::filesystem;

namespace {

// Gives 0 when the path cannot be examined. As stat follows symbolic links, a link reports the
// inode of its target.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Keeps the permission bits along with set-user-ID, set-group-ID and sticky. A failure gives -1,
// which has all bits set, so a missing folder also fails a check such as "Mode(...) & 0077 is 0".
int Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The file names in a folder, sorted.
Strings Files(const std::string& folder) {
    Strings names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a new data folder and a separate picture folder. The variable is set before a
// test body creates its FreedesktopTrash and removed afterwards, because it belongs to the whole
// process and would reach later tests.
class Trash : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_DATA_HOME", m_data.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    TempFolder m_data;
    TempFolder m_pictures;
};

TEST_F(Trash, KeepsTheFileWhereItIsAndInTheTrash) {
    const std::string picture = m_pictures / "photo.jpg";
    WriteBytes(picture, "old picture");
    FreedesktopTrash trash;
    const Result<std::string> kept = trash.KeepInTrash(picture);
    ASSERT_TRUE(kept.ok()) << kept.reason();
    EXPECT_EQ(*kept, m_data / "Trash/files/photo.jpg");
    EXPECT_EQ(ReadBytes(picture), "old picture");
    // A second name for the same file: nothing was copied.
    EXPECT_EQ(Inode(*kept), Inode(picture));
    // Nobody but the owner may have any access to the trash folder.
    EXPECT_EQ(Mode(m_data / "Trash") & 0077, 0);
}

TEST_F(Trash, SameNamesGetTheirOwnEntries) {
    FreedesktopTrash trash;
    Strings kept;
    for (const std::string folder : {"a", "b", "c"}) {
        fs::create_directories(m_pictures.path() / folder);
        const std::string picture = m_pictures / (folder + "/photo.jpg");
        WriteBytes(picture, folder);
        const Result<std::string> entry = trash.KeepInTrash(picture);
        ASSERT_TRUE(entry.ok()) << entry.reason();
        kept.push_back(fs::path(*entry).filename().string());
        EXPECT_EQ(ReadBytes(*entry), folder);
        // The line feeds on both sides make the match cover the whole Path line, so a longer path
        // that merely contains this one does not pass.
        EXPECT_TRUE(Contains(ReadBytes(m_data / ("Trash/info/" + kept.back() + ".trashinfo")),
                             "\nPath=" + picture + "\n"));
    }
    // The first entry keeps its name; later ones get a number before the extension, counting from
    // 2.
    EXPECT_EQ(kept, (Strings{"photo.jpg", "photo.2.jpg", "photo.3.jpg"}));

    // Withdrawing takes away the file and its info file together, and the remaining entries keep
    // their names.
    trash.Withdraw(m_data / "Trash/files/photo.2.jpg");
    EXPECT_EQ(Files(m_data / "Trash/files"), (Strings{"photo.3.jpg", "photo.jpg"}));
    EXPECT_EQ(Files(m_data / "Trash/info"),
              (Strings{"photo.3.jpg.trashinfo", "photo.jpg.trashinfo"}));
}

// The info file names the picture as a URL path: anything but plain
// characters and slashes is percent-encoded.
TEST_F(Trash, TheInfoFileEncodesThePath) {
    fs::create_directories(m_pictures.path() / "my photos");
    // Each "é" is two bytes in UTF-8 and becomes %C3%A9, the blank %20 and the percent sign %25.
    // The name of the info file itself stays unencoded.
    const std::string picture = m_pictures / "my photos/été 100%.jpg";
    WriteBytes(picture, "old picture");
    const Result<std::string> kept = FreedesktopTrash().KeepInTrash(picture);
    ASSERT_TRUE(kept.ok()) << kept.reason();
    const std::string info = ReadBytes(m_data / "Trash/info/été 100%.jpg.trashinfo");
    EXPECT_TRUE(Contains(info, "[Trash Info]\nPath=" + Utf8(m_pictures.path()) +
                                   "/my%20photos/%C3%A9t%C3%A9%20100%25.jpg\nDeletionDate="))
        << info;
}

// No hard link reaches across file systems: the trash gets a copy.
TEST_F(Trash, APictureOnAnotherFileSystemIsCopied) {
    // A string that can be changed, since mkdtemp writes the final name over the X's.
    std::string elsewhere = "/dev/shm/pixcinch-trash-test-XXXXXX";
    struct stat here {
    }, there{};
    if (!::mkdtemp(elsewhere.data()))
        GTEST_SKIP() << "no second file system to put the picture on";
    const bool separate = ::stat(m_data.path().c_str(), &here) == 0 &&
                          ::stat(elsewhere.c_str(), &there) == 0 && here.st_dev != there.st_dev;
    const std::string picture = elsewhere + "/photo.jpg";
    if (separate) {
        WriteBytes(picture, "old picture");
        ::chmod(picture.c_str(), 0600);
        const Result<std::string> kept = FreedesktopTrash().KeepInTrash(picture);
        ASSERT_TRUE(kept.ok()) << kept.reason();
        EXPECT_EQ(ReadBytes(*kept), "old picture");
        EXPECT_NE(Inode(*kept), Inode(picture));
        // A copy starts as a new file with its own mode, so the picture's 0600 has to be carried
        // over to it.
        EXPECT_EQ(Mode(*kept), Mode(picture));
        EXPECT_EQ(ReadBytes(picture), "old picture");
    }
    // The folder is removed before the skip below, because GTEST_SKIP returns from the test at
    // once.
    fs::remove_all(elsewhere);
    if (!separate)
        GTEST_SKIP() << "no second file system to put the picture on";
}

// The link is resolved first: the entry takes the target's name, "real.jpg", and is not a symbolic
// link itself.
TEST_F(Trash, ALinkKeepsTheFileItPointsTo) {
    const std::string picture = m_pictures / "real.jpg";
    WriteBytes(picture, "real");
    const std::string link = m_pictures / "link.jpg";
    fs::create_symlink(picture, link);
    const Result<std::string> kept = FreedesktopTrash().KeepInTrash(link);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(fs::path(*kept).filename(), "real.jpg");
    EXPECT_FALSE(fs::is_symlink(*kept));
}

TEST_F(Trash, ATrashThatCannotBeMadeSaysWhy) {
    // A plain file stands where the data folder should be, so no folder can be created beneath it.
    // The failed attempt must leave the picture as it was.
    WriteBytes(m_data / "blocked", "");
    ::setenv("XDG_DATA_HOME", (m_data / "blocked").c_str(), 1);
    const std::string picture = m_pictures / "photo.jpg";
    WriteBytes(picture, "old picture");
    const Result<std::string> kept = FreedesktopTrash().KeepInTrash(picture);
    EXPECT_FALSE(kept.ok());
    EXPECT_TRUE(Contains(kept.reason(), "trash")) << kept.reason();
    EXPECT_EQ(ReadBytes(picture), "old picture");
}

}  // namespace
