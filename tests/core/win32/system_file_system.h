#pragma once

// The system's own file services for the presenter tests that work on real
// files: Windows here, POSIX in ../posix.

#include "platform/win32/win32_file_system.h"

namespace pixcinch::testing {

using SystemFileSystem = win32::Win32FileSystem;
inline constexpr char kSystemSeparator = '\\';

}  // namespace pixcinch::testing
