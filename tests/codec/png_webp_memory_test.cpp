// The PNG and WebP decoders under a memory limit too small for a picture's
// buffers, as the editor's address-space limit is for the largest pictures:
// each refuses the picture as too large rather than ending the process. A
// program of its own, so that no earlier test has left a heap the buffers
// could be carved from.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/codec/sources/sources.h"

using namespace pixcinch::codec;

namespace {

TEST(PngWebpLocked, PictureOverTheMemoryLimitIsRefusedNotFatal) {
    for (const char* name : {"large-flat.png", "large-flat.webp"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(PIXCINCH_FIXTURES) + "/" + name;
        const pid_t child = fork();
        if (child == 0) {
            // Large blocks mapped afresh, as in a new editor, not taken from
            // the heap the other tests left free.
            mallopt(M_MMAP_THRESHOLD, 128 << 10);
            std::size_t pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (8u << 20);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_AS, &limit);
            const DecodedPicture picture =
                path.ends_with(".webp") ? DecodeWebp(path) : DecodePng(path);
            _exit(picture.problem == pixcinch::jpeg::Problem::TooLarge ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by a signal" : "not refused as too large");
    }
}

}  // namespace
