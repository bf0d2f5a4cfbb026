// The editor's answer to --measure: the codec's measurement as one line.

#include "editor/measure.h"

namespace pixcinch::editor {
namespace {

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

// One line of bounded length: control characters, which could end the line
// or fake another, become '?', and a cut never splits a character.
std::string OneLine(const std::string& text) {
    std::string line = text.substr(0, std::min(text.size(), kMaxMeasureDetail));
    if (line.size() < text.size()) {
        std::size_t end = line.size();
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        line.resize(end);
    }
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return line;
}

}  // namespace

std::string MeasureAnswer(const jpeg::Measurement& measured) {
    if (measured.ok())
        return "size " + std::to_string(measured.width) + ' ' + std::to_string(measured.height);
    std::string answer = std::string("refused ") + KindWord(measured.problem);
    if (!measured.detail.empty())
        answer += ' ' + OneLine(measured.detail);
    return answer;
}

std::string MeasureAnswer(const std::string& path) {
    return MeasureAnswer(jpeg::MeasureJpeg(path));
}

}  // namespace pixcinch::editor
