#pragma once

// Starting the editor locked down on Windows: a restricted token at low
// integrity (no privileges, Administrators deny-only, writes only where a low
// label allows), inside a job that ends it when the window lets go of it,
// allows it no second process, caps its memory and keeps it off the desktop,
// the clipboard and the global atoms. Only its three standard handles are
// inherited, and its environment holds nothing of the user's session.

#include <memory>
#include <string>
#include <vector>

#include "core/platform/status.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {

struct HandleRelease {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using OwnedHandle = std::unique_ptr<void, HandleRelease>;

// The memory the editor's process may commit: a 300-megapixel picture (the
// codec's ceiling) decodes in about 1.5 GB.
inline constexpr SIZE_T kEditorMemoryBytes = SIZE_T(3) << 30;

// A running editor; dropping it closes the job, which ends the editor.
struct SandboxedProcess {
    OwnedHandle process;
    OwnedHandle job;
};

// Starts the program with its arguments, standard handles and nothing else.
Result<SandboxedProcess> StartSandboxed(const std::string& program,
                                        const std::vector<std::string>& arguments, HANDLE input,
                                        HANDLE output, HANDLE error);

// Gives the folder a low mandatory label, inherited by what is made in it, so
// the low-integrity editor may write there (and nowhere else).
Status AllowLowIntegrityWrites(const std::string& folder);

}  // namespace pixcinch::win32
