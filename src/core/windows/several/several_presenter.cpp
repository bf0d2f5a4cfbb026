#include "core/windows/several/several_presenter.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/platform/platform.h"
#include "core/platform/shown_name.h"
#include "core/rules/text_conversions.h"
#include "core/rules/thresholds.h"
#include "core/windows/main/main_presenter.h"
#include "core/windows/main/start_state.h"
#include "core/windows/several/size_limit.h"

namespace pixcinch {
namespace {

constexpr std::string_view kList = "lstPictures";
const std::string kSuggestedFolder = "Smaller pictures";

std::string Plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

MeasureCell Plain(const std::string& text) {
    return {text, IndicatorColor::Unset, {}};
}

// Where a path's last part begins, read as UTF-8 letters: std::filesystem
// takes a narrow path on Windows in another code page, and mangles every
// letter beyond ASCII in the names it cuts out.
std::size_t LastPartAt(const std::string& path, char separator) {
    const std::size_t cut = path.find_last_of(separator == '/' ? "/" : "/\\");
    return cut == std::string::npos ? 0 : cut + 1;
}

// The folder a path is in, as std::filesystem's parent_path: a root or a
// drive's root keeps its separator.
std::string FolderOf(const std::string& path, char separator) {
    const std::size_t at = LastPartAt(path, separator);
    const bool root = at == 1 || (at == 3 && path[1] == ':');
    return path.substr(0, at == 0 || root ? at : at - 1);
}

std::string Lowered(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

SeveralPresenter::SeveralPresenter(SeveralView& view, Platform& platform,
                                   const Thresholds& thresholds, int editors)
    : m_view(view),
      m_platform(platform),
      m_thresholds(thresholds),
      m_editors(std::max(1, editors)) {}

SeveralPresenter::~SeveralPresenter() {
    // The editors end before the pictures their answers would be about.
    m_shrink.reset();
    m_queue.reset();
}

void SeveralPresenter::Load(const std::vector<std::string>& pictures) {
    m_settingSlider = true;
    m_view.SetSliderValue(std::clamp(int(m_thresholds.ResizePercent), kMinPercent, kMaxPercent));
    m_settingSlider = false;
    m_percent = m_view.SliderValue();
    m_view.SetText("lblPercent", PercentLabel(m_percent));
    if (!PrepareWork())
        Tell("Pictures cannot be shrunk because there is no safe place for the work files.\n\n" +
             m_workProblem);
    Add(pictures);
    Refresh();
}

// Each editor that may run at once gets a scratch folder of its own in the
// program's private work folder, for predictions and for Shrink All apart.
bool SeveralPresenter::PrepareWork() {
    const MainWindowState state = ComputeStartState(m_platform.appInfo(), m_platform.environment());
    if (state.WorkFile.empty()) {
        m_workProblem = state.WorkFileProblem;
        return false;
    }
    const char separator = m_platform.environment().PathSeparator();
    std::vector<std::string> predictFolders;
    std::vector<std::string> shrinkFolders;
    for (int i = 1; i <= m_editors; ++i) {
        for (auto [kind, folders] :
             {std::pair{"predict-", &predictFolders}, std::pair{"shrink-", &shrinkFolders}}) {
            const std::string folder =
                state.WorkDir + separator + "several-" + kind + std::to_string(i);
            if (const Status made = m_platform.files().CreateFolder(folder); !made) {
                m_workProblem = made.reason();
                return false;
            }
            folders->push_back(folder);
        }
    }
    m_queue = std::make_unique<PredictionQueue>(
        m_platform.editor(), std::move(predictFolders),
        [this](const PredictionQueue::Request& request, const Result<PredictedRun>& result) {
            OnPredicted(request, result);
        });
    m_shrink =
        std::make_unique<ShrinkAll>(m_platform.editor(), m_platform.clock(), m_platform.files(),
                                    m_platform.trash(), std::move(shrinkFolders), separator);
    m_shrink->SetProgressHandler([this](int done, int total) { OnShrinkProgress(done, total); });
    m_shrink->SetFinishedHandler(
        [this](const ShrinkAll::Outcome& outcome) { OnShrinkFinished(outcome); });
    return true;
}

void SeveralPresenter::Tell(const std::string& text) {
    m_platform.messages().ShowMessage(text, MessageCode::OkOnly);
}

// --- The pictures -------------------------------------------------------------------

void SeveralPresenter::AddClicked() {
    Add(m_platform.fileDialog().ChooseOpenFiles(kOpenFileFilter));
}

void SeveralPresenter::Add(const std::vector<std::string>& pictures) {
    bool added = false;
    for (const std::string& path : pictures) {
        const bool known = std::any_of(m_pictures.begin(), m_pictures.end(),
                                       [&](const auto& picture) { return picture->path == path; });
        if (known || path.empty())
            continue;
        auto picture = std::make_unique<Picture>();
        picture->id = m_nextId++;
        picture->path = path;
        picture->name = path.substr(LastPartAt(path, m_platform.environment().PathSeparator()));
        m_pictures.push_back(std::move(picture));
        Measure(*m_pictures.back());
        added = true;
    }
    if (!added)
        return;
    ShowRows();
    if (m_limit)
        StartSearch();
    Refresh();
}

void SeveralPresenter::RemoveClicked() {
    std::vector<int> selected = m_view.SelectedRows(kList);
    if (selected.empty()) {
        Tell("Select the pictures to remove from the list first.");
        return;
    }
    std::sort(selected.rbegin(), selected.rend());
    for (int index : selected) {
        if (index < 0 || index >= int(m_pictures.size()))
            continue;
        if (m_queue)
            m_queue->Forget(m_pictures[std::size_t(index)]->id);
        m_pictures.erase(m_pictures.begin() + index);
    }
    ShowRows();
    if (m_limit)
        StartSearch();
    Refresh();
}

// Decoding a large picture takes from half a second to seconds, so each
// is measured off the window's thread; its row says so meanwhile.
void SeveralPresenter::Measure(Picture& picture) {
    auto size = std::make_shared<std::optional<Result<PictureSize>>>();
    const int id = picture.id;
    EditorLauncher& editors = m_platform.editor();
    picture.measuring = m_platform.background().Run(
        [size, path = picture.path, &editors] { *size = MeasurePicture(editors, path); },
        [this, size, id] { OnMeasured(id, **size); });
}

void SeveralPresenter::OnMeasured(int id, const Result<PictureSize>& size) {
    Picture* picture = Find(id);
    if (!picture)
        return;
    picture->measuring.reset();
    const Result<ColumnReport> report =
        size ? ReportColumn(picture->path, *size, m_thresholds, m_platform.files())
             : Result<ColumnReport>(size.status());
    if (report)
        picture->original = *report;
    else
        picture->problem = report.reason();
    ShowRow(IndexOf(id));
    if (m_searching)
        ContinueSearch();
    Refresh();
}

void SeveralPresenter::OnPredicted(const PredictionQueue::Request& request,
                                   const Result<PredictedRun>& result) {
    Picture* picture = Find(request.picture);
    if (!picture)
        return;
    if (result) {
        picture->predicted[request.percent] = *result;
    } else {
        // A picture the editor cannot shrink takes no further part.
        picture->problem = "It cannot be shrunk: " + result.reason();
        m_queue->Forget(picture->id);
    }
    if (request.percent == m_percent || !result)
        ShowRow(IndexOf(picture->id));
    if (m_searching)
        ContinueSearch();
    Refresh();
}

SeveralPresenter::Picture* SeveralPresenter::Find(int id) {
    const int index = IndexOf(id);
    return index < 0 ? nullptr : m_pictures[std::size_t(index)].get();
}

int SeveralPresenter::IndexOf(int id) const {
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        if (m_pictures[i]->id == id)
            return int(i);
    return -1;
}

bool SeveralPresenter::AnyMeasuring() const {
    return std::any_of(m_pictures.begin(), m_pictures.end(),
                       [](const auto& picture) { return bool(picture->measuring); });
}

std::vector<const SeveralPresenter::Picture*> SeveralPresenter::Usable() const {
    std::vector<const Picture*> usable;
    for (const auto& picture : m_pictures)
        if (picture->Usable())
            usable.push_back(picture.get());
    return usable;
}

// --- What the window shows ----------------------------------------------------------

void SeveralPresenter::ShowRows() {
    m_view.SetRowCount(kList, int(m_pictures.size()));
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        ShowRow(int(i));
}

void SeveralPresenter::ShowRow(int index) {
    if (index < 0)
        return;
    const Picture& picture = *m_pictures[std::size_t(index)];
    ListRow row;
    row.cells.push_back(Plain(ShownName(picture.name)));
    row.toolTip = ShownName(picture.path);
    if (!picture.problem.empty()) {
        row.greyed = true;
        row.cells.push_back(Plain(picture.problem));
        row.toolTip = ShownName(picture.path) + "\n" + picture.problem;
    } else if (!picture.original) {
        row.cells.push_back(Plain("measuring\u2026"));
    } else {
        const ColumnReport& original = *picture.original;
        row.cells.push_back(original.width);
        row.cells.push_back(original.height);
        row.cells.push_back(
            {m_view.FormatCount(original.bytes), original.fileSize.color, original.fileSize.why});
        const auto predicted = picture.predicted.find(m_percent);
        if (predicted == picture.predicted.end()) {
            row.cells.push_back(Plain("\u2026"));
        } else {
            const PredictedRun& run = predicted->second;
            const ColumnReport result = ReportFor({run.width, run.height}, run.bytes, m_thresholds);
            row.cells.push_back(result.width);
            row.cells.push_back(result.height);
            row.cells.push_back(
                {m_view.FormatCount(run.bytes), result.fileSize.color, result.fileSize.why});
        }
    }
    m_view.SetRow(kList, index, row);
}

std::optional<std::int64_t> SeveralPresenter::TotalAt(int percent) const {
    std::int64_t total = 0;
    for (const Picture* picture : Usable()) {
        const auto predicted = picture->predicted.find(percent);
        if (predicted == picture->predicted.end())
            return std::nullopt;
        total += predicted->second.bytes;
    }
    return total;
}

// The totals known for every usable picture, by percentage.
std::map<int, std::int64_t> SeveralPresenter::KnownTotals() const {
    std::set<int> percents;
    for (const Picture* picture : Usable())
        for (const auto& [percent, run] : picture->predicted)
            percents.insert(percent);
    std::map<int, std::int64_t> totals;
    for (int percent : percents)
        if (const std::optional<std::int64_t> total = TotalAt(percent))
            totals[percent] = *total;
    return totals;
}

std::string SeveralPresenter::Megabytes(std::int64_t bytes, bool roundUp) const {
    // Hundredths of a megabyte; a total over a limit is never shown as equal to it.
    const std::int64_t step = kBytesPerMegabyte / 100;
    const std::int64_t hundredths = (bytes + (roundUp ? step - 1 : 0)) / step;
    const std::string cents = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + m_view.DecimalSeparator() +
           (cents.size() < 2 ? "0" : "") + cents + " MB";
}

void SeveralPresenter::ShowTotal() {
    const std::vector<const Picture*> usable = Usable();
    if (usable.empty()) {
        m_view.SetText("lblTotal", m_pictures.empty() ? "Add the pictures to send." : "");
        return;
    }
    const std::string together = "Together at " + PercentLabel(m_percent) + ": ";
    const std::optional<std::int64_t> total = TotalAt(m_percent);
    if (!total) {
        m_view.SetText("lblTotal", together + "working it out\u2026");
        return;
    }
    std::string text = together + m_view.FormatCount(*total) + " bytes (" + Megabytes(*total) + ")";
    if (m_limit && *total > *m_limit)
        text += ", " + Megabytes(*total - *m_limit, true) + " over the limit";
    else if (m_limit)
        text += ", within the limit";
    m_view.SetText("lblTotal", text);
}

// Measuring and predicting under way, in the progress bar and the line below it.
void SeveralPresenter::ShowProgress() {
    if (IsShrinking())
        return;
    int measured = 0;
    for (const auto& picture : m_pictures)
        measured += picture->measuring ? 0 : 1;
    const int target = m_searching ? m_probe : m_percent;
    const std::vector<const Picture*> usable = Usable();
    int predicted = 0;
    for (const Picture* picture : usable)
        predicted += picture->predicted.count(target) ? 1 : 0;
    const int count = int(m_pictures.size());
    if (measured < count) {
        m_view.SetProgress("prgProgress", measured, count);
        m_view.SetText("lblProgress", "Measuring the pictures: " + std::to_string(measured) +
                                          " of " + std::to_string(count) + "\u2026");
    } else if (m_queue && predicted < int(usable.size())) {
        m_view.SetProgress("prgProgress", predicted, int(usable.size()));
        m_view.SetText("lblProgress", "Working out the sizes at " + PercentLabel(target) + ": " +
                                          std::to_string(predicted) + " of " +
                                          std::to_string(usable.size()) + "\u2026");
    } else {
        m_view.SetVisible("prgProgress", false);
        m_view.SetText("lblProgress", m_finishedText);
        return;
    }
    m_view.SetVisible("prgProgress", true);
}

void SeveralPresenter::Refresh() {
    ShowTotal();
    RequestPredictions();
    ShowProgress();
}

// What is wanted now, newest first: the search's next percentage while it
// runs, else the slider's.
void SeveralPresenter::RequestPredictions() {
    if (!m_queue || IsShrinking())
        return;
    const int target = m_searching ? m_probe : m_percent;
    std::vector<PredictionQueue::Request> wanted;
    for (const Picture* picture : Usable())
        if (!picture->predicted.count(target))
            wanted.push_back({picture->id, picture->path, target});
    m_queue->Want(wanted);
}

// --- The slider and the size limit ----------------------------------------------------

void SeveralPresenter::SliderChanged(int value) {
    if (value == m_percent)
        return;
    m_percent = value;
    m_view.SetText("lblPercent", PercentLabel(value));
    if (!m_settingSlider && m_searching) {
        // The user's own choice ends a search under way.
        m_searching = false;
        m_view.SetText("lblFit", "");
    }
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        ShowRow(int(i));
    Refresh();
}

void SeveralPresenter::SetPercent(int percent) {
    m_settingSlider = true;
    m_view.SetSliderValue(percent);
    m_settingSlider = false;
    // A front-end whose slider does not report the program's own moves.
    SliderChanged(percent);
}

void SeveralPresenter::LimitEdited() {
    const std::optional<Result<std::int64_t>> limit = ParseSizeLimit(m_view.Text("txtLimit"));
    m_searching = false;
    m_limit.reset();
    if (!limit) {
        m_view.SetText("lblFit", "");
    } else if (!*limit) {
        m_view.SetText("lblFit", limit->reason());
    } else {
        m_limit = limit->value();
        StartSearch();
    }
    Refresh();
}

void SeveralPresenter::StartSearch() {
    m_searching = true;
    ContinueSearch();
}

void SeveralPresenter::ContinueSearch() {
    const std::string limit = Megabytes(*m_limit);
    // Every picture's size counts, so the search waits until all are measured.
    if (AnyMeasuring() && m_queue) {
        m_view.SetText("lblFit", "Finding the largest size within " + limit + "\u2026");
        return;
    }
    if (Usable().empty() || !m_queue) {
        m_searching = false;
        m_view.SetText("lblFit", "");
        return;
    }
    const std::map<int, std::int64_t> totals = KnownTotals();
    const FitStep step = NextFitStep(*m_limit, totals);
    switch (step.kind) {
        case FitStep::Kind::Predict:
            m_probe = step.percent;
            m_view.SetText("lblFit", "Finding the largest size within " + limit + "\u2026");
            return;
        case FitStep::Kind::Found: {
            m_searching = false;
            const std::int64_t total = totals.at(step.percent);
            std::string text = "At " + PercentLabel(step.percent) + " the pictures come to " +
                               Megabytes(total) + ", within " + limit;
            if (step.percent < kMaxPercent)
                text += "; at " + PercentLabel(step.percent + 1) + " they would come to " +
                        Megabytes(totals.at(step.percent + 1), true) + ".";
            else
                text += ", at the largest size the slider offers.";
            m_view.SetText("lblFit", text);
            SetPercent(step.percent);
            return;
        }
        case FitStep::Kind::TooLarge: {
            m_searching = false;
            const std::int64_t total = totals.at(kMinPercent);
            m_view.SetText("lblFit", "Even at " + PercentLabel(kMinPercent) +
                                         " the pictures come to " + Megabytes(total, true) + ", " +
                                         Megabytes(total - *m_limit, true) + " more than " + limit +
                                         ". Remove some, or send them in several messages.");
            SetPercent(kMinPercent);
            return;
        }
    }
}

// --- Shrink All -------------------------------------------------------------------

void SeveralPresenter::ShrinkAllClicked() {
    if (const std::optional<std::string> problem = ShrinkProblem()) {
        Tell(*problem);
        return;
    }
    const std::optional<std::string> folder = AskFolder();
    std::optional<std::vector<ShrinkAll::Item>> items;
    if (folder)
        items = TargetsIn(*folder);
    if (!items) {
        RemoveFolderIfUnused();
        return;
    }
    m_folder = *folder;
    m_finishedText.clear();
    SetShrinking(true);
    m_shrink->Start(std::move(*items), m_percent);
}

// Why Shrink All cannot start, for the user; nothing when it can.
std::optional<std::string> SeveralPresenter::ShrinkProblem() const {
    if (!m_shrink)
        return "Pictures cannot be shrunk because there is no safe place for the work files.\n\n" +
               m_workProblem;
    if (AnyMeasuring())
        return std::string(
            "The pictures are still being measured. Shrink them once every row "
            "shows its size.");
    if (Usable().empty())
        return std::string("There are no pictures to shrink. Add some with Add\u2026 first.");
    std::set<std::string> names;
    for (const Picture* picture : Usable())
        if (!names.insert(Lowered(picture->name)).second)
            return "Two of the pictures are called \"" + ShownName(picture->name) +
                   "\", and one folder cannot hold both. Remove one of them from the list, or "
                   "rename it, then shrink them again.";
    return std::nullopt;
}

// Suggests a new folder beside the first picture. One made for the
// suggestion goes again once Shrink All is over if nothing was put in it,
// whichever way the dialog spelled the folder chosen.
std::optional<std::string> SeveralPresenter::AskFolder() {
    FileSystem& files = m_platform.files();
    const std::string beside =
        FolderOf(Usable().front()->path, m_platform.environment().PathSeparator());
    const std::string suggested =
        beside + m_platform.environment().PathSeparator() + kSuggestedFolder;
    const bool made = files.KindOf(suggested) == PathKind::Nothing && files.CreateFolder(suggested);
    const bool usable = made || files.KindOf(suggested) == PathKind::Folder;
    if (made)
        m_madeFolder = suggested;
    return m_platform.fileDialog().ChooseFolder(usable ? suggested : beside);
}

void SeveralPresenter::RemoveFolderIfUnused() {
    if (!m_madeFolder.empty())
        (void)m_platform.files().RemoveEmptyFolder(m_madeFolder);
    m_madeFolder.clear();
}

// Each picture's target in `folder`, under its own name, once the user has
// agreed to replace the files already there; nothing when they did not.
std::optional<std::vector<ShrinkAll::Item>> SeveralPresenter::TargetsIn(const std::string& folder) {
    FileSystem& files = m_platform.files();
    const char separator = m_platform.environment().PathSeparator();
    const bool endsInSeparator =
        !folder.empty() && (folder.back() == separator || folder.back() == '/');
    std::vector<ShrinkAll::Item> items;
    std::size_t existing = 0;
    for (const Picture* picture : Usable()) {
        const std::string target =
            folder + (endsInSeparator ? "" : std::string(1, separator)) + picture->name;
        const PathKind kind = files.KindOf(target);
        if (kind != PathKind::Nothing && kind != PathKind::File) {
            Tell("\"" + ShownName(target) +
                 "\" is not a picture file, so nothing can be saved under its "
                 "name. Choose another folder.");
            return std::nullopt;
        }
        existing += kind == PathKind::File ? 1 : 0;
        items.push_back({picture->path, target, kind == PathKind::File, picture->name});
    }
    if (existing == 0)
        return items;
    const std::string text =
        (existing == 1
             ? "1 file in \"" + ShownName(folder) + "\" has the name of one of these pictures."
             : std::to_string(existing) + " files in \"" + ShownName(folder) +
                   "\" have the names of these pictures.") +
        "\n\nReplace " + (existing == 1 ? "it" : "them") +
        "? What is replaced goes to the trash, from where it can be restored.";
    if (m_platform.messages().ShowMessage(text, MessageCode::YesNo | MessageCode::Exclamation,
                                          "Replace files") != MessageAnswer::Yes)
        return std::nullopt;
    return items;
}

void SeveralPresenter::SetShrinking(bool shrinking) {
    if (shrinking && m_queue)
        m_queue->Clear();  // the editors are Shrink All's now
    for (std::string_view control :
         {"cmdAdd", "cmdRemove", "cmdShrinkAll", "cmdSendAll", "sldPercent", "txtLimit"})
        m_view.SetEnabled(control, !shrinking);
    if (!shrinking)
        m_view.SetEnabled("cmdSendAll", !m_saved.empty());
    m_view.SetVisible("cmdCancel", shrinking);
    m_view.SetVisible("prgProgress", shrinking);
}

void SeveralPresenter::OnShrinkProgress(int done, int total) {
    m_view.SetProgress("prgProgress", done, total);
    m_view.SetText("lblProgress", "Shrinking the pictures: " + std::to_string(done) + " of " +
                                      std::to_string(total) + "\u2026");
}

void SeveralPresenter::OnShrinkFinished(const ShrinkAll::Outcome& outcome) {
    RemoveFolderIfUnused();
    m_saved = outcome.saved;
    SetShrinking(false);
    std::string text = (outcome.cancelled ? "Cancelled. " : "") +
                       Plural(outcome.saved.size(), "picture was", "pictures were") +
                       " saved in \"" + ShownName(m_folder) + "\".";
    m_finishedText = text;
    if (outcome.trashed > 0)
        text += "\n\n" + Plural(std::size_t(outcome.trashed), "file", "files") +
                " replaced went to the trash.";
    if (outcome.replacedForGood > 0)
        text += "\n\n" + Plural(std::size_t(outcome.replacedForGood), "file was", "files were") +
                " replaced without a copy in the trash.";
    if (!outcome.problems.empty()) {
        text += "\n\nThese pictures were not saved:";
        for (const std::string& problem : outcome.problems)
            text += "\n" + problem;
    }
    Refresh();
    if (outcome.saved.empty()) {
        Tell(text);
        return;
    }
    if (m_platform.messages().ShowMessage(text + "\n\nOpen the folder?",
                                          MessageCode::YesNo | MessageCode::Information) !=
        MessageAnswer::Yes)
        return;
    if (const Status opened = m_platform.launcher().OpenFolder(m_folder); !opened)
        Tell("The folder could not be opened.\n\n" + opened.reason());
}

void SeveralPresenter::CancelClicked() {
    if (m_shrink)
        m_shrink->Cancel();
}

void SeveralPresenter::CloseClicked() {
    CancelClicked();
    m_view.Close(WindowView::Closing::Dismissed);
}

// --- Send All by E-mail -----------------------------------------------------------------

void SeveralPresenter::SendAllClicked() {
    if (m_saved.empty()) {
        Tell("There are no shrunk pictures to send yet. Press Shrink All first.");
        return;
    }
    for (const std::string& saved : m_saved) {
        if (!m_platform.files().FileExists(saved)) {
            Tell("The shrunk picture \"" + ShownName(saved) +
                 "\" is no longer there. Shrink the pictures again, then send them.");
            return;
        }
    }
    const std::string folder = m_folder;
    m_platform.mail().ComposeWithAttachments(m_saved, [this, folder](const std::string& reason) {
        Tell("No mail program could be started (" + reason +
             ").\n\nThe shrunk pictures are saved in:\n" + ShownName(folder) +
             "\n\nAttach them to a new message in your mail program.");
    });
    m_finishedText = "Opening a new message with " + Plural(m_saved.size(), "picture", "pictures") +
                     " attached\u2026";
    m_view.SetText("lblProgress", m_finishedText);
}

}  // namespace pixcinch
