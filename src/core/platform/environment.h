#pragma once

#include <string>

#include "core/platform/status.h"

namespace pixcinch {

class Environment {
public:
    virtual ~Environment() = default;

    // The variable's text, or an empty text when it is not set.
    virtual std::string EnvironmentValue(const std::string& name) const = 0;

    // The operating system's version, only ever compared with 6: every system
    // with a per-user temporary directory sorts as 6 or more.
    virtual float OsVersionNumber() const = 0;

    // The platform's path separator ('/' or '\\').
    virtual char PathSeparator() const = 0;

    // A directory only this running copy of the program uses, inside one
    // only this user can enter, with a stable name, under `tmpValue` when it
    // is not empty, otherwise under the platform's runtime or temporary
    // location. The user's directory is created when missing and refused
    // when it exists but belongs to someone else, is a link, or others may
    // enter it. What copies no longer running left there is removed first,
    // and a normal end takes this copy's directory along.
    // Asked again, gives the same directory.
    virtual Result<std::string> PrivateWorkDirectory(const std::string& tmpValue) = 0;
};

}  // namespace pixcinch
