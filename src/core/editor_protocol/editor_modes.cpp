// The editor's command lines and the work folder's cap.

#include "core/editor_protocol/editor_modes.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pixcinch::editor_protocol {

// Builds the argument list that starts the editor in each mode, and reads back the short texts the
// two programs exchange. The order of the list elements is part of the protocol, so both sides
// must change together. The details rule and the kept field are parsed by way of the same table or
// function that writes them, which keeps the two directions from drifting apart. Parsers answer
// bad text with an empty optional instead of throwing.
std::vector<std::string> MeasureArguments(const std::string& picture) {
    return {"--measure", picture};
}

std::vector<std::string> PredictArguments(const ShrinkTarget& target, const std::string& picture,
                                          const std::string& scratchFolder, DetailsRule details) {
    return {"--predict", target.PredictArgument(), picture, scratchFolder, DetailsOption(details)};
}

std::optional<ShrinkTarget> ParsePredictTarget(const std::string& text) {
    const std::size_t x = text.find('x');
    const auto number = [](const std::string& digits) -> std::optional<int> {
        // Six digits give at most 999999, so std::stoi can neither overflow nor throw. The empty
        // check is needed because find_first_not_of finds nothing wrong in an empty string.
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoi(digits);
    };
    if (x == std::string::npos) {
        const auto percent = number(text);
        return percent ? std::optional<ShrinkTarget>(ShrinkTarget(*percent)) : std::nullopt;
    }
    const auto width = number(text.substr(0, x));
    // Only the first 'x' splits the text: "1600x1067" gives 1600 and 1067, while "10x20x30" leaves
    // "20x30" here, which fails the digit check.
    const auto height = number(text.substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1) {
        return std::nullopt;
    }
    return ShrinkTarget::Pixels(*width, *height);
}

std::vector<std::string> SessionArguments(const std::string& picture, const std::string& workFolder,
                                          DetailsRule details) {
    return {"--session", picture, workFolder, DetailsOption(details)};
}

namespace {

struct RuleName {
    DetailsRule rule;
    const char* option;
};
// The first entry doubles as the fallback of DetailsOption, so the order matters.
constexpr RuleName kRuleNames[] = {
    {DetailsRule::DateAndCamera, "--details=date-camera"},
    {DetailsRule::AlsoLocation, "--details=location"},
    {DetailsRule::Nothing, "--details=none"},
};

}  // namespace

std::string DetailsOption(DetailsRule details) {
    for (const RuleName& name : kRuleNames)
        if (name.rule == details)
            return name.option;
    return kRuleNames[0].option;
}

std::optional<DetailsRule> ParseDetailsOption(const std::string& text) {
    for (const RuleName& name : kRuleNames)
        if (text == name.option)
            return name.rule;
    return std::nullopt;
}

std::string KeptField(const KeptDetails& kept) {
    std::string names;
    // The order of the pairs fixes the order of the names, and the comma is added only after an
    // earlier name: date and location without camera give "kept:date,location".
    for (const auto& [held, name] : {std::pair{kept.date, "date"}, std::pair{kept.camera, "camera"},
                                     std::pair{kept.location, "location"}})
        if (held)
            names += (names.empty() ? "" : ",") + std::string(name);
    return "kept:" + (names.empty() ? std::string("none") : names);
}

std::optional<KeptDetails> ParseKeptField(std::string_view field) {
    // Exactly the field the editor writes for one of the eight sets.
    for (int bits = 0; bits < 8; ++bits) {
        // Each bit sets one flag, so 0 to 7 cover every combination; 5 sets the first and third.
        // Comparing with the written form refuses names in another order, repeated names and stray
        // blanks.
        const KeptDetails kept{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        if (field == KeptField(kept))
            return kept;
    }
    return std::nullopt;
}

std::vector<std::string> SandboxReportArguments() {
    return {"--sandbox-report", "--one-line"};
}

std::vector<std::string> PixelsArguments(int maxWidth, int maxHeight, const std::string& picture) {
    return {"--pixels", std::to_string(maxWidth), std::to_string(maxHeight), picture};
}

std::vector<std::string> ViewSessionArguments(const std::string& original,
                                              const std::string& folder) {
    return {"--view-session", original, folder};
}

std::optional<int> ParseSide(const std::string& text) {
    // A leading zero is refused, so "0" fails and each number has one spelling. Five digits keep
    // std::stoi in range; 65536 to 99999 are left for the check below.
    if (text.empty() || text.size() > 5 || text[0] == '0' ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int side = std::stoi(text);
    return side <= 65535 ? std::optional<int>(side) : std::nullopt;
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and a UTF-8
    // name would be taken for control characters.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 ||
               c == 0x7F;
    });
}

std::vector<std::string> ClipboardArguments(const std::string& picture, const std::string& folder) {
    return {"--png", picture, folder};
}

std::int64_t WorkFolderCap(std::int64_t pictureBytes) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() / 4;
    // Clamping comes before multiplying, so the product cannot overflow, and a negative size
    // counts as 0. A 10 MiB picture would give 40 MiB and gets the 64 MiB floor; a 20 MiB one gets
    // 80 MiB.
    return std::max(kWorkFolderFloorBytes, std::clamp<std::int64_t>(pictureBytes, 0, kLargest) * 4);
}

}  // namespace pixcinch::editor_protocol
