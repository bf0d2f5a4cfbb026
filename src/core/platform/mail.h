#pragma once

#include <functional>
#include <string>

namespace pixcinch {

// The user's own mail program.
class MailProgram {
public:
    virtual ~MailProgram() = default;

    // Opens a new message with the file attached. Returns at once; when no
    // mail program can be started, `failed` is called later, on the event
    // thread, with the reason.
    virtual void ComposeWithAttachment(const std::string& path,
                                       std::function<void(const std::string& reason)> failed) = 0;
};

}  // namespace pixcinch
