// The window's words for an editor that gave no answer to believe.

#include "core/editor_protocol/editor_failure.h"

namespace pixcinch::editor_protocol {

// Maps each EditorFailure to fixed English text through two parallel switches: whole sentences
// that can stand alone, and a lower-case clause without a full stop that fits inside another
// sentence. The enum value is the only input, so nothing the editor wrote can reach either text. A
// new enumerator needs a case in both.
std::string FailureText(EditorFailure failure) {
    switch (failure) {
        case EditorFailure::TimedOut:
            return "The program that reads pictures took too long and was stopped.";
        case EditorFailure::TooMuchOutput:
            return "The program that reads pictures gave a far longer answer than it may, so it "
                   "was stopped. The picture may have been made to attack this program.";
        case EditorFailure::NoAnswer:
            return "The program that reads pictures stopped without an answer. The picture may "
                   "be damaged, or made to attack this program.";
        case EditorFailure::Malformed:
            return "The program that reads pictures gave an answer that makes no sense. The "
                   "picture may have been made to attack this program.";
        case EditorFailure::WorkFolderFull:
            return "The program that reads pictures wrote far more than the picture could need, "
                   "so it was stopped and what it wrote was removed. The picture may have been "
                   "made to attack this program; it is unchanged.";
    }
    // Reached only by a value that no case names, such as one cast from an integer. The switch has
    // no default, so a compiler that warns about unhandled enumerators can still point out a
    // forgotten case.
    return "The program that reads pictures failed.";
}

std::string FailureReason(EditorFailure failure) {
    switch (failure) {
        case EditorFailure::TimedOut:
            return "it took too long and was stopped";
        case EditorFailure::TooMuchOutput:
            return "its answer was far too long, so it was stopped";
        case EditorFailure::NoAnswer:
            return "it stopped without an answer";
        case EditorFailure::Malformed:
            return "its answer made no sense, so it was stopped";
        case EditorFailure::WorkFolderFull:
            return "it wrote far more than the picture could need, so it was stopped and what "
                   "it wrote was removed";
    }
    // The same fallback in clause form, so the surrounding sentence stays whole.
    return "it failed";
}

}  // namespace pixcinch::editor_protocol
