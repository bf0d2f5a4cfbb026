/*
 * Hands the command line to the Qt program and returns its exit code.
 */
#include "frontends/qt/windows/main/qt_program.h"

int main(int argc, char* argv[]) {
    return pixcinch::RunQtProgram(argc, argv);
}
