// Replacing a picture, killed at every system call it makes: with the trash
// on the picture's file system, and on another one where the trash gets a
// copy. After any kill the picture is whole, old or new, and the old one is
// never lost; once the trash has been used again, every entry in it is whole
// and nothing half made is left anywhere.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "native/temp_folder.h"
#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_file_system.h"
#include "support/strings.h"

using namespace pixcinch;
using namespace pixcinch::testing;
namespace fs = std::filesystem;

namespace {

// How a traced run ended.
enum class Ended { Finished, Killed, NoTracing };

// Runs `work` in a child process that is killed at its `stop`th stop on the
// way into or out of a system call.
Ended RunKilledAt(int stop, const std::function<bool()>& work) {
    constexpr int kNoTracing = 77;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(kNoTracing);
        ::raise(SIGSTOP);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);  // stopped before the work
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == kNoTracing ? Ended::NoTracing : Ended::Killed;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int stops = 0;
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? Ended::Finished : Ended::Killed;
        if (WIFSIGNALED(status))
            return Ended::Killed;
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        if (signal == 0 && ++stops == stop) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return Ended::Killed;
        }
    }
}

std::string Picture(char fill) {
    return std::string(150 * 1024, fill);  // a few reads and writes long
}

// Every entry in the trash: its name under files/, all of them whole.
Strings WholeEntries(const std::string& trash) {
    Strings names;
    for (const fs::directory_entry& entry : fs::directory_iterator(trash + "/files")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(fs::exists(trash + "/info/" + name + ".trashinfo")) << name << " has no info";
        names.push_back(name);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(trash + "/info")) {
        const std::string name = entry.path().stem().string();
        EXPECT_TRUE(fs::exists(trash + "/files/" + name)) << name << ".trashinfo has no file";
    }
    return names;
}

// The entries holding exactly `content`.
int EntriesHolding(const std::string& trash, const std::string& content) {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(trash + "/files"))
        count += ReadBytes(entry.path().string()) == content;
    return count;
}

// The picture and the work file in one folder, the trash in another: on
// the same file system, or (the parameter) on two. Memory-backed folders are
// used where they can be, as the steps are many and each one syncs.
class ReplaceKilled : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string memory = "/dev/shm/pixcinch-kill-test-XXXXXX";
        if (::mkdtemp(memory.data()))
            m_memory = memory;
        const std::string disk = m_disk.path().string();
        if (GetParam()) {
            struct stat here {
            }, there{};
            if (m_memory.empty() || ::stat(disk.c_str(), &here) != 0 ||
                ::stat(m_memory.c_str(), &there) != 0 || here.st_dev == there.st_dev)
                GTEST_SKIP() << "no second file system to put the trash on";
            m_pictures = disk;
        } else {
            m_pictures = m_memory.empty() ? disk : m_memory;
        }
        m_data = (m_memory.empty() ? disk : m_memory) + "/data";
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        if (!m_memory.empty())
            fs::remove_all(m_memory);
    }

    // A fresh picture folder holding the old picture, a work file holding
    // the new one, and an empty trash.
    void Fresh() {
        fs::remove_all(m_data);
        fs::remove_all(Pictures());
        fs::remove_all(m_pictures + "/work");
        fs::create_directories(Pictures());
        fs::create_directories(m_pictures + "/work");
        WriteBytes(PicturePath(), Picture('o'));
        WriteBytes(WorkPath(), Picture('n'));
    }
    std::string Pictures() const { return m_pictures + "/pictures"; }
    std::string PicturePath() const { return Pictures() + "/photo.jpg"; }
    std::string WorkPath() const { return m_pictures + "/work/smaller.jpg"; }
    std::string TrashPath() const { return m_data + "/Trash"; }

    // What Save As does over an existing picture.
    bool Replace() const {
        const Result<std::string> kept = FreedesktopTrash().KeepInTrash(PicturePath());
        return kept.ok() && PosixFileSystem().ReplaceFile(WorkPath(), PicturePath()).ok();
    }

    TempFolder m_disk;
    std::string m_memory;
    std::string m_pictures;
    std::string m_data;
};

TEST_P(ReplaceKilled, AtEveryStepLeavesNothingHalfMade) {
    constexpr int kEnough = 5000;
    int stop = 1;
    for (; stop < kEnough; ++stop) {
        SCOPED_TRACE("killed at stop " + std::to_string(stop));
        Fresh();
        const Ended ended = RunKilledAt(stop, [this] { return Replace(); });
        if (ended == Ended::NoTracing)
            GTEST_SKIP() << "this system lets no process trace its child";
        const bool finished = ended == Ended::Finished;

        // Whatever was killed, the picture is whole and the old one is kept.
        const std::string picture = ReadBytes(PicturePath());
        ASSERT_TRUE(picture == Picture('o') || picture == Picture('n'));
        if (picture == Picture('n'))
            ASSERT_EQ(EntriesHolding(TrashPath(), Picture('o')), 1);
        else
            ASSERT_EQ(ReadBytes(WorkPath()), Picture('n'));
        if (finished)
            break;

        // The user saves again: the trash is used once more and finishes
        // whatever the kill left half done.
        WriteBytes(WorkPath(), Picture('a'));
        ASSERT_TRUE(Replace());
        ASSERT_EQ(ReadBytes(PicturePath()), Picture('a'));
        const Strings entries = WholeEntries(TrashPath());
        EXPECT_GE(EntriesHolding(TrashPath(), Picture('o')), 1);
        EXPECT_LE(entries.size(), 2u);
        Strings staged;
        for (const fs::directory_entry& entry : fs::directory_iterator(TrashPath()))
            if (entry.path().filename() != "files" && entry.path().filename() != "info")
                for (const fs::directory_entry& inner : fs::directory_iterator(entry.path()))
                    staged.push_back(inner.path().filename().string());
        EXPECT_TRUE(staged.empty() || staged == Strings{"lock"}) << Join(staged, " ");
        Strings beside;
        for (const fs::directory_entry& entry : fs::directory_iterator(Pictures()))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, Strings{"photo.jpg"});
        if (HasFailure())
            return;
    }
    RecordProperty("stops", stop);
    EXPECT_LT(stop, kEnough) << "the replace never finished";
    EXPECT_GT(stop, 20) << "too few steps to have been killed inside the replace";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ReplaceKilled, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TrashOnAnother" : "OneFileSystem";
                         });

}  // namespace
