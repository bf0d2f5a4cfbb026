#include "platform/win32/win32_environment.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/win32/wide_text.h"

namespace pixcinch::win32 {
namespace {

// Lets a unique_ptr own memory that the security functions hand out and expect back through
// LocalFree.
struct LocalFreer {
    void operator()(void* p) const { LocalFree(p); }
};

// Closes a handle on every path out of a function.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Both values count as no handle: CreateFileW reports failure with INVALID_HANDLE_VALUE, other
    // calls with null.
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// The security identifier of the user this process runs as.
Result<std::vector<BYTE>> CurrentUserSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return Status::Failure(LastErrorMessage());
    const Handle token(raw);
    DWORD bytes = 0;
    // This call is expected to fail; it is made only to learn how many bytes the second one needs.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &bytes);
    std::vector<BYTE> buffer(bytes);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), bytes, &bytes))
        return Status::Failure(LastErrorMessage());
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* start = static_cast<const BYTE*>(sid);
    // The identifier lies inside `buffer`, which ends with this function, so its bytes are copied
    // out.
    return std::vector<BYTE>(start, start + GetLengthSid(sid));
}

std::wstring SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const std::unique_ptr<wchar_t, LocalFreer> owned(text);
    // The returned wstring is a copy, made before `owned` frees the system's text.
    return text;
}

// Full control for the user alone, inherited by everything inside, and no
// entries inherited from the parent folder.
std::unique_ptr<void, LocalFreer> PrivateDescriptor(const std::wstring& sid) {
    // "O:" names the owner and "D:" starts the access list. "P" shuts out inherited entries,
    // "OICI" hands the entry on to files and folders inside, and "FA" is full file access.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;OICI;FA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return nullptr;
    return std::unique_ptr<void, LocalFreer>(descriptor);
}

// True when every entry of the list grants access to `user` only.
bool OnlyUserAllowed(const ACL* dacl, PSID user) {
    if (dacl == nullptr)
        return false;  // no list at all: everyone may do everything
    // A list without entries passes, because it grants nothing to anyone.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &entry))
            return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // A deny entry can only take access away, so it cannot open the folder to others.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        // Other entry types may be laid out differently, so SidStart could not be relied on below;
        // the list is judged open instead.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The identifier is stored inline at the end of the entry. SidStart is only its first
        // part, so its address serves as the PSID.
        if (!EqualSid(const_cast<DWORD*>(&allowed->SidStart), user))
            return false;
    }
    return true;
}

Status Refuse(const std::string& path, const std::string& why) {
    return Status::Failure("The work folder \"" + path + "\" " + why);
}

}  // namespace

std::string Win32Environment::EnvironmentValue(const std::string& name) const {
    const std::wstring wide = Widen(name);
    std::wstring value(64, L'\0');
    // Asks again until the value fits, since another thread may lengthen the variable between two
    // calls.
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(wide.c_str(), value.data(), DWORD(value.size()));
        // Zero comes back for an unset variable, an empty one and a failure; all give an empty
        // text.
        if (length == 0)
            return {};
        // On success the count leaves out the NUL. A value of 63 characters fits the first buffer
        // and returns 63; one of 64 returns 65, and the next round has room for it.
        if (length < value.size()) {
            value.resize(length);
            return Narrow(value);
        }
        value.resize(length);  // the count includes the NUL when too small
    }
}

// Writes the minor number behind the decimal point by dividing it by ten until it is below one: 6
// and 1 give 6.1, while 5 and 12 take two divisions and give 5.12.
float VersionNumber(unsigned long major, unsigned long minor) {
    float fraction = float(minor);
    while (fraction >= 1.0f)
        fraction /= 10.0f;
    return float(major) + fraction;
}

