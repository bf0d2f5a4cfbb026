#pragma once

// The core's paths are UTF-8 std::string, while std::filesystem reads and
// writes a narrow string in the system's code page on Windows, which turns
// "Été" into "Ã‰tÃ©". Every path crosses between the two here, as UTF-8
// both ways, on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace pixcinch {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pixcinch
