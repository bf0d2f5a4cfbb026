/*
 * Finds newer system functions by name at run time, so a missing one yields a null pointer rather
 * than a program that fails to load. Each caller tests the pointer and falls back to an older call
 * that is linked directly. DpiOf also serves SystemMetric, which scales by the screen's value when
 * no per-DPI metric function exists.
 */
#include "frontends/win32/windows/dpi.h"

namespace pixcinch::win32 {

namespace {

template <typename Function>
Function Lookup(const wchar_t* module, const char* name) {
    HMODULE library = GetModuleHandleW(module);
    if (library == nullptr)
        library = LoadLibraryW(module);
    if (library == nullptr)
        return nullptr;
    // The library is not released here, so the pointer stays valid for the static variables that
    // keep it.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

void BecomeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (const auto setContext =
            Lookup<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then _PER_MONITOR_AWARE.
        if (setContext(reinterpret_cast<HANDLE>(-4)) || setContext(reinterpret_cast<HANDLE>(-3)))
            return;
    }
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (const auto setAwareness = Lookup<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
        if (SUCCEEDED(setAwareness(2)))  // PROCESS_PER_MONITOR_DPI_AWARE
            return;
    }
    SetProcessDPIAware();
}

unsigned DpiOf(HWND window) {
    using GetForWindow = UINT(WINAPI*)(HWND);
    static const auto getForWindow = Lookup<GetForWindow>(L"user32.dll", "GetDpiForWindow");
    if (getForWindow != nullptr && window != nullptr) {
        // GetDpiForWindow answers 0 for an invalid window, which then gets the screen's value.
        if (const UINT dpi = getForWindow(window))
            return dpi;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? unsigned(dpi) : 96;
}

RECT OuterRect(RECT client, DWORD style, bool menu, DWORD exStyle, unsigned dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi =
        Lookup<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (adjustForDpi == nullptr || !adjustForDpi(&client, style, menu, exStyle, dpi))
        AdjustWindowRectEx(&client, style, menu, exStyle);
    return client;
}

int SystemMetric(int index, unsigned dpi) {
    using ForDpi = int(WINAPI*)(int, UINT);
    static const auto forDpi = Lookup<ForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
    if (forDpi != nullptr)
        return forDpi(index, dpi);
    // The plain metric is in the screen's dots per inch, so it is rescaled: 17 pixels at 96 become
    // MulDiv(17, 144, 96) = 26 at 144.
    return MulDiv(GetSystemMetrics(index), int(dpi), int(DpiOf(nullptr)));
}

}  // namespace pixcinch::win32
