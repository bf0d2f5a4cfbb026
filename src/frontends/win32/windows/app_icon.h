#pragma once

#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

// The bullseye at `size` pixels square: a wide red outer ring, a green ring
// and a blue ring around a black centre, on white, from the same ring table
// as the other front-end's drawing. The caller destroys it (DestroyIcon).
HICON DrawApplicationIcon(int size);

}  // namespace pixcinch::win32
