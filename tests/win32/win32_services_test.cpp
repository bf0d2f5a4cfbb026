// The Windows services against the real Windows API (under Wine in the build).

// clang-format off
#include "platform/win32/windows_api.h"
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>

#include "core/automation/key_script.h"
#include "core/automation/keynotation.h"
#include "core/editor_protocol/editor_picture_viewer.h"
#include "core/jpeg/jpeg_codec.h"
#include "fakes/fake_background.h"
#include "native/temp_folder.h"
#include "platform/win32/registry.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_process.h"

namespace pixcinch::win32 {
namespace {

using pixcinch::testing::PathOf;
using pixcinch::testing::ReadBytes;
using pixcinch::testing::TempFolder;
using pixcinch::testing::Utf8;
using pixcinch::testing::WriteBytes;

// The accents, CJK letters, space and parentheses make any step fail that goes through an ANSI
// code page or takes a path apart at spaces. The text is UTF-8 here, and Widen turns it into
// UTF-16 before a direct Windows call.
const char* const kUnicodeName = "Ünïcødé 写真 (1).jpg";

// The machine-wide keys these tests write are only ever Wine's own.
bool UnderWine() {
    // ntdll.dll is mapped into every Windows process, so its handle is there without loading
    // anything. Only Wine's copy exports wine_get_version.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Gives INVALID_FILE_ATTRIBUTES when nothing has that name, which the tests below compare with to
// see that a file or folder is gone.
DWORD Attributes(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str());
}

// The names in a folder, to see that nothing was left behind.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(Utf8(entry.path().filename()));
    // A directory_iterator promises no order, so the names are sorted to compare with a fixed
    // list. The order is by bytes: "fresh.jpg" comes before kUnicodeName, whose first UTF-8 byte
    // is above every ASCII letter.
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- settings

class RegistrySettings : public ::testing::Test {
protected:
    // Never the user's own settings.
    const std::string app = "Pixcinch Test " + std::to_string(GetCurrentProcessId());
    // Runs after a failed ASSERT as well, so the test key goes whatever happened. The process id
    // in the name keeps two runs at the same time from deleting each other's key.
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, Widen(SettingsKeyPath(app)).c_str());
    }
    RegistrySettingsStore store;
};

TEST_F(RegistrySettings, KeepsTextExactlyAsTyped) {
    // Each text would change in a store that parsed numbers, trimmed spaces, took an empty text
    // for a missing one, or read into a short fixed buffer.
    const std::string texts[] = {
        "0640", "abc", "", " 6 40 ", "12.5", "&H280", "Ünïcødé 写真", std::string(3000, '7'),
    };
    for (const std::string& text : texts) {
        // Cuts the 3000 sevens down to 20 bytes in a failure message. The Unicode text is 18 bytes
        // long, so it is not cut inside a character.
        SCOPED_TRACE(text.substr(0, 20));
        // Every round overwrites the same value, so the empty text after "abc" also shows that
        // nothing of the longer one stays. The default "640" is not among the texts, so reading it
        // back would give away a lost write.
        ASSERT_TRUE(store.WriteSetting(app, "Width", "Green", text));
        EXPECT_EQ(store.ReadSetting(app, "Width", "Green", "640"), text);
    }
}

TEST_F(RegistrySettings, GivesTheDefaultForWhatWasNeverWritten) {
    ASSERT_TRUE(store.WriteSetting(app, "Width", "Green", "700"));
    // The three misses lie at different depths: a value missing from a section that exists, a
    // section missing from an application that exists, and an application with no key at all.
    EXPECT_EQ(store.ReadSetting(app, "Width", "Red", "800"), "800");
    EXPECT_EQ(store.ReadSetting(app, "Height", "Green", "480"), "480");
    EXPECT_EQ(store.ReadSetting(app + " other", "Width", "Green", "640"), "640");
}

// Settings an earlier install wrote are text values in the classic place.
TEST_F(RegistrySettings, SharesItsPlaceWithEarlierInstalls) {
    // A setting's section is a subkey of the application's key and its name is a value in there,
    // so FileSize and Green become the value Green under ...\FileSize.
    const std::wstring section = Widen(SettingsKeyPath(app) + "\\FileSize");
    const std::wstring earlier = L"39000";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, section.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the closing zero: "39000" is 5 characters, so (5 + 1) * 2
    // = 12 bytes.
    RegSetValueExW(key, L"Green", 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier.c_str()),
                   DWORD((earlier.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    EXPECT_EQ(store.ReadSetting(app, "FileSize", "Green", "40000"), "39000");

    // Now the other way round: the store writes and the plain registry call reads, so both
    // directions are held to the same place and format.
    ASSERT_TRUE(store.WriteSetting(app, "FileSize", "Red", "99000"));
    wchar_t value[16] = {};
    DWORD bytes = sizeof value;
    DWORD type = 0;
    // RRF_RT_ANY lets a value of any type through, so a wrong type shows up in the check of type
    // below and not as a failed read.
    ASSERT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, section.c_str(), L"Red", RRF_RT_ANY, &type, value, &bytes),
        ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::wstring(value), L"99000");
}

// ---------------------------------------------------------- system information

class SystemInformation : public ::testing::Test {
protected:
    static constexpr const wchar_t* kPlace1 = L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
    static constexpr const wchar_t* kPlace2 = L"SOFTWARE\\Microsoft\\Shared Tools Location";

