// The Shrink Several Pictures window's Edit menu: Copy and Paste.

#include "core/platform/platform.h"
#include "core/platform/shown_name.h"
#include "core/windows/clipboard_transfer.h"
#include "core/windows/several/several_presenter.h"

namespace pixcinch {

void SeveralPresenter::CopyClicked() {
    if (m_saved.empty()) {
        Tell("There are no shrunk pictures to copy yet. Press Shrink All first, then copy them.");
        return;
    }
    // No selection stands for the whole list, so Copy with nothing selected takes each saved
    // picture.
    std::vector<int> rows = m_view.SelectedRows("lstPictures");
    if (rows.empty())
        for (int row = 0; row < int(m_pictures.size()); ++row)
            rows.push_back(row);
    const std::set<std::string> saved(m_saved.begin(), m_saved.end());
    std::vector<std::string> results;
    for (const int row : rows) {
        if (row < 0 || row >= int(m_pictures.size()))
            continue;
        // m_resultOf holds the targets Shrink All set out to write, including those that failed or
        // were cancelled, so a target counts only if it is also in m_saved. A picture added after
        // Shrink All has no entry and is passed over.
        const auto result = m_resultOf.find(m_pictures[std::size_t(row)]->path);
        if (result != m_resultOf.end() && saved.count(result->second))
            results.push_back(result->second);
    }
    if (results.empty()) {
        Tell(
            "None of the selected pictures was saved by Shrink All, so there is nothing of them "
            "to copy.");
        return;
    }
    m_view.SetText("lblProgress", "Copying the pictures\u2026");
    const std::size_t count = results.size();
    m_copying =
        StartCopy(m_platform, results, m_clipboardFolder, m_platform.environment().PathSeparator(),
                  [this, count](const CopyOutcome& outcome) {
                      m_copying.reset();
                      if (!outcome.placed) {
                          m_view.SetText("lblProgress", "");
                          Tell(outcome.placed.reason());
                          return;
                      }
                      m_view.SetText("lblProgress", "Copied " + std::to_string(count) +
                                                        (count == 1 ? " picture" : " pictures"));
                  });
}

void SeveralPresenter::PasteClicked() {
    const ClipboardHolding holding = m_platform.clipboard().ClipboardRead();
    // Files come before a picture held as data: they are added under their own paths, and so need
    // no work folder.
    if (!holding.files.empty()) {
        Add(holding.files);
        return;
    }
    if (m_clipboardFolder.empty()) {
        Tell("Pictures cannot be pasted because there is no safe place for the work files.\n\n" +
             m_workProblem);
        return;
    }
    // A failure to read the clipboard is carried over into `saved`, so one check below reports
    // either failure with its own reason.
    const Result<PastedFile> pasted = PastedFileOf(holding);
    const Result<std::string> saved =
        pasted ? SavePasted(*pasted, m_clipboardFolder, m_platform.environment().PathSeparator(),
                            m_platform, Pasting::Beside)
               : Result<std::string>(pasted.status());
    if (!saved) {
        Tell(saved.reason());
        return;
    }
    // From here a pasted picture is like one chosen in the dialog. Its file lies in
    // m_clipboardFolder, which RemoveWork empties when the window's presenter ends, so the listed
    // path lasts no longer than that.
    Add({*saved});
}

}  // namespace pixcinch
