// The mail hand-over, with a stand-in xdg-email first on PATH and a clock
// the test moves.

#include "platform/posix/xdg_email.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "fakes/fake_platform.h"
#include "native/temp_folder.h"

using namespace pixcinch;
using namespace pixcinch::testing;
using pixcinch::fakes::FakeClock;

namespace {

// Sets PATH for one test and puts the old value back.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& path) : m_old(std::getenv("PATH")) {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

TEST(XdgEmail, HandsThePictureOverAndTellsWhyItCouldNot) {
    const struct {
        const char* name;
        const char* standIn;  // its last line, or nullptr for no xdg-email at all
        const char* problem;  // empty when the mail program opens
    } cases[] = {
        {"mail program opens", "exit 0", ""},
        {"no mail program", "exit 3", "no mail program is set up"},
        {"stopped by a signal", "kill -9 $$", "xdg-email stopped unexpectedly"},
        {"xdg-email missing", nullptr, "xdg-email is not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder bin;
        const std::string record = bin / "arguments";
        if (c.standIn) {
            WriteBytes(bin / "xdg-email",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n" + c.standIn + "\n");
            ::chmod((bin / "xdg-email").c_str(), 0700);
        }
        const ScopedPath path(Utf8(bin.path()));
        FakeClock clock;
        XdgEmail mail(clock);
        std::optional<std::string> failure;
        const std::string picture = "/home/ann/for mail.jpg";

        mail.ComposeWithAttachment(picture, [&](const std::string& why) { failure = why; });
        EXPECT_FALSE(failure) << "told from inside the call";
        // Real time for the stand-in to run, clock ticks for the poll to see it.
        for (int tick = 0; tick < 500 && !failure && clock.ArmedCount() > 0; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            clock.Advance(XdgEmail::kPollMs);
        }

        EXPECT_EQ(clock.ArmedCount(), 0) << "still polling";
        EXPECT_EQ(failure.value_or(""), c.problem);
        if (c.standIn) {
            EXPECT_EQ(ReadBytes(record), "--attach\n" + picture + "\n");
        }
    }
}

}  // namespace
