// pixcinch-editor: a keyboard-driven picture editor that takes its keys as
// lines of keystroke notation on standard input and answers each line with
// "ok" or "error: <reason>" on standard output.

#include <iostream>

#include "editor/editor.h"

int main() {
    std::ios::sync_with_stdio(false);
    pixcinch::editor::JpegFiles files;
    pixcinch::editor::Editor editor(files);
    pixcinch::editor::RunSession(std::cin, std::cout, editor);
    return 0;
}