    void SetUp() override {
        // The check comes before Clear, so on real Windows nothing in the machine-wide registry is
        // touched.
        if (!UnderWine())
            GTEST_SKIP() << "writes machine-wide registry keys: only under Wine";
        // Also clears before the test, because a run that was killed never reached TearDown, and a
        // value left over would decide which place is found.
        Clear();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped the test, so the check for Wine has to
        // be repeated here.
        if (UnderWine())
            Clear();
    }
    // The first place is a key that goes as a whole. From the second only the one value is
    // removed, since that key may hold other values. The results are not looked at, because having
    // nothing to delete is the usual case.
    static void Clear() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kPlace1);
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kPlace2, L"MSINFO");
    }
    // Creates the key if it is not there, as after Clear. The type is a parameter so that a test
    // can store REG_EXPAND_SZ as well as REG_SZ. ASSERT_EQ returns from the function on failure,
    // which is why this must return void.
    static void Put(const wchar_t* key, const wchar_t* name, DWORD type, const std::wstring& text) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, type, text.c_str(),
                                  DWORD((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    TempFolder temp;
};

TEST_F(SystemInformation, IsUnavailableWithoutEitherPlace) {
    const Result<std::string> found = RegistrySystemInfoTool().FindSystemInfoProgram();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.reason(), "System Information Is Unavailable At This Time");
}

TEST_F(SystemInformation, TakesTheToolsPathFromTheFirstPlace) {
    // Both places are filled with something usable, so the result shows which one wins. The test
    // never creates this file: a path from the first place is handed on without looking for it on
    // disk.
    Put(kPlace1, L"PATH", REG_SZ, L"C:\\Tools\\Ünï\\msinfo32.exe");
    Put(kPlace2, L"MSINFO", REG_SZ, Widen(Utf8(temp.path())));
    WriteBytes(temp / "MSINFO32.EXE", "MZ");
    const Result<std::string> found = RegistrySystemInfoTool().FindSystemInfoProgram();
    ASSERT_TRUE(found) << found.reason();
    EXPECT_EQ(*found, "C:\\Tools\\Ünï\\msinfo32.exe");
}

TEST_F(SystemInformation, TakesTheFolderFromTheSecondPlaceWhenTheToolIsThere) {
    // The second place names a folder, not a program. MSINFO32.EXE is added to it, and the answer
    // counts only if that file exists, so the same question fails here and succeeds once the file
    // is written.
    Put(kPlace2, L"MSINFO", REG_SZ, Widen(Utf8(temp.path())));
    EXPECT_FALSE(RegistrySystemInfoTool().FindSystemInfoProgram());

    WriteBytes(temp / "MSINFO32.EXE", "MZ");
    const Result<std::string> found = RegistrySystemInfoTool().FindSystemInfoProgram();
    ASSERT_TRUE(found) << found.reason();
    EXPECT_EQ(*found, Utf8(temp.path()) + "\\MSINFO32.EXE");
}

TEST_F(SystemInformation, ReadsTextValuesOnly) {
    // The variable gives the expansion a known result: %PIXCINCH_TOOLS%\msinfo32.exe has to be
    // read as C:\Tools\msinfo32.exe.
    SetEnvironmentVariableW(L"PIXCINCH_TOOLS", L"C:\\Tools");
    Put(kPlace1, L"PATH", REG_EXPAND_SZ, L"%PIXCINCH_TOOLS%\\msinfo32.exe");
    EXPECT_EQ(ReadMachineText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"),
              "C:\\Tools\\msinfo32.exe");
    const DWORD number = 7;
    // Replaces the text under the same name with a number. The value exists but is not text, and
    // must read the same as a missing one: nullopt, not "7" and not its raw bytes.
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kPlace1, L"PATH", REG_DWORD, &number, sizeof number);
    EXPECT_EQ(ReadMachineText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"), std::nullopt);
    EXPECT_EQ(ReadMachineText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "Missing"),
              std::nullopt);
}

// ---------------------------------------------------------------- environment

TEST(Environment, ReadsVariablesAsUnicode) {
    const Win32Environment environment;
    SetEnvironmentVariableW(L"PIXCINCH_TMP", Widen("C:\\Temp\\Ünïcødé~1\\写真").c_str());
    EXPECT_EQ(environment.EnvironmentValue("PIXCINCH_TMP"), "C:\\Temp\\Ünïcødé~1\\写真");
    // 1000 characters are far more than MAX_PATH (260), so reading through a path-sized buffer
    // would fail here or cut the value.
    SetEnvironmentVariableW(L"PIXCINCH_TMP", std::wstring(1000, L'x').c_str());
    EXPECT_EQ(environment.EnvironmentValue("PIXCINCH_TMP"), std::string(1000, 'x'));
    // A null value deletes the variable. An unset variable reads as an empty string and is not
    // reported as an error.
    SetEnvironmentVariableW(L"PIXCINCH_TMP", nullptr);
    EXPECT_EQ(environment.EnvironmentValue("PIXCINCH_TMP"), "");
}

