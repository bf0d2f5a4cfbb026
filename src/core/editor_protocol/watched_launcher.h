#pragma once

// The editor launcher the windows use: the system's own, with each running
// editor's work folder watched. An editor that adds more to its folder than
// WorkFolderCap allows for its picture is ended, what it added is removed,
// and the window is told so in its own words; the user's picture, outside
// the folder, is never touched. Sessions and predictions are watched;
// --measure writes nothing.

#include <memory>
#include <string>

#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"
#include "core/platform/file_system.h"

namespace pixcinch::editor_protocol {

class WatchedEditorLauncher final : public EditorLauncher {
public:
    WatchedEditorLauncher(EditorLauncher& inner, FileSystem& files, Clock& clock)
        : m_inner(inner), m_files(files), m_clock(clock) {}

    Result<std::shared_ptr<EditorChannel>> StartEditor(const std::string& picture,
                                                       const std::string& workFolder) override;
    std::unique_ptr<PredictionJob> StartPrediction(
        const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
        std::function<void(const Result<PredictedRun>&)> done) override;
    Result<std::string> MeasureInEditor(const std::string& picture) override {
        return m_inner.MeasureInEditor(picture);
    }
    // Bounded by the picture's pixels, which the window checks as it reads them.
    Result<std::string> ClipboardPicturesInEditor(const std::string& picture,
                                                  const std::string& folder) override {
        return m_inner.ClipboardPicturesInEditor(picture, folder);
    }

    // The most entries looked at in a work folder; an editor that makes more
    // is over its cap too.
    static constexpr std::size_t kMaxEntries = 10'000;

private:
    EditorLauncher& m_inner;
    FileSystem& m_files;
    Clock& m_clock;
};

}  // namespace pixcinch::editor_protocol
