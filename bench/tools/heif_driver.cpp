// A command-line door to the HEIF decoder for bench/heif.sh: decodes the
// picture once and prints its upright size and the decode's wall time; with
// --locked, inside the editor's lock-down, as the editor would.
//
// usage: heif_driver [--locked] PICTURE

#include <chrono>
#include <cstdio>
#include <string>

#include "core/codec/sources/sources.h"
#include "core/platform/sandbox.h"

int main(int argc, char** argv) {
    const bool locked = argc == 3 && std::string(argv[1]) == "--locked";
    if (argc != 2 && !locked) {
        std::fprintf(stderr, "usage: heif_driver [--locked] PICTURE\n");
        return 2;
    }
    const std::string path = argv[argc - 1];
    if (locked)
        pixcinch::native::LockDown({{path}, {}});
    const auto start = std::chrono::steady_clock::now();
    const auto picture = pixcinch::codec::DecodeHeif(path);
    const auto end = std::chrono::steady_clock::now();
    if (!picture.ok()) {
        std::printf("refused %s (%s)\n", picture.detail.c_str(), picture.libraryMessage.c_str());
        return 1;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    std::printf("%d %d %lld\n", picture.width, picture.height, static_cast<long long>(ms));
    return 0;
}