TEST(Environment, NumbersVersionsWithTheMajorBeforeThePoint) {
    // The minor number becomes the first decimal: 5 and 1 give 5.1, 10 and 0 give 10.0. Values
    // such as 5.1 have no exact binary form, so the comparison allows for rounding.
    EXPECT_FLOAT_EQ(VersionNumber(5, 1), 5.1f);
    EXPECT_FLOAT_EQ(VersionNumber(6, 0), 6.0f);
    EXPECT_FLOAT_EQ(VersionNumber(6, 3), 6.3f);
    EXPECT_FLOAT_EQ(VersionNumber(10, 0), 10.0f);
}

// The kernel's own page, shared with every process, holds the version that no
// compatibility setting changes; GetVersionExW tells a program without a
// manifest 6.2, whatever the system is.
TEST(Environment, ReportsTheRealSystemVersion) {
    // Read straight from the fixed address, so the expected value does not come through any
    // version function that could give the same altered answer as the code under test.
    const auto* shared = reinterpret_cast<const volatile BYTE*>(0x7FFE0000);
    const ULONG major = *reinterpret_cast<const volatile ULONG*>(shared + 0x26C);
    const ULONG minor = *reinterpret_cast<const volatile ULONG*>(shared + 0x270);
    EXPECT_FLOAT_EQ(Win32Environment().OsVersionNumber(), VersionNumber(major, minor));
    // A lower bound of its own, because the comparison above would also hold if both sides came
    // out as zero.
    EXPECT_GE(Win32Environment().OsVersionNumber(), 6.0f);
}

TEST(Environment, AppPathIsTheProgramsFolder) {
    const std::string folder = AppPath();
    ASSERT_FALSE(folder.empty());
    // Callers such as EditorProgram add "\\" and a name themselves, so a trailing separator would
    // be doubled.
    EXPECT_NE(folder.back(), '\\');
    // Looks for the running test program itself in that folder, so this name has to change along
    // with the name of the built executable.
    EXPECT_NE(Attributes(folder + "\\win32_services_test.exe"), INVALID_FILE_ATTRIBUTES);
}

// ----------------------------------------------------------- private work folder