float Win32Environment::OsVersionNumber() const {
    // GetVersionExW answers 6.2 to every program without a compatibility
    // manifest; the kernel's own call tells the truth.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    // ntdll is loaded in every Windows process, and this call adds no reference, so there is
    // nothing to free.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion =
        ntdll == nullptr ? nullptr
                         : reinterpret_cast<RtlGetVersionFunction>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    // The size tells the system which form of the structure it is given and must be set before the
    // call.
    info.dwOSVersionInfoSize = sizeof info;
    if (rtlGetVersion != nullptr && rtlGetVersion(&info) == 0)
        return VersionNumber(info.dwMajorVersion, info.dwMinorVersion);
    return 6.0f;  // every system this program runs on is 6 or later
}

Result<std::string> Win32Environment::PrivateWorkDirectory(const std::string& tmpValue) {
    // Once a folder is held, later calls return it whatever `tmpValue` they bring.
    if (m_copyFolder)
        return m_copyFolder->path();
    const Result<std::string> privateDir = MakePrivateDirectory(tmpValue);
    if (!privateDir)
        return privateDir;
    // Every running copy has a folder of its own, so two copies never take
    // each other's picture.
    Result<HeldFolder> claimed = ClaimCopyFolder(*privateDir);
    if (!claimed)
        return claimed.status();
    // The move leaves `claimed` with a null lock, so its destructor does not close the handle now
    // held here.
    m_copyFolder.emplace(std::move(claimed.value()));
    return m_copyFolder->path();
}

// Closing the handle also deletes the lock file, which was opened with FILE_FLAG_DELETE_ON_CLOSE.
// The folder and the files in it stay until a later ClaimCopyFolder sweeps them away.
HeldFolder::~HeldFolder() {
    if (m_lock != nullptr)
        CloseHandle(m_lock);
}

Win32Environment::~Win32Environment() {
    // A copy that ends normally takes its folder along; one killed leaves it
    // to the next copy that starts.
    if (m_copyFolder)
        m_copyFolder->Remove();
}

namespace {

constexpr wchar_t kLockName[] = L"lock";
// Deeper than the program's own folders ever are: what lies below is left.
constexpr int kDepth = 8;

// Removes everything in `folder` but the entry `keep`, without following
// links or junctions: a link goes, not what it points to.
void RemoveContents(const std::wstring& folder, const wchar_t* keep, int depth) {
    std::vector<std::pair<std::wstring, DWORD>> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && name != keep)
            entries.emplace_back(folder + L"\\" + name, found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const auto& [path, attributes] : entries) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            DeleteFileW(path.c_str());
            continue;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            if (depth <= 0)
                continue;
            RemoveContents(path, L"", depth - 1);
        }
        RemoveDirectoryW(path.c_str());
    }
}

