#pragma once

// What the fuzz targets of the picture decoders share: the decoders take a
// path, so each input is written to a file in memory first, and a broken
// promise stops the fuzzer the way a crash does.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace pixcinch::fuzz {

// A folder of this process's own, in memory where there is one
// (`/dev/shm`), made once and removed when the fuzzer ends its run.
inline const std::string& Folder() {
    static const std::string folder = [] {
        char memory[] = "/dev/shm/pixcinch-fuzz-XXXXXX";
        char fallback[] = "/tmp/pixcinch-fuzz-XXXXXX";
        const char* made = mkdtemp(memory);
        if (made == nullptr)
            made = mkdtemp(fallback);
        if (made == nullptr)
            std::abort();
        return std::string(made);
    }();
    static const bool cleared = std::atexit([] {
                                    std::error_code ignored;
                                    std::filesystem::remove_all(Folder(), ignored);
                                }) == 0;
    (void)cleared;
    return folder;
}

// Writes the input to `name` in the folder and gives its path.
inline std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        std::abort();
    return path;
}

inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

}  // namespace pixcinch::fuzz
