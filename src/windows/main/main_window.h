#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>

#include "automation/key_script_runner.h"
#include "platform/clock.h"
#include "platform/editor_channel.h"
#include "report/size_report.h"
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
    bool IsShrinking() const { return m_runner.IsRunning(); }

    // How long the slider must rest before its result is worked out.
    static constexpr int kPredictionPauseMs = 400;

    // Works on the picture at `path` exactly as if it had been chosen with
    // Select File: from the command line, or dropped onto the window.
    void OpenPicture(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The three labels and circles of one column.
    struct Column {
        QLabel* width;
        IndicatorCircle* widthCircle;
        QLabel* height;
        IndicatorCircle* heightCircle;
        QLabel* fileSize;
        IndicatorCircle* fileSizeCircle;
    };

    void CreateControls();
    void CreatePredictionControls(QWidget* client);
    void CreateMenus();
    void Load();
    void SetSliderPercent(int percent);
    void OnSliderChanged(int value);

    void SchedulePrediction();
    void StartPrediction();
    void OnPrediction(int percent, const Result<PredictedRun>& result);
    void ShowPrediction();
    void HidePrediction();

    void SelectFileClicked();
    void PrepareOpenDialog();
    void UseChosenPicture();
    void ResizeClicked();
    void SaveAsClicked();
    void SendMailClicked();
    void ConfigureSizesClicked();
    void HelpInstructionsClicked();
    void HelpAboutClicked();

    bool RemoveStaleWorkFile();
    bool StartResize();
    bool ShowOriginalSize();
    std::optional<ColumnReport> ShowNewSize();
    std::optional<ColumnReport> FillColumn(const Column& column, const QString& path);
    void ClearColumn(const Column& column);
    std::optional<QString> CannotSaveAt(const QString& target) const;
    bool SaveWorkFileTo(const QString& target);
    void OnRunProgress(int step);
    void OnRunFinished(const RunOutcome& outcome);
    KeyScriptInputs ScriptInputs() const;
    void Tell(const QString& text);

    Platform& m_platform;
    Thresholds& m_thresholds;
    MainWindowState m_state;
    KeyScriptRunner m_runner;
    bool NotSaved = false;
    QString m_savedPicture;  // what Send by E-mail attaches
    RunOutcome m_lastRun;
    QLabel* m_progress = nullptr;

    // The predicted result at the slider's percentage: worked out a pause
    // after the slider stops, for the picture the Original column shows.
    std::unique_ptr<OneShotTimer> m_predictionPause;
    std::unique_ptr<PredictionJob> m_prediction;
    bool m_pictureMeasured = false;
    int m_predictedPercent = 0;
    std::optional<Result<PredictedRun>> m_predicted;  // empty while being worked out
    QLabel* lblPrediction = nullptr;
    QLabel* lblPredictWidth = nullptr;
    QLabel* lblPredictTimes = nullptr;
    QLabel* lblPredictHeight = nullptr;
    QLabel* lblPredictFileSize = nullptr;
    IndicatorCircle* ShapePredictWidth = nullptr;
    IndicatorCircle* ShapePredictHeight = nullptr;
    IndicatorCircle* ShapePredictFileSize = nullptr;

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
    QAction* mnuFileSendMail = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuConfigureSizes = nullptr;
    QAction* mnuHelpInstructions = nullptr;
    QAction* mnuHelpAbout = nullptr;

    Column m_original{};
    Column m_new{};
};

}  // namespace pixcinch
