#pragma once

// The small pictures of a list's rows: decoded by the editor at the list's
// thumbnail size, only for the rows in view and a few at a time, so a long
// list scrolled through starts no more editors than a short one. Never a
// file's embedded thumbnail: the editor decodes the picture itself.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/picture_pixels.h"
#include "core/windows/window_view.h"

namespace pixcinch {

class RowThumbnails {
public:
    // How many pictures are decoded at once.
    static constexpr int kAtOnce = 3;

    // `shown` is told, on the event thread, that a picture's thumbnail came.
    RowThumbnails(PictureViewer& viewer, std::function<void(int id)> shown);

    struct Wanted {
        int id = 0;
        std::string path;
    };
    // The pictures now in view, top first: the work of those scrolled away
    // stops, and those not yet had are asked for while fewer than kAtOnce
    // are being decoded.
    void Want(const std::vector<Wanted>& inView, DevicePixels room);
    // The thumbnail of a picture; none while it is decoded or when it failed.
    std::shared_ptr<const RgbPicture> Of(int id) const;
    // The picture has left the list.
    void Forget(int id);

private:
    struct Entry {
        std::unique_ptr<PixelJob> job;
        bool answered = false;
        std::shared_ptr<const RgbPicture> picture;
    };
    void OnAnswer(int id, const Result<RgbPicture>& picture);
    void StartMore();
    int Working() const;

    PictureViewer& m_viewer;
    std::function<void(int)> m_shown;
    std::map<int, Entry> m_entries;
    std::vector<Wanted> m_inView;  // as last told, top first
    DevicePixels m_room;
};

}  // namespace pixcinch
