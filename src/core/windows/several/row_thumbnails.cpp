#include "core/windows/several/row_thumbnails.h"

#include <algorithm>

namespace pixcinch {

RowThumbnails::RowThumbnails(PictureViewer& viewer, std::function<void(int id)> shown)
    : m_viewer(viewer), m_shown(std::move(shown)) {}

int RowThumbnails::Working() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto& entry) { return !entry.second.answered; }));
}

void RowThumbnails::Want(const std::vector<Wanted>& inView, DevicePixels room) {
    // A picture scrolled away before its answer is asked for again when it
    // comes back into view.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const bool seen = std::any_of(inView.begin(), inView.end(),
                                      [&](const Wanted& wanted) { return wanted.id == it->first; });
        it = !it->second.answered && !seen ? m_entries.erase(it) : std::next(it);
    }
    m_inView = inView;
    m_room = room;
    StartMore();
}

// Also after each answer: the rows still in view wait for no scroll or
// measurement to be asked for once a decode is free.
void RowThumbnails::StartMore() {
    if (m_room.width < 1 || m_room.height < 1)
        return;
    const std::vector<Wanted> inView = m_inView;  // an answer given at once may change it
    const DevicePixels room = m_room;
    for (const Wanted& wanted : inView) {
        if (Working() >= kAtOnce)
            return;
        if (m_entries.count(wanted.id))
            continue;
        const int id = wanted.id;
        // Entered before the start, so an answer given at once finds it.
        Entry& entry = m_entries[id];
        entry.job = m_viewer.StartPreview(
            wanted.path, room.width, room.height,
            [this, id](const Result<RgbPicture>& picture) { OnAnswer(id, picture); });
    }
}

void RowThumbnails::OnAnswer(int id, const Result<RgbPicture>& picture) {
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    // The job stays until the picture is forgotten: it is not ended from
    // within its own answer.
    found->second.answered = true;
    if (picture)
        found->second.picture = std::make_shared<const RgbPicture>(*picture);
    m_shown(id);
    StartMore();
}

std::shared_ptr<const RgbPicture> RowThumbnails::Of(int id) const {
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : found->second.picture;
}

void RowThumbnails::Forget(int id) {
    m_entries.erase(id);
    std::erase_if(m_inView, [id](const Wanted& wanted) { return wanted.id == id; });
}

}  // namespace pixcinch
