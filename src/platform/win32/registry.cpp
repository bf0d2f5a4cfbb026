/*
 * Reads and writes text values in the Windows registry, with UTF-16 kept inside and narrow strings
 * at the borders. Both readers open a key for queries, let QueryText fetch the value and convert
 * it with Narrow; they differ in the root key and in what a missing value becomes. WriteSetting
 * creates the key when needed and turns a failed call into a message. FindSystemInfoProgram builds
 * on the machine-wide reader and tries two places in turn.
 */
#include "platform/win32/registry.h"

#include "core/platform/native_files.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace pixcinch::win32 {
namespace {

// Closes a key on every path out of a function.
class Key {
public:
    Key() = default;
    ~Key() {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// A text value of an open key. Asking for REG_SZ alone also takes a
// REG_EXPAND_SZ value, expanded.
std::optional<std::wstring> QueryText(HKEY key, const std::wstring& name) {
    const DWORD flags = RRF_RT_REG_SZ;
    // The size is asked for first and the text read second, and another program may change the
    // value in between. A value that outgrows the buffer is measured again, up to four times, then
    // treated as missing.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = 0;
        if (RegGetValueW(key, nullptr, name.c_str(), flags, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS)
            return std::nullopt;
        // One character more than reported, so the buffer is never empty. For "abc" reported as 8
        // bytes it holds 5 characters; the read returns 8 bytes, the resize leaves 4 characters,
        // and dropping the NUL leaves 3.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = DWORD(text.size() * sizeof(wchar_t));
        const LSTATUS read =
            RegGetValueW(key, nullptr, name.c_str(), flags, nullptr, text.data(), &bytes);
        if (read == ERROR_MORE_DATA)
            continue;  // the value grew in between
        if (read != ERROR_SUCCESS)
            return std::nullopt;
        // The count includes the terminating NUL the call guarantees.
        text.resize(bytes / sizeof(wchar_t));
        if (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }
    return std::nullopt;
}

}  // namespace

std::string SettingsKeyPath(const std::string& application) {
    return "Software\\VB and VBA Program Settings\\" + application;
}

std::string RegistrySettingsStore::ReadSetting(const std::string& application,
                                               const std::string& section, const std::string& key,
                                               const std::string& defaultText) const {
    Key opened;
    const std::wstring path = Widen(SettingsKeyPath(application) + "\\" + section);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, opened.out()) !=
        ERROR_SUCCESS)
        return defaultText;
    const std::optional<std::wstring> text = QueryText(opened.get(), Widen(key));
    // The default stands in for a missing key, a missing value or one that is not text. A stored
    // empty text comes back empty.
    return text ? Narrow(*text) : defaultText;
}

Status RegistrySettingsStore::WriteSetting(const std::string& application,
                                           const std::string& section, const std::string& key,
                                           const std::string& text) {
    const std::string path = SettingsKeyPath(application) + "\\" + section;
    Key created;
    // Opens the key if it exists, else creates it with any missing parents. The status is carried
    // on, so a failure here or in the write below ends in the same message.
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, Widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, created.out(), nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring wide = Widen(text);
        // The size is in bytes and counts the terminating NUL: "abc" is stored as 8 bytes.
        // QueryText takes the NUL off again when reading.
        status = RegSetValueExW(created.get(), Widen(key).c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(wide.c_str()),
                                DWORD((wide.size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS)
        return Status::Failure("The setting \"" + key + "\" could not be saved in \"" + path +
                               "\": " + SystemMessage(DWORD(status)));
    return Status::Ok();
}

std::optional<std::string> ReadMachineText(const std::string& keyPath,
                                           const std::string& valueName) {
    Key opened;
    // Query access only: asking for more is refused to ordinary accounts.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(keyPath).c_str(), 0, KEY_QUERY_VALUE,
                      opened.out()) != ERROR_SUCCESS)
        return std::nullopt;
    const std::optional<std::wstring> text = QueryText(opened.get(), Widen(valueName));
    // Nothing and an empty text stay distinct here, so callers that need a usable path test for
    // empty themselves.
    if (!text)
        return std::nullopt;
    return Narrow(*text);
}

Result<std::string> RegistrySystemInfoTool::FindSystemInfoProgram() const {
    // A full path is returned as it stands, without looking for the file. A missing or empty one
    // leads on to the folder.
    if (const auto path = ReadMachineText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH");
        path && !path->empty())
        return *path;
    if (const auto folder =
            ReadMachineText("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO")) {
        // The folder value carries no program name, so a path is built and must name an existing
        // file: "C:\Tools" gives "C:\Tools\MSINFO32.EXE".
        const std::string program = *folder + "\\MSINFO32.EXE";
        if (native::KindAt(program) == native::PathKind::File)
            return program;
    }
    return Status::Failure("System Information Is Unavailable At This Time");
}

}  // namespace pixcinch::win32