// The folder's owner and access list in the system's own notation, for messages.
std::string SecurityText(const std::string& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The system allocates the descriptor, and the caller has to release it with LocalFree.
    if (GetNamedSecurityInfoW(Widen(folder).c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "<unreadable>";
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
        nullptr);
    // Copied before LocalFree, since text points to memory that goes with that call.
    const std::string result = text ? Narrow(text) : "<none>";
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

// True when every entry of the folder's access list is for the current user.
bool OnlyCurrentUser(const std::string& folder) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // dacl points into the descriptor and has no memory of its own, so the descriptor may be freed
    // only after the loop over the entries.
    if (GetNamedSecurityInfoW(Widen(folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // Receives a TOKEN_USER followed by the SID its pointer refers to. A SID takes at most 68
    // bytes, so 256 are enough. user below points into this buffer, which therefore has to outlive
    // the loop.
    BYTE buffer[256];
    DWORD bytes = 0;
    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &bytes);
    CloseHandle(token);
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    // A null list lets everybody in and an empty one lets nobody in. Neither is a list for the
    // current user, so both give false.
    bool only = dacl != nullptr && dacl->AceCount > 0;
    for (DWORD i = 0; only && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        GetAce(dacl, i, &entry);
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The type is checked first because only the header is common to all kinds of entry. In an
        // allowing entry the SID is stored inline from SidStart on, so the address of that field
        // is the SID itself. A single denying entry or foreign SID ends the loop with false.
        only = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
               EqualSid(const_cast<DWORD*>(&allowed->SidStart), user);
    }
    LocalFree(descriptor);
    return only;
}

// Wine keeps no access lists on the host's folders (it derives one from the
// Unix mode bits), so what the lists say is checked where the system keeps them.
bool KeepsAccessLists(const TempFolder& temp) {
    const std::string probe = temp / "acl probe";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)", SDDL_REVISION_1,
                                                         &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    CreateDirectoryW(Widen(probe).c_str(), &attributes);
    LocalFree(descriptor);
    const bool kept = OnlyCurrentUser(probe);
    RemoveDirectoryW(Widen(probe).c_str());
    return kept;
}

TEST(PrivateWorkFolder, IsMadeForTheUserAloneAndFoundAgain) {
    TempFolder temp;
    const std::string base = temp / "Ünïcødé tmp";
    std::filesystem::create_directory(PathOf(base));
    // Asked once with a trailing separator and once without. Both must give the same path, so the
    // separator may be neither doubled nor left out.
    const Result<std::string> made = MakePrivateDirectory(base + "\\");
    ASSERT_TRUE(made) << made.reason();
    // rfind with position 0 tries only the very start, so this means "begins with". "S-1-" is how
    // the text form of a SID begins, so the folder's name differs from user to user.
    EXPECT_EQ(made->rfind(base + "\\pixcinch-S-1-", 0), 0u) << *made;
    EXPECT_TRUE(Attributes(*made) & FILE_ATTRIBUTE_DIRECTORY);
    if (KeepsAccessLists(temp)) {
        EXPECT_TRUE(OnlyCurrentUser(*made)) << SecurityText(*made);
    }
    // The folder exists by now, and that must count as success with the same path, not as a clash
    // of names.
    const Result<std::string> again = MakePrivateDirectory(base);
    ASSERT_TRUE(again) << again.reason();
    EXPECT_EQ(*again, *made);
}

TEST(PrivateWorkFolder, DefaultsToTheUsersTemporaryFolder) {
    const Result<std::string> made = MakePrivateDirectory("");
    ASSERT_TRUE(made) << made.reason();
    wchar_t folder[MAX_PATH + 1];
    // GetTempPathW fills the buffer and returns its length without the closing zero, before the
    // string is built from both. The path ends with a backslash, so "pixcinch-" follows directly
    // in the check below.
    const std::string temp = Narrow(std::wstring(folder, GetTempPathW(MAX_PATH + 1, folder)));
    EXPECT_EQ(made->rfind(temp + "pixcinch-", 0), 0u) << *made;
}

TEST(PrivateWorkFolder, IsRefusedWhenTheNameIsAFile) {
    TempFolder temp;
    // The first call serves only to learn the name that will be chosen. Its folder is then removed
    // to put a file in the same place.
    const Result<std::string> first = MakePrivateDirectory(Utf8(temp.path()));
    ASSERT_TRUE(first) << first.reason();
    RemoveDirectoryW(Widen(*first).c_str());
    WriteBytes(*first, "planted");
    const Result<std::string> refused = MakePrivateDirectory(Utf8(temp.path()));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.reason().find("is not a folder"), std::string::npos) << refused.reason();
    // The refusal must leave the file as it was and not delete it to make room for the folder.
    EXPECT_EQ(ReadBytes(*first), "planted");
}

TEST(PrivateWorkFolder, ClosesItsOwnFolderThatOthersCouldEnter) {
    TempFolder temp;
    if (!KeepsAccessLists(temp))
        GTEST_SKIP() << "this system keeps no access lists on folders";
    const Result<std::string> first = MakePrivateDirectory(Utf8(temp.path()));
    ASSERT_TRUE(first) << first.reason();
    // Everyone may do everything.
    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
    ASSERT_TRUE(SetFileSecurityW(Widen(*first).c_str(), DACL_SECURITY_INFORMATION, open));
    LocalFree(open);
    // Makes sure that the folder really was opened to others. Without this, the last check could
    // pass although nothing had been closed again.
    ASSERT_FALSE(OnlyCurrentUser(*first)) << SecurityText(*first);

    const Result<std::string> again = MakePrivateDirectory(Utf8(temp.path()));
    ASSERT_TRUE(again) << again.reason();
    EXPECT_TRUE(OnlyCurrentUser(*again)) << SecurityText(*again);
}

// Makes a folder look as if it was last changed an hour ago.
void MadeLongAgo(const std::string& folder) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. The right to write
    // attributes is all that SetFileTime needs.
    const HANDLE handle = CreateFileW(Widen(folder).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // A FILETIME is a 64-bit count of 100 ns steps split into two halves. Joining them lets the
    // subtraction borrow from the high half. An hour is 3600 * 10,000,000 = 36,000,000,000 steps,
    // more than 32 bits hold, hence the ull.
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart -= 3600ull * 10'000'000ull;
    const FILETIME past{ticks.LowPart, ticks.HighPart};
    // The two null pointers leave the creation and access times as they are, so only the time of
    // the last change moves back.
    SetFileTime(handle, nullptr, nullptr, &past);
    CloseHandle(handle);
}

TEST(PrivateWorkFolder, EveryRunningCopyHasItsOwnAndEndedOnesAreCleared) {
    TempFolder temp;
    const std::string base = Utf8(temp.path());
    // Held by pointer so that this copy can end in the middle of the test with reset(), while
    // second goes on running to the end.
    auto first = std::make_unique<Win32Environment>();
    Win32Environment second;
    const Result<std::string> mine = first->PrivateWorkDirectory(base);
    const Result<std::string> theirs = second.PrivateWorkDirectory(base);
    ASSERT_TRUE(mine) << mine.reason();
    ASSERT_TRUE(theirs) << theirs.reason();
    EXPECT_NE(*mine, *theirs);
    EXPECT_EQ(*first->PrivateWorkDirectory(base), *mine) << "asked again, the same folder";
    // The folder both copies share. Each running copy has its own "copy-" folder inside it, and
    // the crashed copy's folder is made up there too.
    const std::string privateDir = mine->substr(0, mine->find_last_of('\\'));
    EXPECT_EQ(theirs->rfind(privateDir + "\\copy-", 0), 0u) << *theirs;

    // A copy that ends normally takes its folder along, whatever it holds.
    std::filesystem::create_directories(PathOf(*mine + "\\several-predict-1"));
    WriteBytes(*mine + "\\several-predict-1\\prediction.jpg", "predicted");
    WriteBytes(*mine + "\\smaller.jpg", "left behind");
    // Ending the environment must remove the folder with everything in it, so a scratch folder
    // with a file inside was added first: removing an empty folder would not be enough.
    first.reset();
    EXPECT_EQ(Attributes(*mine), INVALID_FILE_ATTRIBUTES);

    // A copy killed during Shrink All (the system closes its lock, which goes
    // with it), and one that crashed long ago: their scratch folders, and a
    // whole picture in one, go at the next start.
    std::string killed;
    {
        // The claim lasts only to the end of this block. The path is copied out of it, because
        // held is gone when the folder is filled below.
        Result<HeldFolder> held = ClaimCopyFolder(privateDir);
        ASSERT_TRUE(held) << held.reason();
        killed = held.value().path();
    }
    const std::string crashed = privateDir + "\\copy-crashed";
    // create_directories accepts a folder that already exists, so the same steps serve the claimed
    // folder and the one that never was claimed.
    for (const std::string& dir : {killed, crashed}) {
        std::filesystem::create_directories(PathOf(dir + "\\several-shrink-1\\deeper"));
        std::filesystem::create_directories(PathOf(dir + "\\several-predict-1"));
        WriteBytes(dir + "\\several-shrink-1\\shrunk.jpg", "a whole picture");
        WriteBytes(dir + "\\several-shrink-1\\deeper\\.hidden", "hidden");
        WriteBytes(dir + "\\smaller.jpg", "left behind");
        // Has to be the last step, because creating a file or folder directly inside dir sets its
        // time of change to now again.
        MadeLongAgo(dir);
    }

    Win32Environment third;
    // Asking for the third copy's folder is what clears the ended ones, so their absence is
    // checked only after this call.
    const Result<std::string> fresh = third.PrivateWorkDirectory(base);
    ASSERT_TRUE(fresh) << fresh.reason();
    EXPECT_EQ(Attributes(killed), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Attributes(crashed), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Attributes(*theirs) & FILE_ATTRIBUTE_DIRECTORY) << "a running copy's folder stays";
}

// ----------------------------------------------------------------- file system

TEST(FileSystem, FileExistsOnlyForFiles) {
    TempFolder temp;
    WriteBytes(temp / kUnicodeName, "x");
    const Win32FileSystem files;
    EXPECT_TRUE(files.FileExists(temp / kUnicodeName));
    EXPECT_FALSE(files.FileExists(Utf8(temp.path())));
    EXPECT_FALSE(files.FileExists(temp / "missing.jpg"));
    EXPECT_FALSE(files.FileExists(""));
}

TEST(FileSystem, KindOfTellsWhatAPathNames) {
    TempFolder temp;
    WriteBytes(temp / kUnicodeName, "x");
    const Win32FileSystem files;
    EXPECT_EQ(files.KindOf(temp / kUnicodeName), PathKind::File);
    EXPECT_EQ(files.KindOf(Utf8(temp.path())), PathKind::Folder);
    EXPECT_EQ(files.KindOf(temp / "missing.jpg"), PathKind::Nothing);
    EXPECT_EQ(files.KindOf(""), PathKind::Nothing);
}

TEST(FileSystem, RemovesTheFilesThatMatchAndNothingElse) {
    TempFolder temp;
    for (const char* name : {"smaller.jpg", ".smaller.jpg.123.tmp", "photo.jpg", "notes.txt"})
        WriteBytes(temp / name, "x");
    // A hidden file must be found by the pattern as well, so one of the two files to be removed is
    // hidden.
    SetFileAttributesW(Widen(temp / ".smaller.jpg.123.tmp").c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Begins like "smaller.jpg" but is longer, so it stays only if a pattern without a star must
    // match the whole name.
    std::filesystem::create_directory(temp.path() / "smaller.jpg.d");
    Win32FileSystem files;
    ASSERT_TRUE(files.RemoveFilesMatching(Utf8(temp.path()), {"smaller.jpg", ".smaller.jpg.*"}));
    EXPECT_EQ(Entries(temp.path()),
              (std::vector<std::string>{"notes.txt", "photo.jpg", "smaller.jpg.d"}));
}

TEST(FileSystem, FileSizeCountsBytes) {
    TempFolder temp;
    // 70001 does not fit in 16 bits, and since the file is all line feeds, counting each one as a
    // CR LF pair would give 140002.
    WriteBytes(temp / kUnicodeName, std::string(70001, '\n'));
    const Win32FileSystem files;
    const Result<std::int64_t> size = files.FileSize(temp / kUnicodeName);
    ASSERT_TRUE(size) << size.reason();
    EXPECT_EQ(*size, 70001);
    EXPECT_FALSE(files.FileSize(temp / "missing.jpg"));
    EXPECT_FALSE(files.FileSize(Utf8(temp.path())));
}

TEST(FileSystem, DeleteLeavesReadOnlyFilesAndFoldersAlone) {
    TempFolder temp;
    const std::string plain = temp / kUnicodeName;
    const std::string readOnly = temp / "read-only.jpg";
    WriteBytes(plain, "x");
    WriteBytes(readOnly, "keep me");
    SetFileAttributesW(Widen(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    Win32FileSystem files;

    EXPECT_TRUE(files.DeleteFile(plain));
    EXPECT_EQ(Attributes(plain), INVALID_FILE_ATTRIBUTES);

    const Status refused = files.DeleteFile(readOnly);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.reason().find("read-only"), std::string::npos) << refused.reason();
    EXPECT_EQ(ReadBytes(readOnly), "keep me");

    EXPECT_FALSE(files.DeleteFile(Utf8(temp.path())));
    EXPECT_FALSE(files.DeleteFile(temp / "missing.jpg"));
    // Windows refuses to delete a read-only file, so the attribute is taken off before temp goes
    // out of scope.
    SetFileAttributesW(Widen(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileSystem, RenameMovesButNeverReplaces) {
    TempFolder temp;
    std::filesystem::create_directory(temp.path() / PathOf("写真"));
    const std::string from = temp / "smaller.jpg";
    // The target lies in another folder under another name, so the one call has to both move and
    // rename.
    const std::string to = temp / ("写真\\" + std::string(kUnicodeName));
    WriteBytes(from, "new");
    Win32FileSystem files;
    ASSERT_TRUE(files.RenameFile(from, to));
    EXPECT_EQ(ReadBytes(to), "new");
    EXPECT_EQ(Attributes(from), INVALID_FILE_ATTRIBUTES);

    // The source gets different content from the target, so that after the refusal each file can
    // be seen to have kept its own.
    WriteBytes(from, "newer");
    const Status refused = files.RenameFile(from, to);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.reason().find("already exists"), std::string::npos) << refused.reason();
    EXPECT_EQ(ReadBytes(from), "newer");
    EXPECT_EQ(ReadBytes(to), "new");

    EXPECT_FALSE(files.RenameFile(temp / "missing.jpg", temp / "elsewhere.jpg"));
}

TEST(FileSystem, ReplaceGivesTheTargetTheNewContentAndLeavesNothingBehind) {
    TempFolder temp;
    const std::string source = temp / "smaller.jpg";
    const std::string target = temp / kUnicodeName;
    const std::string fresh = temp / "fresh.jpg";
    Win32FileSystem files;

    WriteBytes(source, "new picture");
    WriteBytes(target, "old picture");
    SetFileAttributesW(Widen(target).c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(files.ReplaceFile(source, target));
    EXPECT_EQ(ReadBytes(target), "new picture");
    if (!UnderWine()) {  // Wine's ReplaceFileW does not carry attributes over
        EXPECT_TRUE(Attributes(target) & FILE_ATTRIBUTE_HIDDEN) << "the replaced file's attributes";
    }
    EXPECT_EQ(Attributes(source), INVALID_FILE_ATTRIBUTES);

    WriteBytes(source, "another");
    // fresh does not exist yet, so with nothing to replace the source simply takes that name.
    ASSERT_TRUE(files.ReplaceFile(source, fresh));
    EXPECT_EQ(ReadBytes(fresh), "another");
    // The complete list shows that neither the source nor a temporary or backup file is left in
    // the folder.
    EXPECT_EQ(Entries(temp.path()), (std::vector<std::string>{"fresh.jpg", kUnicodeName}));
}

TEST(FileSystem, ReplaceThatFailsKeepsBothFiles) {
    TempFolder temp;
    const std::string source = temp / "smaller.jpg";
    const std::string target = temp / "read-only.jpg";
    WriteBytes(source, "new picture");
    WriteBytes(target, "old picture");
    std::filesystem::create_directory(temp.path() / "folder");
    Win32FileSystem files;

    // Three ways to fail: the target is a folder, the source is missing, and the target is
    // read-only. The contents and the list of names are checked after all three, so a half-done
    // attempt would show.
    EXPECT_FALSE(files.ReplaceFile(source, temp / "folder"));
    EXPECT_FALSE(files.ReplaceFile(temp / "missing.jpg", target));

    SetFileAttributesW(Widen(target).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(files.ReplaceFile(source, target));
    EXPECT_EQ(ReadBytes(target), "old picture");
    EXPECT_EQ(ReadBytes(source), "new picture");
    EXPECT_EQ(Entries(temp.path()),
              (std::vector<std::string>{"folder", "read-only.jpg", "smaller.jpg"}));
    SetFileAttributesW(Widen(target).c_str(), FILE_ATTRIBUTE_NORMAL);

    // Replacing a file with itself is nothing to do, and loses nothing.
    EXPECT_TRUE(files.ReplaceFile(source, source));
    EXPECT_EQ(ReadBytes(source), "new picture");
}

// ------------------------------------------------------------------ processes

TEST(CommandLine, EveryArgumentArrivesAsItWasGiven) {
    // Backslashes are literal except before a quote. The path with a space needs quotes, so its
    // last backslash must be doubled or it would escape the closing quote. In a\\"b the two
    // backslashes double to four and a fifth escapes the quote. The empty argument vanishes unless
    // written as a pair of quotes.
    const std::vector<std::string> arguments = {
        "plain",        "",
        "two words",    "quote\"inside",
        "trailing\\",   "C:\\Program Files\\x\\",
        "a\\\\\"b",     "tab\there",
        "Ünïcødé 写真", "\\\\server\\share",
    };
    const std::wstring line = CommandLine("C:\\Program Files\\Pixcinch\\pixcinch.exe", arguments);
    int count = 0;
    // The system's own parser is the judge here, not a copy of the quoting rules. With the
    // program's name in front, ten arguments must give a count of 11.
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(count, int(arguments.size()) + 1) << Narrow(line);
    EXPECT_EQ(Narrow(parsed[0]), "C:\\Program Files\\Pixcinch\\pixcinch.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(Narrow(parsed[i + 1]), arguments[i]) << Narrow(line);
    // The array and all its strings are one block, so a single call frees them, after the last of
    // them has been compared.
    LocalFree(parsed);
}

TEST(Launcher, StartsAProgramOrSaysWhyNot) {
    wchar_t system[MAX_PATH];
    // GetSystemDirectoryW returns the length without the closing zero, and the string is built
    // only after the call has filled the buffer.
    const std::string cmd =
        Narrow(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH))) + "\\cmd.exe";
    Win32Launcher launcher;
    EXPECT_TRUE(launcher.LaunchProgram(cmd, {"/c", "exit"}));
    const Status missing = launcher.LaunchProgram("C:\\No Such Folder\\msinfo32.exe");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.reason().find("could not be started"), std::string::npos);
}

// Collects what the editor says, on this thread, as an event loop would.
class Conversation {
public:
    explicit Conversation(EditorChannel& channel) : m_channel(channel) {
        // Only sets a flag and wakes the waiting test. The channel may call this from another
        // thread, so the flag is guarded by the mutex.
        channel.WhenPending([this] {
            std::lock_guard lock(m_mutex);
            m_woken = true;
            m_wake.notify_one();
        });
        // The answer and exit handlers take no lock: they run inside DeliverPending, which
        // WaitUntil calls on the test's own thread.
        channel.SetAnswerHandler([this](const std::string& line) { answers.push_back(line); });
        channel.SetExitHandler([this](const std::string& how) { exit = how; });
    }
    // Delivers until `done` holds or a minute has passed.
    template <typename Done>
    bool WaitUntil(Done done) {
        // One deadline for the whole wait. A timeout for each round would start again with every
        // answer, and a chatty editor could keep the test waiting for ever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            std::unique_lock lock(m_mutex);
            // The condition is looked at before sleeping, so a wake-up that came earlier is not
            // missed, and a spurious one does not end the wait.
            if (!m_wake.wait_until(lock, deadline, [this] { return m_woken; }))
                return false;
            // Reset before delivering: whatever arrives during DeliverPending sets the flag again
            // and gets another round. Resetting it afterwards could lose that signal.
            m_woken = false;
            // The pending callback takes the same mutex, so holding it while delivering would
            // block the other thread, or deadlock if the callback ran on this one.
            lock.unlock();
            m_channel.DeliverPending();
        }
        return true;
    }

    std::vector<std::string> answers;
    // Stays empty until the exit handler has run, so the tests use it to tell whether the end was
    // reported.
    std::string exit;

private:
    EditorChannel& m_channel;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};

std::string EditorProgram() {
    return AppPath() + "\\pixcinch-editor.exe";
}

// The main program's script for systems 6 and later: open, stretch, save, quit.
std::vector<std::string> Script(const std::string& picture, const std::string& folder,
                                int percent) {
    KeyScriptInputs inputs;
    inputs.fileName = picture;
    // The folder is typed as part of the keystrokes, where signs such as + % ^ { } are notation,
    // so it is escaped first. The file name is passed as it is.
    inputs.keysTempDir = keys::EscapeLiteral(folder);
    inputs.separator = '\\';
    inputs.percent = percent;
    return KeysForRun(inputs);
}

TEST(Editor, ShrinksAPictureThroughItsPipes) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    // Has to stop the test here, because building a std::string from a null pointer below is
    // undefined.
    ASSERT_NE(photos, nullptr);
    TempFolder temp;
    // Most of these signs mean something in key notation, so a folder that was not escaped would
    // be typed as other keys and the result would not be saved here.
    const std::string folder = temp / "a+b%c^d~e{f}[g] Ünïcødé 写真";
    std::filesystem::create_directory(PathOf(folder));
    const std::string picture = folder + "\\Photo (1).jpg";
    std::filesystem::copy_file(PathOf(std::string(photos) + "/canon-1920x1280-q98.jpg"),
                               PathOf(picture));
    const std::string original = ReadBytes(picture);

    Result<std::shared_ptr<EditorChannel>> started =
        PipeEditorLauncher(EditorProgram()).StartEditor({"--session", picture, folder}, folder);
    ASSERT_TRUE(started) << started.reason();
    EditorChannel& editor = *started.value();
    Conversation talk(editor);
    // All records are sent without waiting for answers in between. The editor still has to answer
    // each one, so as many "ok" lines as records are expected.
    const std::vector<std::string> script = Script(picture, folder, 25);
    for (const std::string& record : script)
        editor.Send(record);

    ASSERT_TRUE(talk.WaitUntil([&] { return !talk.exit.empty(); }))
        << talk.answers.size() << " answers";
    EXPECT_EQ(talk.answers, std::vector<std::string>(script.size(), "ok"));
    EXPECT_EQ(talk.exit, "the image editor ended (exit code 0)");
    EXPECT_FALSE(editor.IsRunning());

    const jpeg::Measurement smaller = jpeg::ProbeJpeg(folder + "\\smaller.jpg");
    ASSERT_TRUE(smaller.ok()) << smaller.detail;
    // 25 percent of 1920 by 1280 is 480 by 320.
    EXPECT_EQ(smaller.width, 480);
    EXPECT_EQ(smaller.height, 320);
    EXPECT_EQ(ReadBytes(picture), original);
}

// The window's pixels: a preview and a Compare window's session, through
// the pipe runner and the core's viewer, from the locked-down editor.
TEST(Editor, ShowsAPictureAndComparesItWithItsResult) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    TempFolder temp;
    const std::string folder = temp / "results Ünïcødé";
    std::filesystem::create_directory(PathOf(folder));
    const std::string picture = std::string(photos) + "/canon-1920x1280-q98.jpg";
    std::filesystem::copy_file(PathOf(picture), PathOf(folder + "\\prediction.jpg"));
    PipeEditorRunner runner({EditorProgram()});
    fakes::FakeBackground background;
    editor_protocol::EditorPictureViewer viewer(runner, background, "\\/");

    // Empty means that the callback never ran, which is different from a Result that holds a
    // failure. The checks below therefore test the optional first and then the Result in it.
    std::optional<Result<RgbPicture>> preview;
    const auto job =
        viewer.StartPreview(picture, 400, 300, [&](const Result<RgbPicture>& r) { preview = r; });
    background.FinishAll();
    ASSERT_TRUE(preview && *preview) << (preview ? preview->reason() : "no answer");
    // 1920 by 1280 is fitted into 400 by 300 with its proportions kept. The width sets the scale:
    // 1280 * 400 / 1920 = 266.7, rounded to 267, which is within 300.
    EXPECT_EQ((*preview)->width, 400);
    EXPECT_EQ((*preview)->height, 267);

    std::optional<Result<ComparedSizes>> ready, sizes;
    std::optional<Result<RgbPicture>> region;
    const auto session =
        viewer.StartViewSession(picture, [&](const Result<ComparedSizes>& r) { ready = r; });
    // The result and a region of it are asked for before the first answer is looked at, so the
    // session has to cope with requests that follow each other directly.
    session->SetResult(folder + "\\prediction.jpg",
                       [&](const Result<ComparedSizes>& r) { sizes = r; });
    // The last two numbers, 150 and 100, are the size in which the region has to come back.
    session->Request({ComparedPicture::Result, 100, 100, 300, 200, 150, 100},
                     [&](const Result<RgbPicture>& r) { region = r; });
    background.FinishAll();
    ASSERT_TRUE(ready && *ready) << (ready ? ready->reason() : "no answer");
    ASSERT_TRUE(sizes && *sizes) << (sizes ? sizes->reason() : "no answer");
    // prediction.jpg is a plain copy of the picture, so the result is as wide as the original.
    EXPECT_EQ((*sizes)->resultWidth, 1920);
    ASSERT_TRUE(region && *region) << (region ? region->reason() : "no answer");
    EXPECT_EQ((*region)->width, 150);
    EXPECT_EQ((*region)->height, 100);
}

TEST(Editor, AnswersBadRecordsAndStopsWhenTold) {
    TempFolder temp;
    Result<std::shared_ptr<EditorChannel>> started =
        PipeEditorLauncher(EditorProgram())
            .StartEditor({"--session", temp / "none.jpg", temp / ""}, temp / "");
    ASSERT_TRUE(started) << started.reason();
    EditorChannel& editor = *started.value();
    Conversation talk(editor);
    // An unknown key must be answered with an error and not end the session, which the "ok" for
    // the next record shows.
    editor.Send("{NOSUCHKEY}");
    editor.Send("%F\r");  // a line end from a Windows text file
    ASSERT_TRUE(talk.WaitUntil([&] { return talk.answers.size() == 2; }));
    EXPECT_EQ(talk.answers[0].rfind("error: ", 0), 0u) << talk.answers[0];
    EXPECT_EQ(talk.answers[1], "ok");

    EXPECT_TRUE(editor.IsRunning());
    editor.Stop();
    EXPECT_FALSE(editor.IsRunning());
    // Gives an end that was already waiting the chance to be delivered. After Stop it must not
    // reach the exit handler.
    editor.DeliverPending();
    EXPECT_EQ(talk.exit, "") << "no handler after Stop";
}

TEST(Editor, IsNotFoundWhereThereIsNone) {
    const Result<std::shared_ptr<EditorChannel>> started =
        PipeEditorLauncher("C:\\No Such Folder\\pixcinch-editor.exe").StartEditor({}, "");
    ASSERT_FALSE(started);
    EXPECT_NE(started.reason().find("was not found"), std::string::npos);
}

// What Wine can show of the lock: the editor reads its job's limits
// (QueryInformationJobObject) and its token's integrity level
// (GetTokenInformation) from inside, as started by the window's launcher.
// Wine keeps the editor in the job but answers the job's limits with zeros,
// and runs every process at high integrity whatever token it was given;
// Windows shows both in full. The lock's enforcement is tried on Linux.
TEST(Editor, RunsInAJobWithALowIntegrityRestrictedToken) {
    const Result<FinishedEditor> run =
        RunEditorToEnd(EditorProgram(), {"--sandbox-report"}, 60000, 4096);
    ASSERT_TRUE(run) << run.reason();
    EXPECT_EQ(run->code, 0u);
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    // Under Wine only the beginnings of the lines are compared, as the values in them differ
    // there. Elsewhere each line must match in full, up to its line end.
    std::vector<std::string> lines = {"job: on (", "token: "};
    if (!wine) {
        lines = {"job: on (kill on close, 1 process, 3072 MiB, no desktop, clipboard or atoms)\n",
                 "token: low integrity, restricted\n"};
    }
    for (const std::string& line : lines)
        EXPECT_NE(run->output.find(line), std::string::npos) << run->output;
    // Printed when the test passes too, so the build log shows what the editor found on that
    // system.
    std::cout << run->output;
}

TEST(Editor, MeasuresInItsJob) {
    const char* photos = std::getenv("PIXCINCH_PHOTOS");
    ASSERT_NE(photos, nullptr);
    const Result<FinishedEditor> run = RunEditorToEnd(
        EditorProgram(), {"--measure", std::string(photos) + "/phone-4000x3000-orient3.jpg"}, 60000,
        4096);
    ASSERT_TRUE(run) << run.reason();
    // The whole output is compared, so any extra line fails. The width comes before the height.
    EXPECT_EQ(run->output, "size 4000 3000\n");
}

}  // namespace
}  // namespace pixcinch::win32
