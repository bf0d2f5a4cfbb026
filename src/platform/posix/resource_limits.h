#pragma once

// The resource limits of the locked-down editor, and the file descriptors it
// may keep: a decoding bomb or a runaway loop fails cleanly in the editor,
// never takes the machine with it.

#include <string>

namespace pixcinch::native {

// Address space: a 300-megapixel picture (the codec's ceiling) decodes in
// about 1.5 GB of planes and buffers, and glibc reserves 64 MB of address
// space per thread's heap.
inline constexpr unsigned long long kAddressSpaceBytes = 4ULL << 30;
// CPU seconds, all threads together: a 100-megapixel shrink takes about 15.
inline constexpr unsigned long long kCpuSeconds = 300;
// The largest file it writes: a shrunk picture is smaller than its original.
inline constexpr unsigned long long kFileSizeBytes = 1ULL << 30;
// Open files: the picture, the result, a scratch file and the pipes.
inline constexpr unsigned long long kOpenFiles = 64;

// Sets the limits (and no core dumps, which would hold picture data). Empty
// when all are set, else the reason.
std::string LimitResources();

// The limits in force, in words, read back from the system.
std::string DescribeLimits();

// Closes every descriptor above standard input, output and error; how many
// were left open by the parent.
int CloseInheritedDescriptors();

}  // namespace pixcinch::native
