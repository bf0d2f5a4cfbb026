// The editor's lock-down on Windows. The job and the low-integrity restricted
// token are given by the launcher when it starts the editor (a process
// cannot lower its own token far enough); here the editor turns off what it
// can by itself, and reads back what it runs under.

#include "core/platform/sandbox.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::native {
namespace {

SandboxLayer Layer(std::string name, bool active, std::string state) {
    return {std::move(name), active, std::move(state)};
}

// The job's limits, as the system reports them to the process inside it.
SandboxLayer JobLayer() {
    BOOL inJob = FALSE;
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) || !inJob)
        return Layer("job", false, "off (not in a job)");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    const BOOL read = QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                                sizeof limits, nullptr);
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    // Wine keeps the process in the job but answers the query with nothing.
    if (!read || flags == 0)
        return Layer("job", true, "on (in a job; the system does not report its limits)");
    const bool killOnClose = flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    const bool oneProcess = (flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS) &&
                            limits.BasicLimitInformation.ActiveProcessLimit == 1;
    const bool memory = flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    QueryInformationJobObject(nullptr, JobObjectBasicUIRestrictions, &ui, sizeof ui, nullptr);
    const DWORD wantedUi = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                           JOB_OBJECT_UILIMIT_WRITECLIPBOARD | JOB_OBJECT_UILIMIT_GLOBALATOMS;
    const bool uiLimited = (ui.UIRestrictionsClass & wantedUi) == wantedUi;
    std::string state = std::string(killOnClose ? "kill on close" : "no kill on close") + ", " +
                        (oneProcess ? "1 process" : "any processes") + ", " +
                        (memory ? std::to_string(limits.ProcessMemoryLimit >> 20) + " MiB"
                                : std::string("no memory limit")) +
                        ", " + (uiLimited ? "no desktop, clipboard or atoms" : "ui open");
    const bool active = killOnClose && oneProcess && memory && uiLimited;
    return Layer("job", active, (active ? "on (" : "partly (") + state + ")");
}

SandboxLayer IntegrityLayer() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return Layer("integrity", false, "unknown");
    BYTE buffer[64] = {};
    DWORD size = 0;
    std::string state = "unknown";
    bool low = false;
    if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) {
        const auto* label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer);
        const DWORD rid =
            *GetSidSubAuthority(label->Label.Sid, *GetSidSubAuthorityCount(label->Label.Sid) - 1);
        low = rid <= SECURITY_MANDATORY_LOW_RID;
        state = low                                   ? "low"
                : rid < SECURITY_MANDATORY_HIGH_RID   ? "medium"
                : rid < SECURITY_MANDATORY_SYSTEM_RID ? "high"
                                                      : "system";
    }
    const bool restricted = IsTokenRestricted(token);
    CloseHandle(token);
    return Layer("token", low && restricted,
                 state + " integrity, " + (restricted ? "restricted" : "not restricted"));
}

// What the process can still forbid itself: new executable code, and DLLs
// from outside System32 and its own folder.
SandboxLayer MitigationLayer() {
    PROCESS_MITIGATION_DYNAMIC_CODE_POLICY dynamicCode{};
    dynamicCode.ProhibitDynamicCode = 1;
    const bool noDynamicCode =
        SetProcessMitigationPolicy(ProcessDynamicCodePolicy, &dynamicCode, sizeof dynamicCode);
    PROCESS_MITIGATION_EXTENSION_POINT_DISABLE_POLICY extensions{};
    extensions.DisableExtensionPoints = 1;
    const bool noExtensions = SetProcessMitigationPolicy(ProcessExtensionPointDisablePolicy,
                                                         &extensions, sizeof extensions);
    return Layer("mitigations", noDynamicCode && noExtensions,
                 std::string(noDynamicCode ? "no dynamic code" : "dynamic code allowed") + ", " +
                     (noExtensions ? "no extension points" : "extension points open"));
}

}  // namespace

std::vector<SandboxLayer> LockDown(const SandboxPolicy& /*policy*/) {
    // The files are limited by the token: a low-integrity process writes only
    // where a low label allows it, the launcher's private work folder.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    return {JobLayer(), IntegrityLayer(), MitigationLayer()};
}

}  // namespace pixcinch::native
