// pixcinch-editor: a keyboard-driven picture editor that takes its keys as
// lines of keystroke notation on standard input and answers each line with
// "ok" or "error: <reason>" on standard output.
//
//   pixcinch-editor --session PICTURE FOLDER
//       the key script's editor: it may open PICTURE and save into FOLDER
//   pixcinch-editor --predict PERCENT|WIDTHxHEIGHT PICTURE FOLDER
//       prints what a run at PERCENT, or to WIDTH x HEIGHT pixels, would
//       save, "WIDTH HEIGHT BYTES", or
//       "error: <reason>" (exit code 1), using FOLDER for its scratch file
//   pixcinch-editor --measure PICTURE
//       prints the picture's size or why it has none (see measure.h)
//   pixcinch-editor --png PICTURE FOLDER
//       writes PICTURE as the clipboard's picture data (a PNG and a bitmap)
//       into FOLDER, and prints "ok" or "error: <reason>" (exit code 1)
//   pixcinch-editor --sandbox-report [--one-line]
//       locks itself down as for a picture and prints each layer's state
//
// Whatever it is asked, it locks itself down before it reads a byte of any
// picture (core/platform/sandbox.h): a hostile picture that takes over the
// decoder finds a process that can read that picture, write in its work
// folder and answer on its pipes, and nothing else.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/large_pages.h"
#include "core/platform/native_files.h"
#include "core/platform/sandbox.h"
#include "editor/clipboard_pictures.h"
#include "editor/editor.h"
#include "editor/measure.h"
#include "editor/picture_files.h"

namespace {

using pixcinch::native::SandboxPolicy;

void Usage() {
    std::cout << "error: usage: pixcinch-editor --session PICTURE FOLDER | --predict "
                 "PERCENT|WIDTHxHEIGHT PICTURE FOLDER | --measure PICTURE | --png PICTURE FOLDER | "
                 "--sandbox-report [--one-line]"
              << std::endl;
}

int Predict(const std::vector<std::string>& arguments) {
    const auto target = pixcinch::editor_protocol::ParsePredictTarget(arguments[0]);
    if (!target) {
        Usage();
        return 2;
    }
    pixcinch::editor::CodecFiles files;
    const pixcinch::editor::Prediction prediction =
        pixcinch::editor::PredictRun(files, arguments[1], *target, arguments[2]);
    if (!prediction.ok()) {
        // One answer is one line: a reason quoting a path could hold a line break.
        std::cout << "error: "
                  << pixcinch::editor::AnswerText(prediction.error,
                                                  pixcinch::editor_protocol::kMaxReasonBytes)
                  << std::endl;
        return 1;
    }
    std::cout << prediction.width << ' ' << prediction.height << ' ' << prediction.bytes
              << std::endl;
    return 0;
}

int Measure(const std::string& picture) {
    std::cout << pixcinch::editor::MeasureAnswer(picture) << std::endl;
    return 0;
}

int ClipboardPictures(const std::vector<std::string>& arguments) {
    const std::string answer = pixcinch::editor::WriteClipboardPictures(arguments[0], arguments[1]);
    std::cout << pixcinch::editor::AnswerText(answer, pixcinch::editor_protocol::kMaxReasonBytes)
              << std::endl;
    return answer == "ok" ? 0 : 1;
}

int Session() {
    std::ios::sync_with_stdio(false);
    pixcinch::editor::CodecFiles files;
    pixcinch::editor::Editor editor(files);
    pixcinch::editor::RunSession(std::cin, std::cout, editor);
    return 0;
}

// What the process may touch, from its own command line; nothing for a
// command line it does not understand.
struct Request {
    std::string mode;
    std::vector<std::string> arguments;
    SandboxPolicy policy;
};

Request Read(int argc, char** argv) {
    Request request;
    // On Windows these come from the wide command line, so a path in any letters arrives whole.
    const std::vector<std::string> all = pixcinch::native::Arguments(argc, argv);
    if (all.empty())
        return request;
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    const std::string& mode = all[0];
    if (mode == "--session" && rest.size() == 2)
        request.policy = {{rest[0]}, rest[1]};
    else if (mode == "--predict" && rest.size() == 3)
        request.policy = {{rest[1]}, rest[2]};
    else if (mode == "--png" && rest.size() == 2)
        request.policy = {{rest[0]}, rest[1]};
    else if (mode == "--measure" && rest.size() == 1)
        request.policy = {{rest[0]}, {}};
    else if (!(mode == "--sandbox-report" &&
               (rest.empty() || (rest.size() == 1 && rest[0] == "--one-line"))))
        return request;
    request.mode = mode;
    request.arguments = rest;
    return request;
}

int SandboxReport(const std::vector<pixcinch::native::SandboxLayer>& layers, bool oneLine) {
    if (!oneLine) {
        std::cout << pixcinch::native::SandboxReportText(layers) << std::flush;
        return 0;
    }
    std::string line;
    for (const auto& layer : layers) {
        const bool version = layer.state.rfind("abi ", 0) == 0;
        line += (line.empty() ? "" : ", ") + layer.name + " " +
                (!layer.active ? "off"
                 : version     ? layer.state
                               : "on");
    }
    std::cout << line << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Starting again for huge pages runs the program anew, so it comes first:
    // after the lock-down no program can be started.
    pixcinch::native::StartWithLargePages(argv);
    pixcinch::native::UseBinaryStandardStreams();
    const Request request = Read(argc, argv);
    const auto layers = pixcinch::native::LockDown(request.policy);
    if (request.mode == "--session")
        return Session();
    if (request.mode == "--predict")
        return Predict(request.arguments);
    if (request.mode == "--png")
        return ClipboardPictures(request.arguments);
    if (request.mode == "--measure")
        return Measure(request.arguments[0]);
    if (request.mode == "--sandbox-report")
        return SandboxReport(layers, !request.arguments.empty());
    Usage();
    return 2;
}
