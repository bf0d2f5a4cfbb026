#pragma once

// The Shrink Several Pictures window on Windows: the native controls of its
// table, each event handed to its presenter. Files dropped onto it are added.

// clang-format off
#include "platform/win32/windows_api.h"
#include <commctrl.h>
// clang-format on

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/windows/several/several_presenter.h"
#include "frontends/win32/windows/built_view.h"
#include "frontends/win32/windows/built_window.h"

namespace pixcinch {
// Declarations are enough here, since both types are used only by reference.
struct Platform;
struct Thresholds;
}  // namespace pixcinch

namespace pixcinch::win32 {

class SeveralWindow final : public BuiltWindow {
public:
    SeveralWindow(HWND owner, Platform& platform, const Thresholds& thresholds,
                  const std::vector<std::string>& pictures);

    // Read-only access, so outside code can look at the state but not drive it.
    const SeveralPresenter& presenter() const { return m_presenter; }

protected:
    void Command(std::string_view name) override;
    void Edited(std::string_view name) override;
    void SliderMoved(std::string_view name, int value) override;
    // The close box and Escape: a Shrink All under way stops first.
    void CloseAsked() override { m_presenter.CloseClicked(); }
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    class View final : public BuiltView<SeveralView, SeveralWindow> {
    public:
        using BuiltView::BuiltView;
        void SetRowCount(std::string_view list, int count) override {
            m_window.SetListRowCount(list, count);
        }
        void SetRow(std::string_view list, int index, const ListRow& row) override;
        std::vector<int> SelectedRows(std::string_view list) const override {
            return m_window.SelectedListRows(list);
        }
        int SliderValue() const override { return m_window.SliderValue("sldPercent"); }
        void SetSliderValue(int value) override { m_window.SetSliderValue("sldPercent", value); }
        void SetProgress(std::string_view bar, int done, int total) override {
            m_window.SetProgress(bar, done, total);
        }
        void SetVisible(std::string_view control, bool visible) override {
            m_window.SetVisible(control, visible);
        }
        bool IsChosen(std::string_view option) const override { return m_window.IsChecked(option); }
        void SetChosen(std::string_view option, bool chosen) override {
            m_window.SetChecked(option, chosen);
        }
        void SetWarning(std::string_view label, bool warning) override {
            m_window.SetWarning(label, warning);
        }
        RowsInView VisibleRows(std::string_view list) const override;
        DevicePixels RowPictureRoom(std::string_view) const override {
            const int side = m_window.ThumbnailSide();
            return {side, side};
        }
    };

    // The rows' thumbnails: one image of the list's image list per picture,
    // made once from the rows the editor decoded; image 0 is blank.
    int ThumbnailSide() const;
    void ShowThumbnail(int index, const std::shared_ptr<const RgbPicture>& picture);
    HIMAGELIST m_thumbnails = nullptr;
    int m_thumbnailSide = 0;  // the image list's, fixed when it is made
    std::map<const RgbPicture*, std::pair<std::shared_ptr<const RgbPicture>, int>> m_images;

    // Must stay above the presenter, which receives it on construction. Members are destroyed in
    // reverse order, so the view also outlasts the presenter.
    View m_view;
    SeveralPresenter m_presenter;
};

}  // namespace pixcinch::win32
