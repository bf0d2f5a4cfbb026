/*
 * Lets callers clear the clipboard or put text on it, not read it.
 */
#pragma once

#include <string>

namespace pixcinch {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void ClipboardClear() = 0;
    virtual void ClipboardSetText(const std::string& text) = 0;
};

}  // namespace pixcinch
