/*
 * Connects the controls of the window for several pictures to its presenter. Control events, key
 * presses, scrolling and dropped files go in through Command, Edited, SliderMoved and Handle,
 * while the presenter writes rows back and asks which are in view through View. Thumbnails live in
 * one image list, made when the first row is shown, and m_images remembers which image belongs to
 * which picture. That list fixes its image size for good, so ThumbnailSide answers from it once it
 * exists.
 */
#include "frontends/win32/windows/several_window.h"

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <thread>

#include "core/platform/platform.h"
#include "core/windows/several/list_cell_tip.h"
#include "frontends/win32/windows/main_window.h"
#include "platform/win32/wide_text.h"

namespace pixcinch::win32 {

// Gives each cell its text, colour and tip, then sets the row's thumbnail separately, since the
// image belongs to the list item and not to a cell.
void SeveralWindow::View::SetRow(std::string_view list, int index, const ListRow& row) {
    std::vector<ListCellLook> cells;
    for (const MeasureCell& cell : row.cells)
        cells.push_back({cell.text, cell.color, ListCellTip(cell, row)});
    m_window.SetListRow(list, index, cells, row.greyed);
    m_window.ShowThumbnail(index, row.picture);
}

RowsInView SeveralWindow::View::VisibleRows(std::string_view list) const {
    const HWND view = m_window.control(list);
    const int count = int(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    const int top = int(SendMessageW(view, LVM_GETTOPINDEX, 0, 0));
    // The row cut by the list's foot is in view too.
    const int page = int(SendMessageW(view, LVM_GETCOUNTPERPAGE, 0, 0)) + 1;
    // Cut to the rows that exist: with 20 rows, the top one at index 15 and room for 8 whole ones,
    // page is 9 but only 5 are left. An empty list gives 0.
    return {top, std::max(0, std::min(page, count - top))};
}

namespace {

// The side of a row's thumbnail at 96 dpi.
constexpr int kThumbnailSide = 48;

// A thumbnail centred on a square of the list's background, as a bitmap
// the image list copies.
HBITMAP ThumbnailBitmap(const RgbPicture* picture, int side) {
    // The negative height puts the top row first, and 32-bit rows have no padding, so pixel (x, y)
    // is simply word y * side + x. The caller must delete the bitmap returned.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr)
        return nullptr;
    auto* words = static_cast<std::uint32_t*>(bits);
    const COLORREF back = GetSysColor(COLOR_WINDOW);
    // A COLORREF holds red in its low byte and the bitmap's words hold it in bits 16 to 23, so the
    // channels are put together anew.
    const std::uint32_t fill = std::uint32_t(GetRValue(back)) << 16 |
                               std::uint32_t(GetGValue(back)) << 8 | GetBValue(back);
    std::fill(words, words + std::size_t(side) * side, fill);
    if (picture) {
        // A picture PixelsOf turns down has width and height 0, so nothing is copied and the
        // square stays plain. A larger one is cropped to its top left corner, not scaled; one of
        // 48 × 32 on a side of 48 starts at row 8.
        const PreviewPixels pixels = PixelsOf(*picture);
        const int width = std::min(pixels.width, side);
        const int height = std::min(pixels.height, side);
        const int left = (side - width) / 2;
        const int top = (side - height) / 2;
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels.bgrx.data() + std::size_t(y) * pixels.width, width,
                        words + std::size_t(top + y) * side + left);
    }
    return bitmap;
}

}  // namespace

// An image list keeps the size it was made with, so a later change of dots
// per inch keeps it too rather than splitting a larger bitmap into images.
int SeveralWindow::ThumbnailSide() const {
    // Before the list exists the side follows the window's dots per inch: 48 at 96, 72 at 144.
    return m_thumbnailSide > 0 ? m_thumbnailSide : MulDiv(kThumbnailSide, int(dpi()), 96);
}

// Puts the picture's image on an existing row, adding it to the image list the first time that
// picture is seen. Rows that share one picture object share one image.
void SeveralWindow::ShowThumbnail(int index, const std::shared_ptr<const RgbPicture>& picture) {
    const HWND list = control("lstPictures");
    if (m_thumbnails == nullptr) {
        const int side = ThumbnailSide();
        m_thumbnails = ImageList_Create(side, side, ILC_COLOR32, 8, 8);
        if (m_thumbnails == nullptr)
            return;
        m_thumbnailSide = side;
        // The blank must be the first image added, because index 0 stands for rows without a
        // picture and for images that could not be added.
        const HBITMAP blank = ThumbnailBitmap(nullptr, side);
        ImageList_Add(m_thumbnails, blank, nullptr);
        DeleteObject(blank);
        // The list view owns its image list from here on.
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_thumbnails));
    }
    int image = 0;
    if (picture) {
        auto found = m_images.find(picture.get());
        if (found == m_images.end()) {
            const HBITMAP bitmap = ThumbnailBitmap(picture.get(), ThumbnailSide());
            const int added = bitmap ? ImageList_Add(m_thumbnails, bitmap, nullptr) : -1;
            if (bitmap)
                DeleteObject(bitmap);
            // The map holds the shared pointer as well as the raw one used as key: while the entry
            // lives, the picture's address can't be taken by another picture and bring up the
            // wrong image. A failed add gives -1, is stored as 0 and is not tried again.
            found =
                m_images.emplace(picture.get(), std::make_pair(picture, std::max(0, added))).first;
        }
        image = found->second.second;
    }
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    item.iImage = image;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The presenter is handed the view, so m_view is declared, and therefore built, before it.
// hardware_concurrency may answer 0 when the count is unknown, which is raised to 1.
SeveralWindow::SeveralWindow(HWND owner, Platform& platform, const Thresholds& thresholds,
                             const std::vector<std::string>& pictures)
    : BuiltWindow(SeveralWindowDesign(), owner),
      m_view(*this),
      m_presenter(m_view, platform, thresholds,
                  int(std::max(1u, std::thread::hardware_concurrency()))) {
    DragAcceptFiles(hwnd(), TRUE);
    m_presenter.Load(pictures);
}

// Matches the names of buttons, menu items and options; an unknown name does nothing. Both size
// options lead to one call that doesn't say which was picked.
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

// Returns true only for a drop, which is dealt with completely here. Sizes and notifications are
// passed on to the presenter and still return false.
bool SeveralWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A new height changes which rows are in view just as scrolling does.
    if (message == WM_SIZE)
        m_presenter.RowsScrolled();
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == control("lstPictures") && header->code == LVN_ENDSCROLL)
            m_presenter.RowsScrolled();
        // Delete in the list is the Remove button.
        const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
        // The key is read only after the sender and code show that the notification really is an
        // NMLVKEYDOWN. The button's state is checked because a key press, unlike a click, also
        // arrives while the button is disabled.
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
        // The length asked for leaves out the terminating null, so one more is reserved and the
        // second call's count trims it off: "a.png" needs 6 characters and ends up with 5.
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
