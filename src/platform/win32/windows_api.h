#pragma once

// <windows.h> as the Win32 services use it: wide functions named explicitly,
// and none of its macros left to rename our own DeleteFile or ReplaceFile.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef DeleteFile
#undef ReplaceFile
#undef MoveFile
#undef CreateFile
