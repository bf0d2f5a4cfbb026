/*
 * Checks the start state that ComputeStartState builds from a fake app and a fake environment. The
 * version decides the route: from 6 on, the work file goes into a private folder obtained from the
 * environment, and below 6 it goes beside the program. The folder to be typed into an editor is
 * kept apart in key notation, so its special characters are braced. A refused private folder
 * leaves both paths empty and keeps the reason. Each test sets up its fakes before the call,
 * because the state is computed from them in one step.
 */
#include "core/windows/main/start_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/automation/keynotation.h"
#include "fakes/fake_platform.h"

using namespace pixcinch;
using pixcinch::fakes::FakeAppInfo;
using pixcinch::fakes::FakeEnvironment;

namespace {

TEST(StartState, WorkFileAndKeysFolder) {
    // Below 6 the keys folder still comes from TMP, although the work file does not: the 5.99 row
    // puts smaller.jpg in C:\Tools, yet types C:\TE{~}1. An app path that already ends in a
    // separator, such as "/", must not gain a second one.
    const struct {
        const char* name;
        float version;
        char separator;
        const char* appPath;
        std::optional<std::string> tmp;
        std::optional<std::string> privateFolder;  // what the system gives as the work folder
        const char* appDir;
        const char* workFile;
        const char* keysTempDir;
    } cases[] = {
        // Version 6 or later: a private folder, under TMP when it is set.
        {"10, TMP set", 10.0f, '/', "/opt/pixcinch", "/home/ann/tmp", "/home/ann/tmp/pixcinch-1000",
         "/opt/pixcinch/", "/home/ann/tmp/pixcinch-1000/smaller.jpg",
         "/home/ann/tmp/pixcinch-1000"},
        {"10, TMP unset", 10.0f, '/', "/opt/pixcinch", std::nullopt, "/run/user/1000/pixcinch-1000",
         "/opt/pixcinch/", "/run/user/1000/pixcinch-1000/smaller.jpg",
         "/run/user/1000/pixcinch-1000"},
        {"10, specials in TMP", 10.0f, '/', "/opt/pixcinch", "/tmp/a~b (c)",
         "/tmp/a~b (c)/pixcinch-0", "/opt/pixcinch/", "/tmp/a~b (c)/pixcinch-0/smaller.jpg",
         "/tmp/a{~}b {(}c{)}/pixcinch-0"},
        {"exactly 6, short names", 6.0f, '\\', "C:\\Tools", "C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp",
         "C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp", "C:\\Tools\\",
         "C:\\DOCUME~1\\USER~1\\LOCALS~1\\Temp\\smaller.jpg",
         "C:\\DOCUME{~}1\\USER{~}1\\LOCALS{~}1\\Temp"},

        // Below 6: beside the program, whatever TMP says.
        {"5.1, program folder", 5.1f, '/', "/opt/tools", "/tmp", std::nullopt, "/opt/tools/",
         "/opt/tools/smaller.jpg", "/tmp"},
        {"5.1, root", 5.1f, '/', "/", std::nullopt, std::nullopt, "/", "/smaller.jpg", ""},
        {"5.1, drive root", 5.1f, '\\', "D:\\", std::nullopt, std::nullopt, "D:\\",
         "D:\\smaller.jpg", ""},
        {"5.99, Windows folder", 5.99f, '\\', "C:\\Tools", "C:\\TE~1", std::nullopt, "C:\\Tools\\",
         "C:\\Tools\\smaller.jpg", "C:\\TE{~}1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAppInfo app;
        app.path = c.appPath;
        FakeEnvironment environment;
        environment.version = c.version;
        environment.separator = c.separator;
        // An unset TMP stays absent from the variables instead of being stored as an empty string.
        if (c.tmp)
            environment.variables["TMP"] = *c.tmp;
        if (c.privateFolder)
            environment.workDirectory = Result<std::string>(*c.privateFolder);

        const MainWindowState state = ComputeStartState(app, environment);

        EXPECT_EQ(state.AppDir, c.appDir);
        EXPECT_EQ(state.OsVersion, c.version);
        EXPECT_EQ(state.WorkFile, c.workFile);
        EXPECT_EQ(state.KeysTempDir, c.keysTempDir);
        // An empty problem text is what marks the work file as usable.
        EXPECT_TRUE(state.WorkFileProblem.empty());
        // The private folder is asked for under TMP, and only where it is used.
        const std::vector<std::string> expectedBases =
            c.version >= 6 ? std::vector<std::string>{c.tmp.value_or("")}
                           : std::vector<std::string>{};
        // Comparing whole lists also fixes the number of requests: one from version 6 on, with an
        // empty base when TMP is unset, and none below 6.
        EXPECT_EQ(environment.workDirectoryBases, expectedBases);
    }
}

// Whatever the folder is called, the editor is typed exactly its name.
TEST(StartState, KeysFolderTypesTheFolder) {
    FakeAppInfo app;
    FakeEnvironment environment;
    // The name mixes characters that key notation treats specially with a space and a non-ASCII
    // letter. Parsing the result back tests the round trip, so it holds whichever way the escapes
    // are spelled.
    const std::string folder = "/tmp/%x^y+z~{1}[2](3) \u00e9/pixcinch-0";
    environment.workDirectory = Result<std::string>(folder);
    const MainWindowState state = ComputeStartState(app, environment);
    const keys::ParsedKeys parsed = keys::ParseKeys(state.KeysTempDir);
    // Stops here on a parse error, since the strokes would then say nothing about the folder.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const keys::TypedText typed = keys::PlainText(parsed.strokes);
    EXPECT_TRUE(typed.ok);
    EXPECT_EQ(typed.text, folder);
}

// With TMP set, a refusal must still not fall back to a file directly under /tmp. The failure text
// reaches WorkFileProblem unchanged, and AppDir is filled in regardless because it does not depend
// on the work folder.
TEST(StartState, RefusedPrivateFolderLeavesNoWorkFile) {
    FakeAppInfo app;
    FakeEnvironment environment;
    environment.variables["TMP"] = "/tmp";
    environment.workDirectory =
        Result<std::string>(Status::Failure("The work folder \"/tmp/pixcinch-0\" is a link"));

    const MainWindowState state = ComputeStartState(app, environment);

    EXPECT_TRUE(state.WorkFile.empty());
    EXPECT_TRUE(state.KeysTempDir.empty());
    EXPECT_EQ(state.WorkFileProblem, "The work folder \"/tmp/pixcinch-0\" is a link");
    EXPECT_EQ(state.AppDir, "/opt/pixcinch/");
}

}  // namespace
