// pixcinch-editor: a keyboard-driven picture editor that takes its keys as
// lines of keystroke notation on standard input and answers each line with
// "ok" or "error: <reason>" on standard output.
//
// pixcinch-editor --predict PERCENT PICTURE FOLDER prints what a run at
// PERCENT would save, "WIDTH HEIGHT BYTES", or "error: <reason>" (exit code 1),
// using FOLDER for its scratch file.

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/large_pages.h"
#include "core/platform/native_files.h"
#include "editor/editor.h"

namespace {

// `arguments` are those after the program's name, in UTF-8.
int Predict(const std::vector<std::string>& arguments) {
    int percent = 0;
    const std::string_view digits = arguments.size() == 4 ? arguments[1] : "";
    const auto [end, problem] =
        std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    if (arguments.size() != 4 || problem != std::errc() || end != digits.data() + digits.size()) {
        std::cout << "error: usage: pixcinch-editor --predict PERCENT PICTURE FOLDER" << std::endl;
        return 2;
    }
    pixcinch::editor::JpegFiles files;
    const pixcinch::editor::Prediction prediction =
        pixcinch::editor::PredictRun(files, arguments[2], percent, arguments[3]);
    if (!prediction.ok()) {
        // One answer is one line: a reason quoting a path could hold a line break.
        std::string reason = prediction.error;
        for (char& c : reason) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                c = '?';
            }
        }
        std::cout << "error: " << reason << std::endl;
        return 1;
    }
    std::cout << prediction.width << ' ' << prediction.height << ' ' << prediction.bytes
              << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pixcinch::native::StartWithLargePages(argv);
    pixcinch::native::UseBinaryStandardStreams();
    const std::vector<std::string> arguments = pixcinch::native::Arguments(argc, argv);
    if (!arguments.empty() && arguments[0] == "--predict") {
        return Predict(arguments);
    }
    std::ios::sync_with_stdio(false);
    pixcinch::editor::JpegFiles files;
    pixcinch::editor::Editor editor(files);
    pixcinch::editor::RunSession(std::cin, std::cout, editor);
    return 0;
}
