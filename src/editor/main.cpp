// pixcinch-editor: a keyboard-driven picture editor that takes its keys as
// lines of keystroke notation on standard input and answers each line with
// "ok" or "error: <reason>" on standard output.
//
//   pixcinch-editor --session PICTURE FOLDER [--details=RULE]
//       the key script's editor: it may open PICTURE and save into FOLDER
//   pixcinch-editor --predict PERCENT|WIDTHxHEIGHT PICTURE FOLDER [--details=RULE]
//       prints what a run at PERCENT, or to WIDTH x HEIGHT pixels, would
//       save, "WIDTH HEIGHT BYTES kept:...", or
//       "error: <reason>" (exit code 1), using FOLDER for its scratch file
//   RULE (editor_modes.h) says what of the picture's details a saved
//   picture keeps: date-camera (without the option too), location, none
//   pixcinch-editor --measure PICTURE
//       prints the picture's size or why it has none (see measure.h)
//   pixcinch-editor --pixels MAXW MAXH PICTURE
//       the picture's pixels for the window, fitted within MAXW x MAXH (see pixels.h)
//   pixcinch-editor --view-session ORIGINAL [FOLDER]
//       a Compare window's pictures, region by region (see view_session.h)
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
#include "editor/pixels.h"
#include "editor/view_session.h"

namespace {

using pixcinch::native::SandboxPolicy;

void Usage() {
    std::cout
        << "error: usage: pixcinch-editor --session PICTURE FOLDER | --predict "
           "PERCENT|WIDTHxHEIGHT PICTURE FOLDER, each [--details=date-camera|location|none] | "
           "--measure PICTURE | --pixels MAXW MAXH PICTURE | --view-session ORIGINAL [FOLDER] | "
           "--png PICTURE FOLDER | --sandbox-report [--one-line]"
        << std::endl;
}

int Predict(const std::vector<std::string>& arguments, pixcinch::DetailsRule details) {
    const auto target = pixcinch::editor_protocol::ParsePredictTarget(arguments[0]);
    if (!target) {
        Usage();
        return 2;
    }
    pixcinch::editor::CodecFiles files(details);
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
    std::cout << prediction.width << ' ' << prediction.height << ' ' << prediction.bytes << ' '
              << pixcinch::editor_protocol::KeptField(prediction.kept) << std::endl;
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

int Pixels(const std::vector<std::string>& arguments) {
    const auto width = pixcinch::editor_protocol::ParseSide(arguments[0]);
    const auto height = pixcinch::editor_protocol::ParseSide(arguments[1]);
    if (!width || !height) {
        Usage();
        return 2;
    }
    return pixcinch::editor::AnswerPixels(std::cout, arguments[2], *width, *height);
}

int ViewSession(const std::vector<std::string>& arguments) {
    std::ios::sync_with_stdio(false);
    return pixcinch::editor::RunViewSession(std::cin, std::cout, arguments[0],
                                            arguments.size() > 1 ? arguments[1] : std::string());
}

int Session(pixcinch::DetailsRule details) {
    std::ios::sync_with_stdio(false);
    pixcinch::editor::CodecFiles files(details);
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
    pixcinch::DetailsRule details = pixcinch::DetailsRule::DateAndCamera;
};

// Takes a last "--details=RULE" off a session's or a prediction's
// arguments; false for an option that names no rule.
bool TakeDetails(std::vector<std::string>& rest, std::size_t plainCount, Request& request) {
    if (rest.size() != plainCount + 1)
        return true;
    const auto details = pixcinch::editor_protocol::ParseDetailsOption(rest.back());
    if (!details)
        return false;
    request.details = *details;
    rest.pop_back();
    return true;
}

Request Read(int argc, char** argv) {
    Request request;
    // On Windows these come from the wide command line, so a path in any letters arrives whole.
    const std::vector<std::string> all = pixcinch::native::Arguments(argc, argv);
    if (all.empty())
        return request;
    std::vector<std::string> rest(all.begin() + 1, all.end());
    const std::string& mode = all[0];
    if ((mode == "--session" && !TakeDetails(rest, 2, request)) ||
        (mode == "--predict" && !TakeDetails(rest, 3, request)))
        return request;
    if (mode == "--session" && rest.size() == 2)
        request.policy = {{rest[0]}, rest[1]};
    else if (mode == "--predict" && rest.size() == 3)
        request.policy = {{rest[1]}, rest[2]};
    else if (mode == "--png" && rest.size() == 2)
        request.policy = {{rest[0]}, rest[1]};
    else if (mode == "--measure" && rest.size() == 1)
        request.policy = {{rest[0]}, {}};
    else if (mode == "--pixels" && rest.size() == 3)
        request.policy = {{rest[2]}, {}};
    else if (mode == "--view-session" && (rest.size() == 1 || rest.size() == 2))
        // The results are read where the window's predictions and runs leave
        // them; nothing is written anywhere.
        request.policy = {{rest[0]}, rest.size() == 2 ? rest[1] : std::string(), true};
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
        return Session(request.details);
    if (request.mode == "--predict")
        return Predict(request.arguments, request.details);
    if (request.mode == "--png")
        return ClipboardPictures(request.arguments);
    if (request.mode == "--measure")
        return Measure(request.arguments[0]);
    if (request.mode == "--pixels")
        return Pixels(request.arguments);
    if (request.mode == "--view-session")
        return ViewSession(request.arguments);
    if (request.mode == "--sandbox-report")
        return SandboxReport(layers, !request.arguments.empty());
    Usage();
    return 2;
}
