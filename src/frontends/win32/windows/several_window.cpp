#include "frontends/win32/windows/several_window.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <thread>

#include "core/platform/platform.h"
#include "core/windows/several/list_cell_tip.h"
#include "frontends/win32/windows/main_window.h"
#include "platform/win32/wide_text.h"

namespace pixcinch::win32 {

void SeveralWindow::View::SetRow(std::string_view list, int index, const ListRow& row) {
    std::vector<ListCellLook> cells;
    for (const MeasureCell& cell : row.cells)
        cells.push_back({cell.text, cell.color, ListCellTip(cell, row)});
    m_window.SetListRow(list, index, cells, row.greyed);
}

SeveralWindow::SeveralWindow(HWND owner, Platform& platform, const Thresholds& thresholds,
                             const std::vector<std::string>& pictures)
    : BuiltWindow(SeveralWindowDesign(), owner),
      m_view(*this),
      m_presenter(m_view, platform, thresholds,
                  int(std::max(1u, std::thread::hardware_concurrency()))) {
    DragAcceptFiles(hwnd(), TRUE);
    m_presenter.Load(pictures);
}

void SeveralWindow::Command(std::string_view name) {
    if (name == "cmdAdd")
        m_presenter.AddClicked();
    else if (name == "cmdRemove")
        m_presenter.RemoveClicked();
    else if (name == "cmdShrinkAll")
        m_presenter.ShrinkAllClicked();
    else if (name == "cmdSendAll")
        m_presenter.SendAllClicked();
    else if (name == "cmdCancel")
        m_presenter.CancelClicked();
    else if (name == "cmdClose")
        m_presenter.CloseClicked();
    else if (name == "mnuEditCopy")
        m_presenter.CopyClicked();
    else if (name == "mnuEditPaste")
        m_presenter.PasteClicked();
    else if (name == "optSide" || name == "optPercent")
        m_presenter.SizeByChosen();
}

void SeveralWindow::Edited(std::string_view name) {
    if (name == "txtLimit")
        m_presenter.LimitEdited();
    else if (name == "txtSide")
        m_presenter.SideEdited();
}

void SeveralWindow::SliderMoved(std::string_view, int value) {
    m_presenter.SliderChanged(value);
}

bool SeveralWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_NOTIFY) {
        // Delete in the list is the Remove button.
        const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
        if (key->hdr.hwndFrom == control("lstPictures") && key->hdr.code == LVN_KEYDOWN &&
            key->wVKey == VK_DELETE && IsWindowEnabled(control("cmdRemove")))
            m_presenter.RemoveClicked();
        return false;
    }
    if (message != WM_DROPFILES)
        return false;
    const auto drop = reinterpret_cast<HDROP>(wParam);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> pictures;
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), UINT(name.size())));
        pictures.push_back(Narrow(name));
    }
    DragFinish(drop);
    m_presenter.Add(pictures);
    result = 0;
    return true;
}

}  // namespace pixcinch::win32
