// A thin command-line door to the codec for the benchmark scripts:
//   codec_driver measure <picture>
//   codec_driver shrink <input> <output> <horizontal%> <vertical%>
// Prints "ok <width> <height>" or "error: <detail>"; exit status 0 on success.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/jpeg/jpeg_codec.h"

int main(int argc, char** argv) {
    using namespace pixcinch::jpeg;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "measure" && argc == 3) {
        const Measurement m = MeasureJpeg(argv[2]);
        if (!m.ok()) {
            std::printf("error: %s\n", m.detail.c_str());
            return 1;
        }
        std::printf("ok %d %d\n", m.width, m.height);
        return 0;
    }
    if (command == "shrink" && argc == 6) {
        const ShrinkResult r = ShrinkJpeg(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
        if (!r.ok()) {
            std::printf("error: %s\n", r.detail.c_str());
            return 1;
        }
        std::printf("ok %d %d\n", r.width, r.height);
        return 0;
    }
    std::fprintf(stderr, "usage: %s measure <picture> | shrink <in> <out> <h%%> <v%%>\n", argv[0]);
    return 2;
}
