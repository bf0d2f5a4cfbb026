// libFuzzer entry point: arbitrary bytes through the RTF reader. The reader
// must answer every input with a result, never a crash, a hang or undefined
// behaviour.

#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frontends/qt/rtf/rtfreader.h"

// Qt's font lookup keeps fontconfig patterns for every new family name the
// fuzzer invents; they are cached on purpose, not lost, and not the reader's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text layout needs a gui application; offscreen keeps it off any display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    // Load once up front so the font database's one-time allocations are not
    // taken for leaks of the first input.
    QTextDocument warmUp;
    pixcinch::rtf::LoadRichText(warmUp, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\b x\\par}");
    warmUp.size();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTextDocument document;
    const auto result = pixcinch::rtf::LoadRichText(
        document,
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // An error must say why; a success must have produced a document.
    if (result.ok() != result.detail.isEmpty()) {
        std::abort();
    }
    if (result.ok()) {
        document.size();  // lays the text out, as the Instructions window will
    }
    return 0;
}
