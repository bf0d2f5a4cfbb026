#pragma once

#include <QMainWindow>
#include <memory>

#include "windows/main/start_state.h"

class QAction;
class QLabel;
class QPushButton;
class QSlider;

namespace pixcinch {

class IndicatorCircle;
struct Platform;
struct Thresholds;

// The start-up window and the program's home. Controls carry their design
// names as object names, so tests and accessibility tools find them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Platform& platform, Thresholds& thresholds, QWidget* parent = nullptr);
    ~MainWindow() override;

    const MainWindowState& state() const { return m_state; }

private:
    void CreateControls();
    void CreateMenus();
    void Load();
    void SetSliderPercent(int percent);
    void OnSliderChanged(int value);

    Platform& m_platform;
    Thresholds& m_thresholds;
    MainWindowState m_state;

    QPushButton* cmdSelectFile = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QLabel* lblFileSize = nullptr;
    QLabel* lblWidthAfter = nullptr;
    QLabel* lblHeightAfter = nullptr;
    QLabel* lblFileSizeAfter = nullptr;
    IndicatorCircle* Shape1 = nullptr;
    IndicatorCircle* Shape2 = nullptr;
    IndicatorCircle* Shape3 = nullptr;
    IndicatorCircle* Shape4 = nullptr;
    IndicatorCircle* Shape5 = nullptr;
    IndicatorCircle* Shape6 = nullptr;
    QSlider* Slider1 = nullptr;
    QLabel* lblSliderValue = nullptr;
    QPushButton* cmdResize = nullptr;
    QPushButton* cmdSaveAs = nullptr;

    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuConfigureSizes = nullptr;
    QAction* mnuHelpInstructions = nullptr;
    QAction* mnuHelpAbout = nullptr;
};

}  // namespace pixcinch
