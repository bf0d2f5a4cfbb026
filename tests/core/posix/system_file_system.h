#pragma once

// The system's own file services for the presenter tests that work on real
// files: POSIX here, Windows in ../win32.

#include "platform/posix/posix_file_system.h"

namespace pixcinch::testing {

using SystemFileSystem = PosixFileSystem;
inline constexpr char kSystemSeparator = '/';

}  // namespace pixcinch::testing
