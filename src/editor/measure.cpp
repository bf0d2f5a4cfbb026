// The editor's answer to --measure: the codec's measurement as one line.

#include "editor/measure.h"

#include "editor/picture_files.h"

namespace pixcinch::editor {
namespace {

// A Problem without a case of its own falls out of the switch and is answered as "other", so a new
// one needs its word here and in the list in measure.h.
const char* KindWord(jpeg::Problem problem) {
    switch (problem) {
        case jpeg::Problem::Missing:
            return "missing";
        case jpeg::Problem::Unreadable:
            return "unreadable";
        case jpeg::Problem::Empty:
            return "empty";
        case jpeg::Problem::NotJpeg:
            return "not-jpeg";
        case jpeg::Problem::Unsupported:
            return "unsupported";
        case jpeg::Problem::Damaged:
            return "damaged";
        case jpeg::Problem::TooLarge:
            return "too-large";
        case jpeg::Problem::None:
        case jpeg::Problem::WriteFailed:
        case jpeg::Problem::BadRequest:
            break;
    }
    return "other";
}

}  // namespace

std::string AnswerText(const std::string& text, std::size_t maxBytes) {
    std::string line = text.substr(0, std::min(text.size(), maxBytes));
    if (line.size() < text.size()) {
        std::size_t end = line.size();
        // text[end] is the first byte dropped; while it is a UTF-8 continuation byte, the cut
        // moves back. With bytes 61 C3 A9 and maxBytes 2, end goes from 2 to 1 and only 61 stays.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        line.resize(end);
    }
    for (char& c : line) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and every non-ASCII letter would become '?'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return line;
}

std::string MeasureAnswer(const jpeg::Measurement& measured) {
    if (measured.ok())
        return "size " + std::to_string(measured.width) + ' ' + std::to_string(measured.height);
    std::string answer = std::string("refused ") + KindWord(measured.problem);
    // An empty detail adds no trailing space: the answer is then just "refused missing".
    if (!measured.detail.empty())
        answer += ' ' + AnswerText(measured.detail, kMaxMeasureDetail);
    return answer;
}

std::string MeasureAnswer(const std::string& path) {
    return MeasureAnswer(MeasurePicture(path));
}

}  // namespace pixcinch::editor