// Removes a copy's folder, with all it holds, when no running copy holds its
// lock. A folder changed within the last minute may not have its lock yet:
// it is left to the copy that is making it.
void RemoveIfAbandoned(const std::wstring& folder, const FILETIME& changed) {
    const std::wstring lock = folder + L"\\" + kLockName;
    if (!DeleteFileW(lock.c_str())) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return;  // held: that copy is still running
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        const auto ticks = [](const FILETIME& t) {
            return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        if (ticks(now) - ticks(changed) < 60ull * 10'000'000ull)
            return;
    }
    RemoveContents(folder, L"", kDepth);
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

void HeldFolder::Remove() {
    if (m_lock == nullptr)
        return;
    const std::wstring folder = Widen(m_path);
    RemoveContents(folder, kLockName, kDepth);
    CloseHandle(std::exchange(m_lock, nullptr));  // which deletes the lock file
    RemoveDirectoryW(folder.c_str());
}

Result<HeldFolder> ClaimCopyFolder(const std::string& privateDir) {
    const std::wstring base = Widen(privateDir);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((base + L"\\copy-*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                RemoveIfAbandoned(base + L"\\" + found.cFileName, found.ftLastWriteTime);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = base + L"\\copy-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(random() % 1'000'000);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return Status::Failure("Cannot create a work folder in \"" + privateDir +
                                   "\": " + LastErrorMessage());
        }
        // Shared with nobody and deleted when the last handle closes, also
        // when the process is killed: a lock that cannot outlive its copy.
        const HANDLE lock = CreateFileW((folder + L"\\" + kLockName).c_str(),
                                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (lock == INVALID_HANDLE_VALUE) {
            const std::string why = LastErrorMessage();
            RemoveDirectoryW(folder.c_str());
            return Status::Failure("Cannot lock a work folder in \"" + privateDir + "\": " + why);
        }
        return HeldFolder(Narrow(folder), lock);
    }
    return Status::Failure("Cannot create a work folder in \"" + privateDir + "\"");
}

Result<std::string> MakePrivateDirectory(const std::string& tmpValue) {
    Result<std::vector<BYTE>> userSid = CurrentUserSid();
    if (!userSid)
        return Refuse("", "cannot be made: the user is unknown: " + userSid.reason());
    const PSID user = const_cast<BYTE*>(userSid->data());
    const std::wstring sid = SidText(user);

    std::wstring base = Widen(tmpValue);
    if (base.empty()) {
        wchar_t folder[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        // When the buffer is too small the call returns the size it needs, so a length above
        // MAX_PATH means that `folder` holds no usable path.
        if (length == 0 || length > MAX_PATH)
            return Status::Failure("There is no folder for temporary files");
        base.assign(folder, length);
    }
    // Trailing separators go, so that exactly one backslash joins the parts: "C:\" becomes "C:"
    // and then "C:\pixcinch-" with the identifier.
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/'))
        base.pop_back();
    const std::wstring path = base + L"\\pixcinch-" + sid;
    const std::string shown = Narrow(path);

    const auto descriptor = PrivateDescriptor(sid);
    if (!descriptor)
        return Refuse(shown, "cannot be made: " + LastErrorMessage());
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    // The descriptor applies only to a folder made by this call. One that already exists keeps its
    // own permissions and has to pass the checks below.
    if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Refuse(shown, "cannot be made: " + LastErrorMessage());

    // The name is predictable, so someone else may have made it first: trust
    // it only when it is a real folder of ours that nobody else can enter.
    const Handle folder(
        CreateFileW(path.c_str(), READ_CONTROL | WRITE_DAC,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.valid())
        return Refuse(shown, "cannot be used: " + LastErrorMessage());
    // The checks and the repair below all use this one handle, so they concern the same object
    // even if the name is given to another meanwhile. A link was opened as itself, so its own
    // attributes appear here.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.get(), &info))
        return Refuse(shown, "cannot be used: " + LastErrorMessage());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Refuse(shown, "is not a folder");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Refuse(shown, "is a link to another place");

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR found = nullptr;
    const DWORD read = GetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &dacl, nullptr, &found);
    // This function returns its error code directly, so the text is made from `read` and not from
    // the last error.
    if (read != ERROR_SUCCESS)
        return Refuse(shown, "cannot be checked: " + SystemMessage(read));
    // `owner` and `dacl` point into this block, which therefore has to live until both are
    // checked.
    const std::unique_ptr<void, LocalFreer> foundOwned(found);
    // The owner comes before the list, because an owner can change the permissions again at will;
    // closing another user's folder would not last.
    if (owner == nullptr || !EqualSid(owner, user))
        return Refuse(shown, "belongs to another user");
    if (!OnlyUserAllowed(dacl, user)) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL privateDacl = nullptr;
        GetSecurityDescriptorDacl(descriptor.get(), &present, &privateDacl, &defaulted);
        // The protected flag drops entries inherited from the parent folder. Without it they would
        // stay in force beside the private list.
        const DWORD closed =
            SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, privateDacl, nullptr);
        if (closed != ERROR_SUCCESS)
            return Refuse(shown, "is open to other users");
    }
    return shown;
}

std::string AppPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut off and the buffer's full size returned, so only a
        // smaller length is complete. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    // A drive root keeps its backslash: "C:\".
    const bool root = slash == 2 && path[1] == L':';
    // "C:\Tools\app.exe" gives "C:\Tools", while "C:\app.exe" has its last backslash at index 2
    // and gives "C:\".
    return Narrow(path.substr(0, root ? slash + 1 : slash));
}

}  // namespace pixcinch::win32
