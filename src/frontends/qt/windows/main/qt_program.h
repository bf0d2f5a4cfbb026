#pragma once

namespace pixcinch {

// The Qt program: answers --help and --version, or opens the main window,
// with the picture the command line names.
int RunQtProgram(int argc, char* argv[]);

}  // namespace pixcinch
