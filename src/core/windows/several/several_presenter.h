#pragma once

// The Shrink Several Pictures window: several pictures at one longest side
// or one percentage, the mail message they make against the mail's size
// limit, and Shrink All and Send All for the lot.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/background.h"
#include "core/report/size_report.h"
#include "core/windows/several/prediction_queue.h"
#include "core/windows/several/row_thumbnails.h"
#include "core/windows/several/shrink_all.h"
#include "core/windows/window_view.h"

namespace pixcinch {

struct Platform;
struct Thresholds;

// One row of a list: its cells, each a text with its circle.
struct ListRow {
    std::vector<MeasureCell> cells;
    bool greyed = false;  // a row that takes no part
    std::string toolTip;
    // The picture's thumbnail, beside its name; none until it is decoded.
    std::shared_ptr<const RgbPicture> picture;
};

// The rows of a list the user can see now.
struct RowsInView {
    int first = 0;
    int count = 0;
};

// The window as its presenter needs it: besides texts and switches, the list
// of pictures, the slider and the progress bar.
class SeveralView : public WindowView {
public:
    virtual void SetRowCount(std::string_view list, int count) = 0;
    virtual void SetRow(std::string_view list, int index, const ListRow& row) = 0;
    virtual std::vector<int> SelectedRows(std::string_view list) const = 0;
    virtual int SliderValue() const = 0;
    virtual void SetSliderValue(int value) = 0;
    virtual void SetProgress(std::string_view bar, int done, int total) = 0;
    virtual void SetVisible(std::string_view control, bool visible) = 0;
    // An option button's state.
    virtual bool IsChosen(std::string_view option) const = 0;
    virtual void SetChosen(std::string_view option, bool chosen) = 0;
    // Marks a label's text as a warning (over the limit), in colour.
    virtual void SetWarning(std::string_view label, bool warning) = 0;
    virtual RowsInView VisibleRows(std::string_view list) const = 0;
    // The room a row's thumbnail has, in device pixels.
    virtual DevicePixels RowPictureRoom(std::string_view list) const = 0;
};

class SeveralPresenter {
public:
    // `editors`: how many editor programs may run at once, one per core.
    SeveralPresenter(SeveralView& view, Platform& platform, const Thresholds& thresholds,
                     int editors);
    ~SeveralPresenter();
    SeveralPresenter(const SeveralPresenter&) = delete;
    SeveralPresenter& operator=(const SeveralPresenter&) = delete;

    // Sets the slider to the configured percentage and takes the pictures.
    void Load(const std::vector<std::string>& pictures);
    void AddClicked();
    void Add(const std::vector<std::string>& pictures);
    void RemoveClicked();
    void SliderChanged(int value);
    // Either option button of how the pictures are sized.
    void SizeByChosen();
    void SideEdited();
    // The list was scrolled or resized: other rows are in view.
    void RowsScrolled();
    void LimitEdited();
    void ShrinkAllClicked();
    void CancelClicked();
    void SendAllClicked();
    // Edit > Copy: the results Shrink All wrote of the selected rows (of
    // every row when none is selected). Edit > Paste: copied files, or
    // picture data kept in the private work folder, join the list.
    void CopyClicked();
    void PasteClicked();
    // Also closing by the border or Escape: a Shrink All under way stops.
    void CloseClicked();

    int Percent() const { return m_percent; }
    bool BySide() const { return m_bySide; }
    int Side() const { return m_side; }
    bool IsShrinking() const { return m_shrink && m_shrink->IsRunning(); }

private:
    struct Picture {
        int id = 0;
        std::string path;
        std::string name;
        std::unique_ptr<BackgroundTask> measuring;
        std::optional<ColumnReport> original;
        std::string problem;  // why it takes no part; empty while it does
        std::map<ShrinkTarget, PredictedRun> predicted;
        bool Usable() const { return original && problem.empty(); }
    };
    // How every picture is sized: a longest side in pixels, or a percentage.
    struct Setting {
        bool bySide = true;
        int value = 0;
    };
    // What the pictures come to at a setting.
    struct Totals {
        std::int64_t pictures = 0;
        std::int64_t message = 0;
    };

