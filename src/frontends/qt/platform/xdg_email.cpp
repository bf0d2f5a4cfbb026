/*
 * Composes a mail by spawning xdg-email and reporting back only when that fails. A spawn error is
 * delivered through the event loop. A started child joins a list that a timer checks, and its wait
 * status is turned into a reason. Both paths rely on a running Qt event loop in this object's
 * thread.
 */
#include "frontends/qt/platform/xdg_email.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

#include "frontends/qt/qt_text.h"

extern char** environ;

namespace pixcinch {
namespace {

constexpr int kPollMs = 100;

}  // namespace

XdgEmail::XdgEmail() {
    m_poll.setInterval(kPollMs);
    // Capturing this is sound because the timer is a member, so the connection ends with the
    // object.
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
}

// Takes the raw status from waitpid, not an exit code: on Linux, exit code 3 arrives as 768 and
// WEXITSTATUS brings it back to 3.
QString XdgEmailFailure(int waitStatus) {
    if (WIFSIGNALED(waitStatus))
        return QStringLiteral("xdg-email stopped unexpectedly");
    // The exit codes xdg-email documents.
    switch (WEXITSTATUS(waitStatus)) {
        case 0:
            return QString();
        case 2:
            return QStringLiteral("the picture was not found");
        case 3:
            return QStringLiteral("no mail program is set up");
        case 4:
            return QStringLiteral("the mail program could not be started");
        case 127:
            return QStringLiteral("xdg-email is not installed");
        default:
            return QStringLiteral("xdg-email failed (exit code %1)").arg(WEXITSTATUS(waitStatus));
    }
}

void XdgEmail::ComposeWithAttachment(const std::string& utf8Path,
                                     std::function<void(const std::string& reason)> failed) {
    const QString path = Q(utf8Path);
    const QByteArray program = QByteArrayLiteral("xdg-email");
    const QByteArray option = QByteArrayLiteral("--attach");
    // The named byte arrays must outlive the spawn call, since argv only points into them. No
    // shell is involved, so spaces in the path need no quoting.
    const QByteArray file = QFile::encodeName(path);
    std::vector<char*> argv = {const_cast<char*>(program.constData()),
                               const_cast<char*>(option.constData()),
                               const_cast<char*>(file.constData()), nullptr};
    pid_t pid = 0;
    const int error =
        ::posix_spawnp(&pid, program.constData(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        const QString reason = error == ENOENT
                                   ? QStringLiteral("xdg-email is not installed")
                                   : QStringLiteral("xdg-email could not be started: %1")
                                         .arg(QString::fromLocal8Bit(std::strerror(error)));
        // Later, as promised, not from inside the caller.
        QTimer::singleShot(0, &m_poll, [failed = std::move(failed), reason] { failed(U(reason)); });
        return;
    }
    m_children.push_back({pid, std::move(failed)});
    m_poll.start();
}

void XdgEmail::Poll() {
    for (auto child = m_children.begin(); child != m_children.end();) {
        int status = 0;
        const pid_t ended = ::waitpid(child->pid, &status, WNOHANG);
        if (ended == 0) {
            ++child;
            continue;
        }
        // Moved out before the erase destroys it. The callback may then start another mail, as
        // appending to a std::list leaves the iterator valid.
        const auto failed = std::move(child->failed);
        child = m_children.erase(child);
        // If waitpid itself fails, the outcome is unknown, so the child is dropped without a
        // report.
        const QString reason = ended < 0 ? QString() : XdgEmailFailure(status);
        if (!reason.isEmpty())
            failed(U(reason));
    }
    if (m_children.empty())
        m_poll.stop();
}

}  // namespace pixcinch
