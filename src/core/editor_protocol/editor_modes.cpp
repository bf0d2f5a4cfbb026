// The editor's command lines and the work folder's cap.

#include "core/editor_protocol/editor_modes.h"

#include <algorithm>
#include <limits>

namespace pixcinch::editor_protocol {

std::vector<std::string> MeasureArguments(const std::string& picture) {
    return {"--measure", picture};
}

std::vector<std::string> PredictArguments(int percent, const std::string& picture,
                                          const std::string& scratchFolder) {
    return {"--predict", std::to_string(percent), picture, scratchFolder};
}

std::vector<std::string> SessionArguments(const std::string& picture,
                                          const std::string& workFolder) {
    return {"--session", picture, workFolder};
}

std::vector<std::string> SandboxReportArguments() {
    return {"--sandbox-report", "--one-line"};
}

std::int64_t WorkFolderCap(std::int64_t pictureBytes) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max() / 4;
    return std::max(kWorkFolderFloorBytes, std::clamp<std::int64_t>(pictureBytes, 0, kLargest) * 4);
}

}  // namespace pixcinch::editor_protocol
