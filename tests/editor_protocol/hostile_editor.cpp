// A stand-in for an editor taken over by a hostile picture, for the tests of
// the launchers: it takes the editor's command lines and, by the name of the
// picture it is given, misbehaves as such an editor could.
//
//   flood        writes without end and never ends a line
//   flood-lines  answers "ok" without end, asked or not
//   stall        says nothing and never ends
//   stall-rows   asked for pixels, sends a true header and half the rows,
//                then says nothing more and never ends (else as stall)
//   fill         writes a file into its work folder without end (up to 1 GiB)
//   anything     else answers as a well-behaved editor would

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Flood(const std::string& chunk) {
    for (;;)
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
}

void Fill(const std::string& folder) {
    std::ofstream junk(folder + "/junk.bin", std::ios::binary);
    const std::string chunk(1 << 20, 'j');
    for (int i = 0; i < 1024 && junk; ++i) {
        junk.write(chunk.data(), std::streamsize(chunk.size()));
        junk.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::minutes(10));
}

void Word(std::string& out, unsigned value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

// The header the editor writes for `width` x `height` rows of RGB, and half the rows.
void HalfAnAnswer(unsigned width, unsigned height) {
    std::string answer = "PXRG";
    for (unsigned word : {1u, 1u, width, height, width * 3})
        Word(answer, word);
    answer.append(std::size_t(width) * 3 * (height / 2), 'r');
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return 2;
    const std::string& mode = args[0];
    // The folder follows the picture; a details rule may follow the folder.
    const std::size_t at = mode == "--predict" && args.size() > 2  ? 2
                           : mode == "--pixels" && args.size() > 3 ? 3
                                                                   : 1;
    const std::string picture = args[at];
    const std::string folder = args.size() > at + 1 ? args[at + 1] : args.back();
    const std::string name = BaseName(picture);
    if (name == "flood")
        Flood(std::string(65536, 'x'));
    if (name == "flood-lines")
        Flood("ok\n");
    if (name == "stall-rows" && mode == "--pixels")
        HalfAnAnswer(unsigned(std::stoul(args[1])), unsigned(std::stoul(args[2])));
    if (name == "stall" || name == "stall-rows")
        std::this_thread::sleep_for(std::chrono::minutes(10));
    if (name == "fill")
        Fill(folder);
    if (mode == "--measure")
        std::fputs("size 640 480\n", stdout);
    else if (mode == "--predict")
        std::fputs("320 240 12345\n", stdout);
    else
        for (int c; (c = std::getchar()) != EOF;)
            if (c == '\n')
                std::fputs("ok\n", stdout), std::fflush(stdout);
    return 0;
}
