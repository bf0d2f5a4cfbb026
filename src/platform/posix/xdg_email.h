#pragma once

#include <sys/types.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/clock.h"
#include "core/platform/mail.h"

namespace pixcinch {

// Hands the message to xdg-email, which finds the desktop's mail program.
// It is started directly, with an argument list, and never waited for on the
// event thread: its exit status is collected by a light poll on the clock's
// timer. It is left running when the program ends, since it may be the mail
// program itself.
class XdgEmail final : public MailProgram {
public:
    explicit XdgEmail(Clock& clock);
    void ComposeWithAttachments(const std::vector<std::string>& paths,
                                std::function<void(const std::string& reason)> failed) override;

    static constexpr int kPollMs = 100;

private:
    struct Child {
        pid_t pid;
        std::function<void(const std::string&)> failed;
    };
    void Poll();

    std::list<Child> m_children;
    // Failures found while starting, told on the next tick rather than to the caller.
    std::vector<std::pair<std::function<void(const std::string&)>, std::string>> m_unstarted;
    std::unique_ptr<OneShotTimer> m_poll;
};

// What xdg-email's exit status means, for the user; empty for success.
std::string XdgEmailFailure(int waitStatus);

}  // namespace pixcinch
