// The main window's Edit menu: Copy and Paste.

#include "core/platform/platform.h"
#include "core/platform/shown_name.h"
#include "core/windows/clipboard_transfer.h"
#include "core/windows/main/main_presenter.h"

namespace pixcinch {

// The result the window shows: the work file once its New Size is shown, or
// the saved picture once it is the current one.
std::string MainPresenter::CopyTarget() const {
    FileSystem& files = m_platform.files();
    // The file's existence alone is not enough: during a run the editor may still be writing it,
    // and m_measuringNew is set until its size is known.
    if (!m_state.WorkFile.empty() && !m_runner.IsRunning() && !m_measuringNew &&
        files.FileExists(m_state.WorkFile))
        return m_state.WorkFile;
    // Saving under a new name moves the work file away, so the saved picture takes over here.
    // Opening another picture changes the dialog's name and ends that.
    if (!m_savedPicture.empty() && m_platform.fileDialog().FileName() == m_savedPicture &&
        files.FileExists(m_savedPicture))
        return m_savedPicture;
    return {};
}

void MainPresenter::AllowCopy(bool allowed) {
    m_view.SetEnabled("mnuEditCopy", allowed);
}

void MainPresenter::CopyClicked() {
    SetProgress("");
    // Worked out afresh on each click, because the file may have gone since the menu item was
    // enabled.
    const std::string target = CopyTarget();
    if (target.empty()) {
        Tell("There is no shrunk picture to copy. Select a file, or press Resize, first.");
        return;
    }
    SetProgress("Copying the picture\u2026");
    const char separator = m_platform.environment().PathSeparator();
    m_copying =
        StartCopy(m_platform, {target}, m_state.WorkDir, separator,
                  [this, target](const CopyOutcome& outcome) {
                      m_copying.reset();
                      if (!outcome.placed) {
                          SetProgress("");
                          Tell(outcome.placed.reason());
                          return;
                      }
                      SetProgress(outcome.missing.empty()
                                      ? "Copied: " + ShownName(target)
                                      : "Copied as a file and a JPEG only: " + outcome.missing);
                  });
}

void MainPresenter::PasteClicked() {
    SetProgress("");
    const ClipboardHolding holding = m_platform.clipboard().ClipboardRead();
    // Files win over picture data and go the way of a drop: several open the window for several
    // pictures, a single one goes through OpenPicture.
    if (!holding.files.empty()) {
        std::vector<DroppedItem> items;
        for (const std::string& file : holding.files)
            items.push_back({true, file});
        Dropped(items);
        return;
    }
    // OpenPicture makes this check too, but SavePasted needs the work folder before that.
    if (m_state.WorkFile.empty()) {
        Tell("Pictures cannot be shrunk because there is no safe place for the work file.\n\n" +
             m_state.WorkFileProblem);
        return;
    }
    // Done before the run is stopped, so a clipboard without a usable picture leaves the current
    // run going.
    const Result<PastedFile> pasted = PastedFileOf(holding);
    if (!pasted) {
        Tell(pasted.reason());
        return;
    }
    // The picture open now may be one pasted before, which this one
    // replaces: its run ends first.
    m_runner.Stop();
    const Result<std::string> saved =
        SavePasted(*pasted, m_state.WorkDir, m_platform.environment().PathSeparator(), m_platform,
                   Pasting::ReplacesPrevious);
    if (!saved) {
        Tell(saved.reason());
        return;
    }
    // From here a pasted picture is treated like a chosen one: it is measured, then shrunk.
    OpenPicture(*saved);
}

}  // namespace pixcinch
