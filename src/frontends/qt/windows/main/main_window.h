#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "core/windows/main/main_presenter.h"
#include "frontends/qt/windows/common/built_controls.h"

namespace pixcinch {

struct Platform;
struct Thresholds;

// The start-up window and the program's home: the controls of its table,
// each event handed to the presenter. Controls carry their design names as
// object names, so tests and accessibility tools find them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Platform& platform, Thresholds& thresholds, QWidget* parent = nullptr);
    ~MainWindow() override;

    const MainWindowState& state() const { return m_presenter.state(); }
    bool IsShrinking() const { return m_presenter.IsShrinking(); }

    // How long the slider must rest before its result is worked out.
    static constexpr int kPredictionPauseMs = MainPresenter::kPredictionPauseMs;

    // Works on the picture at `path` exactly as if it had been chosen with
    // Select File: from the command line, or dropped onto the window.
    void OpenPicture(const QString& path);
    // Opens the Shrink Several Pictures window over this one with the
    // pictures, once the event that asks for it has ended.
    void OpenSeveral(const std::vector<std::string>& pictures);
    // Opens the Compare window, or brings it to the front.
    void OpenCompare();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class View final : public ControlsView<MainView> {
    public:
        View(BuiltControls& controls, QMainWindow* window);
        void SetCircle(std::string_view circle, IndicatorColor color,
                       const std::string& why) override;
        int SliderValue() const override;
        void SetSliderValue(int value) override;
        void SetVisible(std::string_view control, bool visible) override;
        void SetToolTip(std::string_view control, const std::string& text) override;
        void AskForAttention() override;
        void OpenSeveral(const std::vector<std::string>& pictures) override;
        void OpenCompare() override;

    private:
        QMainWindow* m_window;
    };

    void ConnectEvents();
    void SizeAndCentre();
    void ConfigureSizesClicked();
    void HelpInstructionsClicked();
    void HelpAboutClicked();

    Platform& m_platform;
    Thresholds& m_thresholds;
    QWidget* m_client;
    BuiltControls m_controls;
    View m_view;
    MainPresenter m_presenter;
    QPointer<class CompareWindow> m_compare;
};

}  // namespace pixcinch
