// The editor's token and job on Windows, and the label of its work folder.

#include "platform/win32/win32_sandboxed_process.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_process.h"

namespace pixcinch::win32 {
namespace {

// Starts the editor as a child process that is confined before its first instruction runs, and
// labels the folder it may write in. StartSandboxed takes a token from LowToken and a job from
// LimitingJob, creates the process suspended with that token, puts it in the job and only then
// resumes it. The caller receives both process and job and must keep the job open for as long as
// the editor should live. AllowLowIntegrityWrites is a separate step, needed before the start
// because a low-integrity process cannot write to a folder of ordinary integrity.
struct SidRelease {
    void operator()(PSID sid) const { LocalFree(sid); }
};
using OwnedSid = std::unique_ptr<void, SidRelease>;

// Yields an empty owner when the text does not convert, since the pointer then stays null.
OwnedSid Sid(const wchar_t* text) {
    PSID sid = nullptr;
    ConvertStringSidToSidW(text, &sid);
    return OwnedSid(sid);
}

// Reads the thread's last error, so call it straight after the failing call, before any cleanup
// can overwrite that error.
Status Failed(const std::string& what) {
    return Status::Failure("the image editor could not be locked down (" + what +
                           "): " + LastErrorMessage());
}

// The window's own token without privileges, Administrators only to deny,
// lowered to low integrity.
Result<OwnedHandle> LowToken() {
    HANDLE own = nullptr;
    // The restricted token's handle gets the same rights as this one: TOKEN_ADJUST_DEFAULT is
    // needed to lower its integrity, TOKEN_ASSIGN_PRIMARY to start a process with it.
    if (!OpenProcessToken(
            GetCurrentProcess(),
            TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &own))
        return Failed("its token");
    const OwnedHandle ownToken(own);
    OwnedSid administrators = Sid(L"S-1-5-32-544");
    SID_AND_ATTRIBUTES denied{administrators.get(), 0};
    // Every access is checked a second time against these alone.
    OwnedSid everyone = Sid(L"S-1-1-0"), users = Sid(L"S-1-5-32-545"),
             restricted = Sid(L"S-1-5-12");
    BYTE userBuffer[256] = {};
    DWORD size = 0;
    if (!GetTokenInformation(own, TokenUser, userBuffer, sizeof userBuffer, &size))
        return Failed("its user");
    // The SID pointer leads into userBuffer, so the buffer must live until CreateRestrictedToken
    // has returned.
    const auto* user = reinterpret_cast<TOKEN_USER*>(userBuffer);
    // With the user's own SID listed, files granted to that user alone still pass the second
    // check.
    SID_AND_ATTRIBUTES restricting[] = {
        {user->User.Sid, 0}, {everyone.get(), 0}, {users.get(), 0}, {restricted.get(), 0}};
    HANDLE limited = nullptr;
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, administrators ? 1 : 0, &denied, 0,
                               nullptr, DWORD(std::size(restricting)), restricting, &limited))
        return Failed("a restricted token");
    // Owned before the integrity is set, so a failure there closes the token too.
    OwnedHandle token(limited);
    OwnedSid low = Sid(L"S-1-16-4096");
    TOKEN_MANDATORY_LABEL label{{low.get(), SE_GROUP_INTEGRITY}};
    if (!SetTokenInformation(limited, TokenIntegrityLevel, &label,
                             DWORD(sizeof label + GetLengthSid(low.get()))))
        return Failed("low integrity");
    return token;
}

Result<OwnedHandle> LimitingJob() {
    OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job)
        return Failed("a job");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // JobLayer in the editor reads the first three limits back and reports "partly" if one is
    // dropped. Dying on an unhandled exception avoids an error dialog and leaves the exception
    // code as exit code, such as 0xC0000005, which ReadAnswers takes for a crash.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    // The editor itself fills the one place, so it cannot start a child process.
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    limits.ProcessMemoryLimit = kEditorMemoryBytes;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits))
        return Failed("the job's limits");
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                             JOB_OBJECT_UILIMIT_WRITECLIPBOARD | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                             JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                             JOB_OBJECT_UILIMIT_DISPLAYSETTINGS | JOB_OBJECT_UILIMIT_EXITWINDOWS;
    if (!SetInformationJobObject(job.get(), JobObjectBasicUIRestrictions, &ui, sizeof ui))
        return Failed("the job's UI restrictions");
    return job;
}

// SystemRoot only, which the system's own DLLs look for; nothing of the session.
std::wstring MinimalEnvironment() {
    wchar_t root[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    // If the variable cannot be read, root stays empty and the block holds just "SystemRoot=".
    std::wstring block = L"SystemRoot=" + std::wstring(root);
    block.push_back(L'\0');
    // One null ends the string, the second ends the whole block.
    block.push_back(L'\0');
    return block;
}

}  // namespace

Result<SandboxedProcess> StartSandboxed(const std::string& program,
                                        const std::vector<std::string>& arguments, HANDLE input,
                                        HANDLE output, HANDLE error) {
    Result<OwnedHandle> token = LowToken();
    if (!token)
        return token.status();
    Result<OwnedHandle> job = LimitingJob();
    if (!job)
        return job.status();

    // Only the three standard handles are handed down.
    HANDLE inherited[] = {input, output, error};
    SIZE_T listSize = 0;
    // This call is expected to fail; it only reports the size the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<BYTE> listMemory(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    // The list keeps a pointer to the inherited array, not a copy, so both must outlive process
    // creation.
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr))
        return Failed("its handles");
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = list;

    // A named, writable string, because process creation may modify the command line in place.
    std::wstring commandLine = CommandLine(program, arguments);
    std::wstring environment = MinimalEnvironment();
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so it never runs a step outside it.
    const BOOL made = CreateProcessAsUserW(
        token->get(), Widen(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
            EXTENDED_STARTUPINFO_PRESENT,
        environment.data(), nullptr, &startup.StartupInfo, &started);
    DeleteProcThreadAttributeList(list);
    if (!made)
        return Status::Failure("The image editor \"" + program +
                               "\" could not be started: " + LastErrorMessage());
    OwnedHandle process(started.hProcess), thread(started.hThread);
    if (!AssignProcessToJobObject(job->get(), started.hProcess)) {
        // The message is built first, since TerminateProcess could change the last error. Without
        // the termination a suspended process would stay behind.
        const Status failed = Failed("its job");
        TerminateProcess(started.hProcess, 1);
        return failed;
    }
    ResumeThread(started.hThread);
    return SandboxedProcess{std::move(process), job.Take()};
}

Status AllowLowIntegrityWrites(const std::string& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A low label, inherited by files and folders, refusing writes from below.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"S:(ML;OICI;NW;;;LW)", SDDL_REVISION_1, &descriptor, nullptr))
        return Failed("the work folder's label");
    PACL sacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted);
    std::wstring path = Widen(folder);
    const DWORD set = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, LABEL_SECURITY_INFORMATION,
                                            nullptr, nullptr, nullptr, sacl);
    // The sacl points into the descriptor, so this must wait until the label is set.
    LocalFree(descriptor);
    if (set != ERROR_SUCCESS) {
        // SetNamedSecurityInfoW returns its error instead of setting the last error, from which
        // Failed takes its text.
        SetLastError(set);
        return Failed("the work folder's label");
    }
    return Status::Ok();
}

}  // namespace pixcinch::win32
