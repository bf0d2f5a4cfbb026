#pragma once

// The picture viewer both systems use: every preview is one locked-down
// editor started with --pixels, every Compare window one --view-session
// editor, each read on the background's threads and answered on the event
// thread. The window holds only the checked rows it copied out of them.

#include <memory>
#include <string>

#include "core/editor_protocol/editor_modes.h"
#include "core/platform/background.h"
#include "core/platform/editor_runner.h"
#include "core/platform/picture_pixels.h"

namespace pixcinch::editor_protocol {

class EditorPictureViewer final : public PictureViewer {
public:
    // How many preview editors may run at once: a Shrink Several window asks
    // for a thumbnail of every picture, and each editor may take hundreds of
    // megabytes for a large HEIC.
    class Slots;

    // `separators`: the characters that end a folder in this system's paths.
    EditorPictureViewer(EditorRunner& runner, Background& background, std::string separators,
                        EditorLimits limits = {})
        : m_runner(runner),
          m_background(background),
          m_separators(std::move(separators)),
          m_limits(limits),
          m_slots(MakeSlots()) {}

    std::unique_ptr<PixelJob> StartPreview(
        const std::string& picture, int maxWidth, int maxHeight,
        std::function<void(const Result<RgbPicture>&)> done) override;
    std::unique_ptr<ViewSession> StartViewSession(
        const std::string& original,
        std::function<void(const Result<ComparedSizes>&)> ready) override;
    static std::shared_ptr<Slots> MakeSlots();

private:
    EditorRunner& m_runner;
    Background& m_background;
    std::string m_separators;
    EditorLimits m_limits;
    std::shared_ptr<Slots> m_slots;
};

}  // namespace pixcinch::editor_protocol
