#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pixcinch {

// The user's own mail program.
class MailProgram {
public:
    virtual ~MailProgram() = default;

    // Opens one new message with the files attached. Returns at once; when
    // no mail program can be started, `failed` is called later, on the event
    // thread, with the reason.
    virtual void ComposeWithAttachments(const std::vector<std::string>& paths,
                                        std::function<void(const std::string& reason)> failed) = 0;

    void ComposeWithAttachment(const std::string& path,
                               std::function<void(const std::string& reason)> failed) {
        ComposeWithAttachments({path}, std::move(failed));
    }
};

}  // namespace pixcinch
