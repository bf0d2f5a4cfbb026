/*
 * Abstract clipboard for clearing and setting text, so callers need no concrete implementation.
 */
#pragma once

#include <QString>

namespace pixcinch {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void ClipboardClear() = 0;
    virtual void ClipboardSetText(const QString& text) = 0;
};

}  // namespace pixcinch
