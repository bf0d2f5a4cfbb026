#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/windows/main/main_presenter.h"
#include "frontends/win32/windows/built_view.h"
#include "frontends/win32/windows/built_window.h"

namespace pixcinch {
struct Platform;
struct Thresholds;
}  // namespace pixcinch

namespace pixcinch::win32 {

// The start-up window and the program's home: the controls of its table,
// each event handed to the presenter. Closing it ends the message loop.
class MainWindow final : public BuiltWindow {
public:
    MainWindow(Platform& platform, Thresholds& thresholds);
    ~MainWindow() override;

    // Works on the picture at `path` exactly as if it had been chosen with
    // Select File: from the command line, or dropped onto the window.
    void OpenPicture(const std::string& path);
    // Opens the Shrink Several Pictures window over this one with the
    // pictures, once the message that asks for it has been handled.
    void OpenSeveral(const std::vector<std::string>& pictures);
    // Opens the Compare window, or brings it to the front.
    void OpenCompare();

protected:
    void Command(std::string_view name) override;
    void SliderMoved(std::string_view name, int value) override;
    void DoubleClicked(std::string_view name) override { m_presenter.PreviewDoubleClicked(name); }
    void CloseAsked() override { m_presenter.ExitClicked(); }
    bool EscapeCloses() const override { return false; }
    void Destroyed() override;
    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    class View final : public BuiltView<MainView, MainWindow> {
    public:
        using BuiltView::BuiltView;
        void SetCircle(std::string_view circle, IndicatorColor color,
                       const std::string& why) override {
            m_window.SetCircle(circle, color, why);
        }
        int SliderValue() const override { return m_window.SliderValue("Slider1"); }
        void SetSliderValue(int value) override;
        void SetVisible(std::string_view control, bool visible) override {
            m_window.SetVisible(control, visible);
        }
        void SetToolTip(std::string_view control, const std::string& text) override {
            m_window.SetToolTip(control, text);
        }
        void AskForAttention() override;
        void OpenSeveral(const std::vector<std::string>& pictures) override {
            m_window.OpenSeveral(pictures);
        }
        void OpenCompare() override { m_window.OpenCompare(); }
    };

    void ConfigureSizesClicked();
    void HelpInstructionsClicked();
    void HelpAboutClicked();
    void Dropped(WPARAM drop);

    Platform& m_platform;
    Thresholds& m_thresholds;
    std::vector<std::vector<std::string>> m_severalWaiting;  // for OpenSeveral's message
    View m_view;
    MainPresenter m_presenter;
    // Goes before the presenter it follows.
    std::unique_ptr<class CompareWindow> m_compare;
};

}  // namespace pixcinch::win32