    bool PrepareWork();
    void RemoveWork();
    void Measure(Picture& picture);
    void OnMeasured(int id, const Result<PictureSize>& size);
    void OnPredicted(const PredictionQueue::Request& request, const Result<PredictedRun>& result);
    Picture* Find(int id);
    int IndexOf(int id) const;

    void WantThumbnails();
    void ShowRows();
    void ShowRow(int index);
    void ShowTotal();
    void ShowDetails();
    void ShowProgress();
    void Refresh();
    void RequestPredictions();
    Setting Current() const { return {m_bySide, m_bySide ? m_side : m_percent}; }
    ShrinkTarget TargetFor(const Picture& picture, const Setting& setting) const;
    const PredictedRun* PredictedAt(const Picture& picture, const Setting& setting) const;
    std::optional<Totals> TotalsAt(const Setting& setting) const;
    std::map<int, std::int64_t> KnownTotals() const;
    int Highest() const;
    int Lowest() const;
    std::string SettingLabel(const Setting& setting) const;
    void ShowSizeBy();
    void SaveSetting(int which, const std::string& text);
    bool AnyMeasuring() const;
    std::vector<const Picture*> Usable() const;

    void SetPercent(int percent);
    void SetSide(int side);
    void SettingChanged();
    void StartSearch();
    void ContinueSearch();

    std::optional<std::string> ShrinkProblem() const;
    std::optional<std::string> SameTargetProblem() const;
    std::optional<std::string> AskFolder();
    void RemoveFolderIfUnused();
    std::optional<std::vector<ShrinkAll::Item>> TargetsIn(const std::string& folder);
    void SetShrinking(bool shrinking);
    void OnShrinkProgress(int done, int total);
    void OnShrinkFinished(const ShrinkAll::Outcome& outcome);
    std::string FinishedText(const ShrinkAll::Outcome& outcome, std::size_t& leftOut) const;
    void Tell(const std::string& text);

    SeveralView& m_view;
    // What of a photo's details its result keeps, as the settings say, and
    // the line that says so.
    DetailsRule m_details = DetailsRule::DateAndCamera;
    std::string m_detailsText;
    Platform& m_platform;
    const Thresholds& m_thresholds;
    int m_editors;
    std::vector<std::unique_ptr<Picture>> m_pictures;
    int m_nextId = 1;
    int m_percent = 0;
    bool m_bySide = true;
    int m_side = 1600;
    bool m_settingSlider = false;
    std::string m_workProblem;  // why nothing can be predicted or shrunk; empty when all is well
    std::vector<std::string> m_workFolders;  // the editors' scratch folders
    std::unique_ptr<PredictionQueue> m_queue;
    std::unique_ptr<ShrinkAll> m_shrink;
    RowThumbnails m_thumbnails;

    // The size limit and the search for the percentage that fits it.
    std::optional<std::int64_t> m_limit;
    bool m_searching = false;
    int m_probe = 0;        // the setting's value whose total the search waits for
    std::set<int> m_asked;  // the values the search asked for, in the present way of sizing

    std::string m_madeFolder;          // made for the suggestion, until Shrink All is over
    std::string m_folder;              // where the last Shrink All wrote
    std::vector<std::string> m_saved;  // what it wrote, for Send All
    // What it was asked to write, in the table's order: name and target.
    std::vector<std::pair<std::string, std::string>> m_shrunk;
    std::string m_finishedText;  // how it ended, shown until there is more to say

    // The clipboard's own scratch folder, and pasted picture data.
    std::string m_clipboardFolder;
    std::map<std::string, std::string> m_resultOf;  // picture -> where Shrink All wrote it
    std::unique_ptr<BackgroundTask> m_copying;
};

}  // namespace pixcinch
