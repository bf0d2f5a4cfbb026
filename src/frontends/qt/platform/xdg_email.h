#pragma once

#include <sys/types.h>

#include <QString>
#include <QTimer>
#include <functional>
#include <list>

#include "core/platform/mail.h"

namespace pixcinch {

// Hands the message to xdg-email, which finds the desktop's mail program.
// It is started directly, with an argument list, and never waited for on the
// event thread: its exit status is collected by a light poll. It is left
// running when the program ends, since it may be the mail program itself.
class XdgEmail final : public MailProgram {
public:
    XdgEmail();
    void ComposeWithAttachment(const std::string& path,
                               std::function<void(const std::string& reason)> failed) override;

private:
    struct Child {
        pid_t pid;
        std::function<void(const std::string&)> failed;
    };
    void Poll();

    std::list<Child> m_children;
    QTimer m_poll;
};

// What xdg-email's exit status means, for the user; empty for success.
QString XdgEmailFailure(int waitStatus);

}  // namespace pixcinch
