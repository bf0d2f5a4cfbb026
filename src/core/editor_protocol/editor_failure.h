#pragma once

// Why the editor gave no answer to believe, in the window's own words. These
// texts never quote the editor: what it wrote is the attacker's, if anyone's.

#include <string>

namespace pixcinch::editor_protocol {

enum class EditorFailure {
    TimedOut,        // it passed its deadline and was ended
    TooMuchOutput,   // it wrote more than its answer may hold and was ended
    NoAnswer,        // it ended (or crashed) without a whole answer
    Malformed,       // its answer breaks the protocol
    WorkFolderFull,  // it wrote far more into its work folder than a result needs
};

// A sentence or two for a message box or a tooltip.
std::string FailureText(EditorFailure failure);

// The same, as the words in brackets after "The image editor ended before
// the picture was shrunk".
std::string FailureReason(EditorFailure failure);

}  // namespace pixcinch::editor_protocol
