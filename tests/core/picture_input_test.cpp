// Judging what arrives besides Select File: a drop onto the main window, and
// the command line.

#include "core/windows/main/picture_input.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/platform/file_system.h"

using namespace pixcinch;

namespace {

// Files that exist are those listed; nothing else is asked of it.
class ListedFiles final : public FileSystem {
public:
    // Names are matched exactly, letter case included. Being a std::set it also iterates in sorted
    // order, so a loop over it does not follow the order in which a test lists the names.
    std::set<std::string> files;
    bool FileExists(const std::string& path) const override { return files.count(path) > 0; }
    Status DeleteFile(const std::string&) override { return Unexpected(); }
    // Only two answers are possible here: a listed path is a File, any other is Nothing.
    // "/pics/album.heic" in the refusal test is not listed, so it is refused for its kind although
    // its ending is a picture's.
    PathKind KindOf(const std::string& path) const override {
        return FileExists(path) ? PathKind::File : PathKind::Nothing;
    }
    Result<std::int64_t> FileSize(const std::string&) const override { return Unexpected(); }
    Status RemoveFilesMatching(const std::string&, const std::vector<std::string>&) override {
        return Unexpected();
    }
    Status RenameFile(const std::string&, const std::string&) override { return Unexpected(); }
    Status ReplaceFile(const std::string&, const std::string&) override { return Unexpected(); }
    Status CreateFolder(const std::string&) override { return Unexpected(); }
    Status RemoveEmptyFolder(const std::string&) override { return Unexpected(); }

private:
    // ADD_FAILURE marks the running test as failed but does not leave the function, so a Status
    // can still be returned. The call therefore shows up even when the code being tested ignores
    // the failure it gets back.
    static Status Unexpected() {
        ADD_FAILURE() << "judging a drop changes no file";
        return Status::Failure("unexpected");
    }
};

// What Pixcinch opens, and which of those are already JPEG names.
TEST(PictureInput, PictureNamesInAnyLetterCase) {
    // Only the last ending counts, and it needs its dot: "a.jpg.txt" is no picture, and neither is
    // the bare word "jpg". A row with jpeg true must have picture true as well, since the JPEG
    // names are a subset.
    const struct {
        const char* name;
        bool picture;
        bool jpeg;
    } cases[] = {
        {"a.jpg", true, true},
        {"b.JPEG", true, true},
        {"c.Jpe", true, true},
        {"d.jfif", true, true},
        {"/x.y/holiday photo.JPG", true, true},
        {"IMG_1234.HEIC", true, false},
        {"e.heif", true, false},
        {"f.HIF", true, false},
        {"screen shot.png", true, false},
        {"g.WebP", true, false},
        {"h.avif", true, false},
        {"jpg", false, false},
        {"heic", false, false},
        {"a.jpg.txt", false, false},
        {"a.png.txt", false, false},
        {"a.jp", false, false},
        {"a.gif", false, false},
        {"a.bmp", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasPictureName(c.name), c.picture);
        EXPECT_EQ(HasJpegName(c.name), c.jpeg);
    }
    // The list is compared as a whole, order and the final "or" included. The same words are
    // written out in two refusal messages further down, so a new ending changes those strings too.
    EXPECT_EQ(PictureEndingsText(),
              ".jpg, .jpeg, .jpe, .jfif, .heic, .heif, .hif, .png, .webp or .avif");
}

// What a shrunk picture is saved as always says JPEG.
TEST(PictureInput, TheResultsNameIsAJpegName) {
    // A known picture ending is replaced, and only the last one: "a.b.png" becomes "a.b.jpg", with
    // folder and separators untouched. An unknown ending is kept and ".jpg" is added after it, so
    // "notes.png.txt" becomes "notes.png.txt.jpg".
    const struct {
        const char* name;
        const char* saved;
    } cases[] = {
        {"IMG_1234.HEIC", "IMG_1234.jpg"},
        {"/p/IMG_1234.heic", "/p/IMG_1234.jpg"},
        {"C:\\p\\shot.PNG", "C:\\p\\shot.jpg"},
        {"a.heif", "a.jpg"},
        {"a.hif", "a.jpg"},
        {"a.webp", "a.jpg"},
        {"a.AVIF", "a.jpg"},
        {"a.b.png", "a.b.jpg"},
        // A JPEG name is kept, letter case and all.
        {"IMG_1.JPG", "IMG_1.JPG"},
        {"b.jpeg", "b.jpeg"},
        {"c.jfif", "c.jfif"},
        // Any other name, which the editor may still read as a picture.
        {"scan", "scan.jpg"},
        {"notes.png.txt", "notes.png.txt.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegNameFor(c.name), c.saved) << c.name;
}

TEST(PictureInput, OneLocalPictureIsTheDroppedPicture) {
    ListedFiles files;
    files.files = {"/pics/Holiday Photo.JPEG", "/pics/IMG_1234.HEIC", "/pics/shot.png"};
    for (const std::string& name : files.files) {
        // The flag in a dropped item tells whether its text is a path on this computer; with false
        // the text is a web address, as in the refusals below.
        const Result<std::string> picture = DroppedPicture({{true, name}}, files);
        // ASSERT leaves the test on a refusal, so the value below is read only when there is one.
        ASSERT_TRUE(picture) << picture.reason();
        EXPECT_EQ(*picture, name);
    }
}

// Anything else is refused with the reason, in the user's words.
TEST(PictureInput, AnyOtherDropIsRefusedWithAReason) {
    ListedFiles files;
    // The GIF and both JPEGs are listed as existing, so their refusals come from the ending and
    // from the number of items, not from a missing file.
    files.files = {"/pics/first.jpg", "/pics/b.jpg", "/pics/picture.gif"};
    const struct {
        const char* name;
        // Dropped plain text arrives as no items at all, so an empty list must give a reason too.
        std::vector<DroppedItem> items;
        const char* said;
    } cases[] = {
        {"two pictures",
         {{true, "/pics/first.jpg"}, {true, "/pics/b.jpg"}},
         "2 files were dropped. Pixcinch shrinks one picture at a time: drop a single picture "
         "file onto the window."},
        {"a GIF",
         {{true, "/pics/picture.gif"}},
         "\"/pics/picture.gif\" is not a picture file. Pixcinch shrinks files whose names end in "
         ".jpg, .jpeg, .jpe, .jfif, .heic, .heif, .hif, .png, .webp or .avif."},
        {"a folder with a picture's name",
         {{true, "/pics/album.heic"}},
         "\"/pics/album.heic\" is not a picture file. Pixcinch shrinks files whose names end in "
         ".jpg, .jpeg, .jpe, .jfif, .heic, .heif, .hif, .png, .webp or .avif."},
        {"a web address",
         {{false, "https://example.org/photo.jpg"}},
         "\"https://example.org/photo.jpg\" is not a file on this computer. Save the picture in a "
         "folder first, then drop that file onto the window."},
        {"plain text",
         {},
         "Only a picture can be dropped here. Drop one picture file from a folder onto the "
         "window."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> picture = DroppedPicture(c.items, files);
        ASSERT_FALSE(picture);
        EXPECT_EQ(picture.reason(), c.said);
    }
}

// Several files dropped go on, in order, to the window that explains each one
// it cannot use; only what is not on this computer is refused outright.
TEST(PictureInput, SeveralDroppedFilesAreThePicturesOfTheDrop) {
    // No file system is passed in, so neither existence nor ending is judged: "/p/notes.txt" comes
    // through beside the photo.
    const Result<std::vector<std::string>> pictures =
        DroppedPictures({{true, "/p/a.jpg"}, {true, "/p/notes.txt"}});
    ASSERT_TRUE(pictures) << pictures.reason();
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(*pictures, (std::vector<std::string>{"/p/a.jpg", "/p/notes.txt"}));

    // One item from elsewhere refuses the whole drop, even though the first one is usable. The
    // reason quotes the offending item, not the first.
    const Result<std::vector<std::string>> web =
        DroppedPictures({{true, "/p/a.jpg"}, {false, "https://example.org/b.jpg"}});
    ASSERT_FALSE(web);
    EXPECT_EQ(web.reason(),
              "\"https://example.org/b.jpg\" is not a file on this computer. Save the pictures "
              "in a folder first, then drop those files onto the window.");
}

TEST(CommandLine, ReadsTheArguments) {
    using A = CommandLine::Action;
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        A action;
        // Paths are expected in full and in the order given. Help and Error rows expect none, even
        // when a good photo came first, as in "a.jpg" followed by "-h".
        std::vector<std::string> pictures;
    } cases[] = {
        {"nothing", {}, A::Run, {}},
        {"relative", {"trip/a.jpg"}, A::Run, {"/home/u/trip/a.jpg"}},
        {"absolute", {"/p/b.jpeg"}, A::Run, {"/p/b.jpeg"}},
        // The editor tells what a file holds; every picture's name reaches it.
        {"other pictures",
         {"IMG_1234.HEIC", "/p/shot.png", "file:///p/a.webp", "b.avif", "c.heif", "d.hif"},
         A::Run,
         {"/home/u/IMG_1234.HEIC", "/p/shot.png", "/p/a.webp", "/home/u/b.avif", "/home/u/c.heif",
          "/home/u/d.hif"}},
        {"file URL", {"file:///p/my%20c.jpg"}, A::Run, {"/p/my c.jpg"}},
        {"file URL beyond ASCII", {"file:///p/%C3%A9t%C3%A9.jpg"}, A::Run, {"/p/été.jpg"}},
        {"file URL on this computer", {"file://localhost/p/d.jpg"}, A::Run, {"/p/d.jpg"}},
        {"after --", {"--", "-d.jpg"}, A::Run, {"/home/u/-d.jpg"}},
        // A file manager's selection, or Send To: each file its own argument, in order.
        {"several photos",
         {"b.jpg", "/p/a.jpg", "file:///p/c%20d.jpg"},
         A::Run,
         {"/home/u/b.jpg", "/p/a.jpg", "/p/c d.jpg"}},
        {"--help", {"--help"}, A::Help, {}},
        {"-h after a photo", {"a.jpg", "-h"}, A::Help, {}},
        {"--version", {"--version"}, A::Version, {}},
        // A toolkit's own options are not known here; they are read again once it took them.
        {"unknown option", {"-platform", "xcb"}, A::Error, {}},
        {"remote URL among photos", {"a.jpg", "file://host/a.jpg"}, A::Error, {}},
        {"empty name", {""}, A::Error, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Relative names are joined to the folder given here: "trip/a.jpg" becomes
        // "/home/u/trip/a.jpg". File URLs lose their scheme and have percent codes decoded byte by
        // byte, so %C3%A9 becomes the two UTF-8 bytes of "é".
        const CommandLine command = ParseCommandLine(c.arguments, "/home/u");
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.pictures, c.pictures);
        // An error text must be present exactly when the action is Error; its wording is checked
        // in ErrorsNameWhatWasWrong.
        EXPECT_EQ(command.error.empty(), c.action != A::Error) << command.error;
    }
}

TEST(CommandLine, WindowsPathsKeepTheirDrivesAndBackslashes) {
    const struct {
        const char* argument;
        const char* picture;
    } cases[] = {
        {"trip\\a.jpg", "C:\\Users\\ann\\trip\\a.jpg"},
        {"trip/a.jpg", "C:\\Users\\ann\\trip\\a.jpg"},
        {"D:\\p\\b.jpg", "D:\\p\\b.jpg"},
        {"D:\\p\\IMG_1234.HEIC", "D:\\p\\IMG_1234.HEIC"},
        {"\\\\server\\share\\c.jpg", "\\\\server\\share\\c.jpg"},
        {"file:///D:/p/my%20c.jpg", "D:\\p\\my c.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const CommandLine command = ParseCommandLine({c.argument}, "C:\\Users\\ann", '\\');
        EXPECT_EQ(command.action, CommandLine::Action::Run) << command.error;
        EXPECT_EQ(command.pictures, std::vector<std::string>{c.picture});
    }
}

TEST(CommandLine, ErrorsNameWhatWasWrong) {
    EXPECT_EQ(ParseCommandLine({"-x"}, "/").error, "unknown option '-x'");
    EXPECT_EQ(ParseCommandLine({"file://host/a.jpg"}, "/").error,
              "'file://host/a.jpg' is not a local file");
    // The folder already ends in a separator, so no second one may be added: "/a.jpg", not
    // "//a.jpg".
    EXPECT_EQ(ParseCommandLine({"a.jpg"}, "/").pictures, std::vector<std::string>{"/a.jpg"});
}

TEST(CommandLine, HelpAndVersion) {
    // Only the opening line of the help is fixed here, so the text after it can change freely.
    EXPECT_TRUE(CommandLineHelp().starts_with("Usage: pixcinch [PHOTO...]\n"));
    // The macro has to expand to a string literal, because it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(CommandLineVersion(), "Pixcinch " PIXCINCH_PROJECT_VERSION "\n");
}

}  // namespace
