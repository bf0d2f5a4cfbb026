// The Compare window's editor: two pictures held decoded, answered region by region.

#include "editor/view_session.h"

#include <optional>
#include <sstream>
#include <vector>

#include "core/editor_protocol/editor_modes.h"
#include "core/editor_protocol/pixel_answer.h"
#include "editor/measure.h"
#include "editor/pixels.h"

namespace pixcinch::editor {
namespace {

using jpeg::DecodedPicture;

// The endl flushes, which matters because the other side waits for an answer before it can go on.
void Refuse(std::ostream& out, const std::string& reason) {
    out << "error: " << AnswerText(reason, editor_protocol::kMaxReasonBytes) << std::endl;
}

void Sizes(std::ostream& out, const DecodedPicture& original, const DecodedPicture& result) {
    out << "sizes " << original.width << ' ' << original.height << ' ' << result.width << ' '
        << result.height << std::endl;
}

// Gives a failed decode a reason even when the decoder left none, so an error line is not blank.
std::string Why(const DecodedPicture& picture) {
    return picture.detail.empty() ? "the picture cannot be read" : picture.detail;
}

struct Region {
    int x, y, width, height, outWidth, outHeight;
};

// Six plain numbers and nothing else.
std::optional<Region> ReadRegion(std::istringstream& fields) {
    int numbers[6];
    for (int& number : numbers) {
        std::string text;
        if (!(fields >> text))
            return std::nullopt;
        // Zero is taken here and does not depend on ParseSide, since a region may start at 0. A
        // zero width or height also passes; View turns those down.
        if (text == "0") {
            number = 0;
            continue;
        }
        const std::optional<int> side = editor_protocol::ParseSide(text);
        if (!side)
            return std::nullopt;
        number = *side;
    }
    // A seventh field refuses the whole record.
    std::string more;
    if (fields >> more)
        return std::nullopt;
    return Region{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

// Every check comes before ScaleRegion, which indexes the pixels without testing its bounds. Each
// path writes one answer, either pixels or an error.
void View(std::ostream& out, std::istringstream& fields, const DecodedPicture& original,
          const DecodedPicture& result) {
    std::string which;
    fields >> which;
    if (which != "original" && which != "result")
        return Refuse(out, "a view is of the original or the result");
    const DecodedPicture& picture = which == "original" ? original : result;
    const std::optional<Region> r = ReadRegion(fields);
    if (!r)
        return Refuse(out, "a view is six numbers: X Y WIDTH HEIGHT OUTWIDTH OUTHEIGHT");
    // The result is empty until one has been decoded, and again after a failed one. The original
    // was found good before the first record was read.
    if (picture.rgb.empty())
        return Refuse(out, "there is no result to show yet");
    // The region may touch the edge: in a picture 100 wide, x 90 with width 10 passes and x 91
    // does not.
    if (r->width < 1 || r->height < 1 || r->x + r->width > picture.width ||
        r->y + r->height > picture.height)
        return Refuse(out, "the region lies outside the picture");
    // Multiplied in 64 bits, so large sides cannot wrap round to a small number, and tested before
    // ScaleRegion allocates its output.
    if (r->outWidth < 1 || r->outHeight < 1 ||
        std::uint64_t(r->outWidth) * std::uint64_t(r->outHeight) * 3 >
            editor_protocol::kMaxPixelBytes)
        return Refuse(out, "the region cannot be shown at that size");
    WritePixels(out, r->outWidth, r->outHeight,
                ScaleRegion(picture, r->x, r->y, r->width, r->height, r->outWidth, r->outHeight));
}

}  // namespace

// Only an unreadable original ends the session with 1. After that every line gets one answer, and
// a refused record leaves the session running.
int RunViewSession(std::istream& in, std::ostream& out, const std::string& original,
                   const std::string& folder) {
    const DecodedPicture picture = DecodeUpright(original);
    if (!picture.ok()) {
        Refuse(out, Why(picture));
        return 1;
    }
    DecodedPicture result;
    Sizes(out, picture, result);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string record;
        fields >> record;
        if (record == "view") {
            View(out, fields, picture, result);
        } else if (record == "result") {
            // The name is the rest of the line after "result" and one space, not a field, so it
            // may hold spaces: "result a b.jpg" names "a b.jpg".
            const std::string name = line.size() > 7 ? line.substr(7) : std::string();
            if (folder.empty() || !editor_protocol::IsPlainFileName(name)) {
                Refuse(out, "a result is the name of a file in the comparison's folder");
                continue;
            }
            result = {};  // the old one goes before the new one is decoded
            DecodedPicture decoded = DecodeUpright(folder + "/" + name);
            // After a failure the result stays empty, so a view of it is refused rather than
            // answered from the picture named before.
            if (!decoded.ok()) {
                Refuse(out, Why(decoded));
                continue;
            }
            result = std::move(decoded);
            Sizes(out, picture, result);
        } else {
            Refuse(out, "unknown record");
        }
    }
    return 0;
}

}  // namespace pixcinch::editor
