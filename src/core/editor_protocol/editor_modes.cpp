// The editor's command lines and the work folder's cap.

#include "core/editor_protocol/editor_modes.h"

#include <algorithm>
#include <limits>

namespace pixcinch::editor_protocol {

std::vector<std::string> MeasureArguments(const std::string& picture) {
    return {"--measure", picture};
}

std::vector<std::string> PredictArguments(const ShrinkTarget& target, const std::string& picture,
                                          const std::string& scratchFolder) {
    return {"--predict", target.PredictArgument(), picture, scratchFolder};
}

std::optional<ShrinkTarget> ParsePredictTarget(const std::string& text) {
    const std::size_t x = text.find('x');
    const auto number = [](const std::string& digits) -> std::optional<int> {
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
    const auto height = number(text.substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1) {
        return std::nullopt;
    }
    return ShrinkTarget::Pixels(*width, *height);
}

std::vector<std::string> SessionArguments(const std::string& picture,
                                          const std::string& workFolder) {
    return {"--session", picture, workFolder};
}

std::vector<std::string> SandboxReportArguments() {
    return {"--sandbox-report", "--one-line"};
}

std::vector<std::string> ClipboardArguments(const std::string& picture, const std::string& folder) {
    return {"--png", picture, folder};
}

std::int64_t WorkFolderCap(std::int64_t pictureBytes) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() / 4;
    return std::max(kWorkFolderFloorBytes, std::clamp<std::int64_t>(pictureBytes, 0, kLargest) * 4);
}

}  // namespace pixcinch::editor_protocol
