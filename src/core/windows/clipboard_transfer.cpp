// Copying results to the clipboard and saving pasted picture data.

#include "core/windows/clipboard_transfer.h"

#include <cstdint>

#include "core/editor_protocol/clipboard_reader.h"
#include "core/editor_protocol/editor_modes.h"
#include "core/platform/platform.h"

namespace pixcinch {
namespace {

// No result is larger: the editor may write nothing larger.
constexpr std::int64_t kMaxCopiedBytes = std::int64_t(1) << 30;

// Adds the separator only where the folder lacks one. A closing '/' counts whatever `separator`
// is, so "C:/work/" with a backslash separator still gives "C:/work/a.png". An empty folder gives
// the separator followed by the name.
std::string InFolder(const std::string& folder, char separator, const std::string& name) {
    if (!folder.empty() && (folder.back() == separator || folder.back() == '/'))
        return folder + name;
    return folder + separator + name;
}

// What the editor made of the picture, read back and removed; the DIB only
// when its header fits its bytes.
Status MakePictureData(Platform& platform, const std::string& picture, const std::string& folder,
                       char separator, CopiedPictures& into) {
    FileSystem& files = platform.files();
    const std::string png = InFolder(folder, separator, editor_protocol::kClipboardPng);
    const std::string dib = InFolder(folder, separator, editor_protocol::kClipboardDib);
    (void)files.RemoveFilesMatching(
        folder, {editor_protocol::kClipboardPng, editor_protocol::kClipboardDib});
    // Both names are cleared before the editor runs, to keep a file left by an earlier copy from
    // being taken for this picture's.
    const Result<std::string> answer = platform.editor().ClipboardPicturesInEditor(picture, folder);
    // A call that failed hands on its own status; one that came back is judged by the text it
    // answered with.
    Status made = answer ? editor_protocol::ReadClipboardAnswer(*answer) : answer.status();
    if (made) {
        Result<std::string> pngBytes = files.ReadWholeFile(png, kMaxCopiedBytes);
        Result<std::string> dibBytes = files.ReadWholeFile(dib, kMaxCopiedBytes);
        // The PNG decides the outcome: when it cannot be read, the whole step reports failure.
        if (!pngBytes)
            made = pngBytes.status();
        else
            into.png = pngBytes.Take();
        // The DIB is optional. One that is missing or fails its check is left out, and `made`
        // stays as it was.
        if (dibBytes && editor_protocol::CheckDib(*dibBytes))
            into.dib = dibBytes.Take();
    }
    (void)files.RemoveFilesMatching(
        folder, {editor_protocol::kClipboardPng, editor_protocol::kClipboardDib});
    // The bytes are held in `into` by now, so the scratch files are removed after success and
    // failure alike.
    return made;
}

}  // namespace

// Bmp and Dib share a name because PastedFileOf turns a DIB into a complete bitmap file first.
// None gives an empty name, so callers must turn it away beforehand.
std::string PastedName(PastedType type) {
    switch (type) {
        case PastedType::Png:
            return "Pasted picture.png";
        case PastedType::Jpeg:
            return "Pasted picture.jpg";
        case PastedType::Webp:
            return "Pasted picture.webp";
        case PastedType::Heic:
            return "Pasted picture.heic";
        case PastedType::Avif:
            return "Pasted picture.avif";
        case PastedType::Bmp:
        case PastedType::Dib:
            return "Pasted picture.bmp";
        case PastedType::None:
            break;
    }
    return {};
}

Result<PastedFile> PastedFileOf(const ClipboardHolding& holding) {
    // Tested before the empty check, so that an oversized picture gets its own message and not the
    // one for an empty clipboard.
    if (holding.tooLarge)
        return Status::Failure(
            "The picture on the clipboard is too large to paste. Save it as a file, then select "
            "that file.");
    if (holding.type == PastedType::None || holding.bytes.empty())
        return Status::Failure(kNoPictureOnClipboard);
    // Every other type is passed on byte for byte; only a DIB needs a file header put before it.
    if (holding.type != PastedType::Dib)
        return PastedFile{PastedName(holding.type), holding.bytes};
    Result<std::string> bmp = editor_protocol::BmpFromDib(holding.bytes);
    if (!bmp)
        return Status::Failure("The picture on the clipboard cannot be pasted: " + bmp.reason() +
                               ".");
    return PastedFile{PastedName(holding.type), bmp.Take()};
}

Result<std::string> SavePasted(const PastedFile& pasted, const std::string& folder, char separator,
                               Platform& platform, Pasting pasting) {
    FileSystem& files = platform.files();
    if (pasting == Pasting::ReplacesPrevious) {
        // A failed removal stops the paste before anything is written.
        if (const Status removed = files.RemoveFilesMatching(folder, {kPastedPattern}); !removed)
            return Status::Failure("The picture pasted before could not be removed.\n\n" +
                                   removed.reason());
    }
    const std::string& name = pasted.name;
    std::string path = InFolder(folder, separator, name);
    // The name must contain a dot: the numbering below cuts it there, and substr would throw on a
    // name without one.
    const std::size_t dot = name.rfind('.');
    // Tries numbers from 2 until a path is free: with "Pasted picture.png" taken, the next is
    // "Pasted picture 2.png". After 9999 the search ends and the last path goes to WriteNewFile as
    // it is.
    for (int n = 2; files.KindOf(path) != PathKind::Nothing && n < 10'000; ++n)
        path = InFolder(folder, separator,
                        name.substr(0, dot) + " " + std::to_string(n) + name.substr(dot));
    if (const Status written = files.WriteNewFile(path, pasted.bytes); !written)
        return Status::Failure("The picture on the clipboard could not be kept for shrinking.\n\n" +
                               written.reason());
    return path;
}

std::unique_ptr<BackgroundTask> StartCopy(Platform& platform, const std::vector<std::string>& files,
                                          const std::string& scratchFolder, char separator,
                                          std::function<void(const CopyOutcome&)> done) {
    struct Found {
        CopiedPictures pictures;
        Status jpeg = Status::Ok();
        Status data = Status::Ok();
    };
    // Shared by both callbacks: the first fills it in the background, the second reads it
    // afterwards, and it lives as long as either does. `platform` is captured by reference and
    // must outlive the task.
    auto found = std::make_shared<Found>();
    found->pictures.files = files;
    const std::string first = files.empty() ? std::string() : files.front();
    return platform.background().Run(
        [found, first, scratchFolder, separator, &platform] {
            Result<std::string> jpeg = platform.files().ReadWholeFile(first, kMaxCopiedBytes);
            if (!jpeg) {
                found->jpeg = jpeg.status();
                // Without the JPEG's bytes the copy is given up: the second callback then leaves
                // the clipboard untouched.
                return;
            }
            found->pictures.jpeg = jpeg.Take();
            // A failure here does not stop the copy. The files and the JPEG still go onto the
            // clipboard, and the reason ends up in `missing`.
            found->data =
                MakePictureData(platform, first, scratchFolder, separator, found->pictures);
        },
        [found, &platform, done = std::move(done)] {
            CopyOutcome outcome;
            if (!found->jpeg) {
                outcome.placed =
                    Status::Failure("The picture could not be copied.\n\n" + found->jpeg.reason());
            } else {
                outcome.placed = platform.clipboard().ClipboardSetPictures(found->pictures);
                if (!found->data)
                    outcome.missing = found->data.reason();
            }
            done(outcome);
        });
}

}  // namespace pixcinch
