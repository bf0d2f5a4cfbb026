/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into UTF-8 sentences; each
 * conversion asks the system twice, first for the length and then for the text.
 */
#include "platform/win32/wide_text.h"

#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    // Without an output buffer the call only returns the length needed. The input size is passed
    // explicitly, so no terminating NUL is counted in it.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

std::string SystemMessage(unsigned long error) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, so the argument is the address of our pointer, and
    // LocalFree has to release it once the text is copied.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "system error " + std::to_string(error);
    return Narrow(text);
}

std::string LastErrorMessage() {
    return SystemMessage(GetLastError());
}

}  // namespace pixcinch::win32
