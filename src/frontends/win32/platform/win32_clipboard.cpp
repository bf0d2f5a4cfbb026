// The clipboard for pictures on Windows: copied files as CF_HDROP (Explorer
// pastes them, mail programs attach them), picture data as CF_DIB and the
// registered "PNG" and "JFIF" formats that browsers and office programs read.
// The bytes go over as they were made or found: nothing is decoded here (a
// DIB read is checked against its declared sizes where it is saved).

// clang-format off
#include "platform/win32/windows_api.h"
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <cstring>

#include "frontends/win32/platform/win32_services.h"
#include "platform/win32/wide_text.h"

namespace pixcinch::win32 {
namespace {

// Memory the clipboard takes over, holding `bytes`; null when none is left.
HGLOBAL Movable(const void* bytes, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    if (memory == nullptr)
        return nullptr;
    void* into = GlobalLock(memory);
    if (into == nullptr) {
        GlobalFree(memory);
        return nullptr;
    }
    if (size > 0)
        std::memcpy(into, bytes, size);
    GlobalUnlock(memory);
    return memory;
}

// DROPFILES, then each path in UTF-16 ending in a NUL, and one more NUL.
HGLOBAL DropList(const std::vector<std::string>& files) {
    std::wstring paths;
    for (const std::string& file : files)
        paths += Widen(file) + L'\0';
    paths += L'\0';
    std::string block(sizeof(DROPFILES) + paths.size() * sizeof(wchar_t), '\0');
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, paths.data(), paths.size() * sizeof(wchar_t));
    return Movable(block.data(), block.size());
}

// Hands `memory` to the clipboard, or frees it when the clipboard refuses.
bool Put(UINT format, HGLOBAL memory) {
    if (memory == nullptr)
        return false;
    if (SetClipboardData(format, memory) != nullptr)
        return true;
    GlobalFree(memory);
    return false;
}

// The paths a CF_HDROP names, by the shell's own reading of it.
std::vector<std::string> DroppedFiles(HANDLE data) {
    std::vector<std::string> files;
    HDROP drop = static_cast<HDROP>(data);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count && i < 10'000; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(std::size_t(length) + 1, L'\0');
        if (DragQueryFileW(drop, i, path.data(), length + 1) == length && length > 0) {
            path.resize(length);
            files.push_back(Narrow(path));
        }
    }
    return files;
}

// A format's bytes, as many as GlobalSize says, within the cap.
bool ReadBytes(UINT format, ClipboardHolding& holding) {
    HANDLE data = GetClipboardData(format);
    if (data == nullptr)
        return false;
    const SIZE_T size = GlobalSize(data);
    if (size == 0)
        return false;
    if (std::int64_t(size) > kMaxPastedBytes) {
        holding.tooLarge = true;
        return true;
    }
    const void* bytes = GlobalLock(data);
    if (bytes == nullptr)
        return false;
    holding.bytes.assign(static_cast<const char*>(bytes), size);
    GlobalUnlock(data);
    return true;
}

UINT Registered(const wchar_t* name) {
    return RegisterClipboardFormatW(name);
}

}  // namespace

Status Win32Clipboard::ClipboardSetPictures(const CopiedPictures& pictures) {
    if (!OpenClipboard(GetActiveWindow()))
        return Status::Failure("The clipboard is in use by another program. Try again.");
    EmptyClipboard();
    bool any = false;
    if (!pictures.files.empty())
        any |= Put(CF_HDROP, DropList(pictures.files));
    if (!pictures.dib.empty())
        any |= Put(CF_DIB, Movable(pictures.dib.data(), pictures.dib.size()));
    if (!pictures.png.empty())
        any |= Put(Registered(L"PNG"), Movable(pictures.png.data(), pictures.png.size()));
    if (!pictures.jpeg.empty())
        any |= Put(Registered(L"JFIF"), Movable(pictures.jpeg.data(), pictures.jpeg.size()));
    CloseClipboard();
    if (!any)
        return Status::Failure("The clipboard did not take the picture.");
    return Status::Ok();
}

ClipboardHolding Win32Clipboard::ClipboardRead() {
    ClipboardHolding holding;
    if (!OpenClipboard(GetActiveWindow()))
        return holding;
    if (HANDLE drop = GetClipboardData(CF_HDROP))
        holding.files = DroppedFiles(drop);
    if (holding.files.empty()) {
        // The most faithful first: a PNG is the picture as made, a DIB a copy
        // of its pixels only.
        const struct {
            UINT format;
            PastedType type;
        } offered[] = {
            {Registered(L"PNG"), PastedType::Png},
            {Registered(L"image/png"), PastedType::Png},
            {Registered(L"JFIF"), PastedType::Jpeg},
            {Registered(L"image/jpeg"), PastedType::Jpeg},
            {Registered(L"image/webp"), PastedType::Webp},
            {CF_DIB, PastedType::Dib},
        };
        for (const auto& format : offered) {
            if (format.format != 0 && IsClipboardFormatAvailable(format.format) &&
                ReadBytes(format.format, holding)) {
                holding.type = format.type;
                break;
            }
        }
    }
    CloseClipboard();
    return holding;
}

}  // namespace pixcinch::win32
