#pragma once

// The Compare window on Windows: the native controls of its table, its
// picture area drawn from the presenter's frames (pixels the editor
// answered, turned into device-independent bitmaps here; no picture file is
// read, and no imaging library is used), its keys and drags handed to the
// presenter. The window is per-monitor DPI aware, so its sizes are device
// pixels already.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/windows/compare/compare_presenter.h"
#include "frontends/win32/windows/built_view.h"
#include "frontends/win32/windows/built_window.h"

namespace pixcinch::win32 {

class CompareWindow final : public BuiltWindow {
public:
    // `follow` is told the presenter once it is made and nothing once the
    // window is gone.
    CompareWindow(HWND owner, PictureViewer& viewer, std::function<void(ResultFollower*)> follow);
    ~CompareWindow() override;

    const ComparePresenter& presenter() const { return m_presenter; }

protected:
    void Command(std::string_view name) override;
    void Destroyed() override;
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    class View final : public BuiltView<CompareView, CompareWindow> {
    public:
        using BuiltView::BuiltView;
        void ShowFrame(const CompareFrame& frame) override { m_window.ShowFrame(frame); }
    };

    // One side's pixels as a bottom-up-free 24-bit DIB: BGR rows padded to
    // four bytes.
    struct Bitmap {
        std::shared_ptr<const RgbPicture> from;  // converted once, however often moved
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> bgr;
        DeviceRect at;
    };

    void ShowFrame(const CompareFrame& frame);
    // Converts new pixels only; pixels already held only move.
    static void Take(Bitmap& bitmap, const CompareFrame::Side& side);
    void TellSize();
    void Paint(HDC dc, const RECT& area);
    static void Draw(HDC dc, const Bitmap& bitmap, const RECT& clip);
    bool Key(WPARAM key);
    void Mouse(UINT message, LPARAM at);
    static LRESULT CALLBACK AreaProc(HWND area, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);

    View m_view;
    ComparePresenter m_presenter;
    std::function<void(ResultFollower*)> m_follow;
    HWND m_area = nullptr;
    CompareFrame::Showing m_showing = CompareFrame::Showing::Split;
    int m_dividerX = 0;
    Bitmap m_original;
    Bitmap m_result;
    enum class Drag { None, Divider, Pan } m_drag = Drag::None;
    POINT m_dragFrom{};
};

}  // namespace pixcinch::win32
