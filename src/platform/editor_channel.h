#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/status.h"

namespace pixcinch {

// A running image editor that takes keystrokes through a private channel
// rather than from whichever window happens to be active, so a click
// elsewhere during a run can never type a file path into another program.
//
// One record per send: keystroke notation, one line. The editor answers each
// record with one line: "ok" or "error: <reason>".
class EditorChannel {
public:
    virtual ~EditorChannel() = default;

    virtual void Send(const QString& record) = 0;
    // Ends the editor if it is still running; no handler is called afterwards.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;

    void SetAnswerHandler(std::function<void(const QString&)> handler) {
        m_onAnswer = std::move(handler);
    }
    // Called once when the editor ends by itself (quit, crash); with how it ended.
    void SetExitHandler(std::function<void(const QString&)> handler) {
        m_onExit = std::move(handler);
    }

protected:
    void Answer(const QString& line) {
        if (m_onAnswer)
            m_onAnswer(line);
    }
    void Exited(const QString& how) {
        if (m_onExit)
            m_onExit(how);
    }

private:
    std::function<void(const QString&)> m_onAnswer;
    std::function<void(const QString&)> m_onExit;
};

class EditorLauncher {
public:
    virtual ~EditorLauncher() = default;
    // Starts the editor program; the channel is live when this returns ok.
    virtual Result<std::shared_ptr<EditorChannel>> StartEditor() = 0;
};

}  // namespace pixcinch
