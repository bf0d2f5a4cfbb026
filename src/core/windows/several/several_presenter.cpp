/*
 * Runs the window that shrinks a list of pictures to one common setting and fits the mail message
 * they make within a size limit. Added pictures are measured in the background, then predicted
 * through m_queue; both answers come back by picture id and end in Refresh, which shows the total,
 * asks for the predictions still lacking and shows progress. The search for the largest fitting
 * size goes step by step: ContinueSearch picks a value, Refresh requests it, and the answers call
 * ContinueSearch again. Load comes first, since it creates the queue and Shrink All, which both
 * stay null without a work folder. Shrink All takes the editors over while it runs.
 */
#include "core/windows/several/several_presenter.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/platform/platform.h"
#include "core/platform/shown_name.h"
#include "core/platform/utf8_path.h"
#include "core/rules/details_settings.h"
#include "core/rules/several_settings.h"
#include "core/rules/text_conversions.h"
#include "core/rules/thresholds.h"
#include "core/windows/main/main_presenter.h"
#include "core/windows/main/picture_input.h"
#include "core/windows/main/start_state.h"
#include "core/windows/several/mail_size.h"
#include "core/windows/several/size_limit.h"

namespace pixcinch {
namespace {

constexpr std::string_view kList = "lstPictures";
// Name, width, height, bytes, and the three again after the shrink.
constexpr std::size_t kProblemColumn = 7;
const std::string kSuggestedFolder = "Smaller pictures";

std::string Plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The Unset colour makes ListCellTip answer with the cell's text and the row's tip instead of a
// colour's name.
MeasureCell Plain(const std::string& text) {
    return {text, IndicatorColor::Unset, {}};
}

// A measuring failure names the file before its cause; the row names it
// already, so its reason column and the end text keep the cause alone, on
// one line.
std::string CauseOf(const std::string& reason) {
    // What stands before the first blank line is dropped, and a reason without one is kept whole.
    // "A\n\nB\n\nC\nD" becomes "B\n\nC\nD", then "B C\nD" once the blank lines are joined, then "B
    // C D".
    const std::size_t gap = reason.find("\n\n");
    std::string cause = gap == std::string::npos ? reason : reason.substr(gap + 2);
    for (std::size_t at = 0; (at = cause.find("\n\n", at)) != std::string::npos;)
        cause.replace(at, 2, " ");
    std::replace(cause.begin(), cause.end(), '\n', ' ');
    return cause;
}

// How far a message is over a limit: in megabytes, or in bytes where the
// hundredths of a megabyte would show nothing.
std::string OverBy(std::int64_t bytes) {
    return bytes < 5'000 ? Plural(std::size_t(bytes), "byte", "bytes") : Megabytes(bytes);
}

// A picture's new size at a longest side: the longer side at `side` pixels,
// the other in proportion, and a picture already within it kept at its own.
ShrinkTarget AtLongestSide(int width, int height, int side) {
    // For a 1000 by 667 picture at side 500 the height is (667 * 500 + 500) / 1000 = 334, so the
    // half pixel in 333.5 rounds up. At side 1600 the same picture keeps 1000 by 667, because
    // pictures are not enlarged.
    const int longest = std::max(width, height);
    if (longest <= side)
        return ShrinkTarget::Pixels(width, height);
    const auto scaled = [&](int length) {
        // The product is taken in 64 bits because two large lengths can overflow an int. The floor
        // of 1 matters for very narrow pictures: 10000 by 2 at side 1600 gives (3200 + 5000) /
        // 10000 = 0, which is no picture height.
        return std::max(1, int((std::int64_t(length) * side + longest / 2) / longest));
    };
    return width >= height ? ShrinkTarget::Pixels(side, scaled(height))
                           : ShrinkTarget::Pixels(scaled(width), side);
}

std::string Lowered(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and bytes of UTF-8 beyond
    // ASCII are negative where char is signed, hence the cast.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// At least one editor is assumed, so PrepareWork makes at least one folder of each kind. The
// thumbnail callback carries an id and not a row, because rows move when pictures are removed; for
// a picture already gone IndexOf gives -1, which ShowRow ignores.
SeveralPresenter::SeveralPresenter(SeveralView& view, Platform& platform,
                                   const Thresholds& thresholds, int editors)
    : m_view(view),
      m_platform(platform),
      m_thresholds(thresholds),
      m_editors(std::max(1, editors)),
      m_thumbnails(platform.viewer(), [this](int id) { ShowRow(IndexOf(id)); }) {}

SeveralPresenter::~SeveralPresenter() {
    // The editors end before the pictures their answers would be about, and
    // before their scratch folders go.
    m_copying.reset();
    m_shrink.reset();
    m_queue.reset();
    RemoveWork();
}

void SeveralPresenter::Load(const std::vector<std::string>& pictures) {
    m_settingSlider = true;
    m_view.SetSliderValue(std::clamp(int(m_thresholds.ResizePercent), kMinPercent, kMaxPercent));
    m_settingSlider = false;
    // Read back from the view, so that m_percent is what the slider really holds, even if it
    // settled on another value than the one it was given.
    m_percent = m_view.SliderValue();
    m_view.SetText("lblPercent", PercentLabel(m_percent));
    // The way of sizing, the side and the limit as they were left.
    const SettingsStore& settings = m_platform.settings();
    // A stored text other than kSizeByPercent selects the longest side.
    m_bySide = ReadSeveralSetting(settings, SeveralSetting::SizeBy) != kSizeByPercent;
    const std::optional<std::int32_t> side =
        ParseWhole(ReadSeveralSetting(settings, SeveralSetting::LongestSide), IntWidth::Bits32);
    // A stored side that is no whole number becomes 1600, and one outside the range is moved to
    // its nearer end, so m_side is within the range from the start.
    m_side = std::clamp(side.value_or(1600), kMinLongestSide, kMaxLongestSide);
    m_view.SetText("txtSide", std::to_string(m_side));
    m_view.SetText("txtLimit", ReadSeveralSetting(settings, SeveralSetting::SizeLimit));
    m_details = ReadDetailsRule(settings);
    m_platform.editor().SetDetailsRule(m_details);
    ShowSizeBy();
    // A failure here does not end Load: pictures are still listed and measured. But m_queue and
    // m_shrink stay null, so nothing is predicted, and Shrink All answers with m_workProblem.
    if (!PrepareWork())
        Tell("Pictures cannot be shrunk because there is no safe place for the work files.\n\n" +
             m_workProblem);
    Add(pictures);
    // The limit is read after the pictures are in the list, so that the search it starts already
    // counts them. Until then m_limit is unset and Add starts no search of its own.
    if (!m_view.Text("txtLimit").empty())
        LimitEdited();
    Refresh();
}

void SeveralPresenter::ShowSizeBy() {
    m_view.SetChosen("optSide", m_bySide);
    m_view.SetChosen("optPercent", !m_bySide);
    const bool idle = !IsShrinking();
    m_view.SetEnabled("txtSide", idle && m_bySide);
    m_view.SetEnabled("sldPercent", idle && !m_bySide);
}

void SeveralPresenter::SaveSetting(int which, const std::string& text) {
    WriteSeveralSetting(m_platform.settings(), SeveralSetting(which), text);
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
        // With two editors this makes several-predict-1, several-shrink-1, several-predict-2 and
        // several-shrink-2. Each list then holds two folders, which for the queue means two slots.
        for (auto [kind, folders] :
             {std::pair{"predict-", &predictFolders}, std::pair{"shrink-", &shrinkFolders}}) {
            const std::string folder =
                state.WorkDir + separator + "several-" + kind + std::to_string(i);
            if (const Status made = m_platform.files().CreateFolder(folder); !made) {
                m_workProblem = made.reason();
                return false;
            }
            // Noted as soon as it is made, so that RemoveWork also removes the first folders when
            // a later one cannot be created.
            m_workFolders.push_back(folder);
            folders->push_back(folder);
        }
    }
    m_clipboardFolder = state.WorkDir + separator + "several-clipboard";
    if (const Status made = m_platform.files().CreateFolder(m_clipboardFolder); !made) {
        m_workProblem = made.reason();
        return false;
    }
    m_workFolders.push_back(m_clipboardFolder);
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

// The scratch folders are this window's alone: whatever an editor left in
// them goes with them.
void SeveralPresenter::RemoveWork() {
    FileSystem& files = m_platform.files();
    // The files go before the folder that holds them. Results are ignored, so one folder that
    // cannot be emptied does not keep the others from being removed.
    for (const std::string& folder : m_workFolders) {
        (void)files.RemoveFilesMatching(folder, {"*"});
        (void)files.RemoveEmptyFolder(folder);
    }
    m_workFolders.clear();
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
        // Paths are compared as text, exactly as given, so a path given twice enters the list
        // once.
        const bool known = std::any_of(m_pictures.begin(), m_pictures.end(),
                                       [&](const auto& picture) { return picture->path == path; });
        if (known || path.empty())
            continue;
        auto picture = std::make_unique<Picture>();
        // An id is not given out again after its picture is removed, so a late answer about that
        // picture cannot land on a newer one.
        picture->id = m_nextId++;
        picture->path = path;
        picture->name = Utf8FromPath(PathFromUtf8(path).filename());
        m_pictures.push_back(std::move(picture));
        // Measured only once it is in the list, because OnMeasured looks the picture up there by
        // its id.
        Measure(*m_pictures.back());
        added = true;
    }
    if (!added)
        return;
    ShowRows();
    // One more picture changes the message at each size, so the search begins anew. Predictions
    // are kept with each picture, so those already made are used again. The test for m_limit is
    // needed because ContinueSearch reads it unchecked.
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
    // From the last row up, so that an erased row does not shift those still to go. With rows 1
    // and 3 selected, erasing 1 first would move the old row 3 to 2, and the wrong picture would
    // be removed next.
    std::sort(selected.rbegin(), selected.rend());
    for (int index : selected) {
        if (index < 0 || index >= int(m_pictures.size()))
            continue;
        // Done while the picture still exists to give its id. It stops the picture's running
        // editors and drops its waiting requests; there is no queue when the work folders could
        // not be made.
        if (m_queue)
            m_queue->Forget(m_pictures[std::size_t(index)]->id);
        m_thumbnails.Forget(m_pictures[std::size_t(index)]->id);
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
    // The worker and the answer share this holder. The worker gets a copy of the path and no
    // reference to the Picture, which may be removed from the list while its file is still being
    // decoded. The answer reads the holder without a check, so it relies on the work having run
    // first.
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
    // Cleared before anything below, since AnyMeasuring looks at it: with the last picture still
    // marked as measuring, ContinueSearch would go on waiting and nothing would wake it.
    picture->measuring.reset();
    // A picture that was measured but whose report fails is treated like one that could not be
    // measured: either way the reason becomes its problem.
    const Result<ColumnReport> report =
        size ? ReportColumn(picture->path, *size, m_thresholds, m_platform.files())
             : Result<ColumnReport>(size.status());
    if (report)
        picture->original = *report;
    else
        picture->problem = CauseOf(report.reason());
    ShowRow(IndexOf(id));
    // The picture may have been in view all along, but WantThumbnails passes over rows without a
    // measured size, so it is asked for now.
    WantThumbnails();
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
        // Kept under the target it was requested for, not the present one. An answer that comes
        // after the slider has moved on is still there when the slider returns.
        picture->predicted[request.target] = *result;
    } else {
        // A picture the editor cannot shrink takes no further part.
        picture->problem = "It cannot be shrunk: " + result.reason();
        // Its requests at other targets would fail too. The job now answering is not ended by
        // this, because the queue has already moved it out of its slot.
        m_queue->Forget(picture->id);
    }
    // A prediction for another setting than the one shown, such as a step of the search, changes
    // nothing in the row. A failure does, because it greys the row.
    if (!result || TargetFor(*picture, Current()) == request.target)
        ShowRow(IndexOf(picture->id));
    // Before Refresh, so that the predictions requested there are for the value the search has
    // just moved to.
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
    WantThumbnails();
}

void SeveralPresenter::RowsScrolled() {
    WantThumbnails();
}

// Only pictures the editor has measured: one it cannot read is not decoded again.
void SeveralPresenter::WantThumbnails() {
    const RowsInView rows = m_view.VisibleRows(kList);
    // The view's range is cut to the list at both ends, so a range that reaches past the last row,
    // or starts before the first, indexes no picture that is not there.
    const int end = std::min(int(m_pictures.size()), rows.first + rows.count);
    std::vector<RowThumbnails::Wanted> wanted;
    for (int i = std::max(0, rows.first); i < end; ++i)
        if (const Picture& picture = *m_pictures[std::size_t(i)]; picture.original)
            wanted.push_back({picture.id, picture.path});
    m_thumbnails.Want(wanted, m_view.RowPictureRoom(kList));
}

void SeveralPresenter::ShowRow(int index) {
    // The index of a picture that has left the list, as IndexOf gives it to the callbacks.
    if (index < 0)
        return;
    const Picture& picture = *m_pictures[std::size_t(index)];
    ListRow row;
    row.cells.push_back(Plain(ShownName(picture.name)));
    row.toolTip = ShownName(picture.path);
    row.picture = m_thumbnails.Of(picture.id);
    if (!picture.problem.empty()) {
        // The reason has a column of its own, past the numbers.
        row.greyed = true;
        // The name is already cell 0, so filling up to seven cells adds six empty ones, and the
        // problem becomes cell 7, in its own column.
        row.cells.resize(kProblemColumn, Plain(""));
        row.cells.push_back(Plain(picture.problem));
        row.toolTip = ShownName(picture.path) + "\n" + picture.problem;
    } else if (!picture.original) {
        row.cells.push_back(Plain("measuring\u2026"));
    } else {
        const ColumnReport& original = *picture.original;
        row.cells.push_back(original.width);
        row.cells.push_back(original.height);
        row.cells.push_back(
            {GroupedCount(original.bytes), original.fileSize.color, original.fileSize.why});
        // Without a prediction at the present setting a single ellipsis stands in the first column
        // after the original's numbers. OnPredicted draws the row again when the answer is there.
        const PredictedRun* predicted = PredictedAt(picture, Current());
        if (!predicted) {
            row.cells.push_back(Plain("\u2026"));
        } else {
            const PredictedRun& run = *predicted;
            // The predicted numbers are judged by the same thresholds as the original's, so the
            // two size colours in a row can be compared.
            const ColumnReport result = ReportFor({run.width, run.height}, run.bytes, m_thresholds);
            row.cells.push_back(result.width);
            row.cells.push_back(result.height);
            row.cells.push_back(
                {GroupedCount(run.bytes), result.fileSize.color, result.fileSize.why});
        }
    }
    m_view.SetRow(kList, index, row);
}

ShrinkTarget SeveralPresenter::TargetFor(const Picture& picture, const Setting& setting) const {
    // A percentage is the same target for each picture, while a longest side becomes a pixel size
    // of the picture's own. Sides that give the same pixels therefore share one prediction: a
    // picture of 1200 by 900 has the target 1200 by 900 at side 1600 and at side 2000.
    if (!setting.bySide || !picture.original)
        return ShrinkTarget(setting.value);
    return AtLongestSide(picture.original->size.width, picture.original->size.height,
                         setting.value);
}

const PredictedRun* SeveralPresenter::PredictedAt(const Picture& picture,
                                                  const Setting& setting) const {
    const auto found = picture.predicted.find(TargetFor(picture, setting));
    return found == picture.predicted.end() ? nullptr : &found->second;
}

// The pictures' bytes and the message they make, once every usable picture
// is predicted at the setting.
std::optional<SeveralPresenter::Totals> SeveralPresenter::TotalsAt(const Setting& setting) const {
    Totals totals;
    std::vector<Attachment> attachments;
    for (const Picture* picture : Usable()) {
        const PredictedRun* predicted = PredictedAt(*picture, setting);
        // A sum over part of the pictures would look smaller than the message really is and could
        // pass the limit wrongly, so one missing prediction means no total.
        if (!predicted)
            return std::nullopt;
        totals.pictures += predicted->bytes;
        // The attachment is the shrunk file, under the name it is saved as.
        attachments.push_back({JpegNameFor(picture->name), predicted->bytes});
    }
    // The message is clearly larger than the files. One of 3,000,000 bytes becomes 4,000,000
    // base64 characters in 52,632 lines, each with two bytes of line end, so 4,105,264 bytes
    // before headers and the fixed margin.
    totals.message = MessageBytes(attachments);
    return totals;
}

// The message sizes known for the present way of sizing, by value: the
// search compares the message, not the pictures, with the mail's limit.
std::map<int, std::int64_t> SeveralPresenter::KnownTotals() const {
    std::set<int> values = m_asked;
    // By percentage, values the user has visited with the slider count as well, so a search need
    // not ask for them again. By longest side the predictions are stored by pixel size, which does
    // not tell the side asked for, so only the values in m_asked are tried.
    if (!m_bySide)
        for (const Picture* picture : Usable())
            for (const auto& [target, run] : picture->predicted)
                if (!target.InPixels())
                    values.insert(target.percent);
    std::map<int, std::int64_t> totals;
    for (int value : values)
        if (const std::optional<Totals> known = TotalsAt({m_bySide, value}))
            totals[value] = known->message;
    return totals;
}

// The largest longest side worth asking for: past it no picture changes.
int SeveralPresenter::Highest() const {
    if (!m_bySide)
        return kMaxPercent;
    // Pictures of 4000 by 3000 and 1200 by 900 give 4000, unless kMaxLongestSide is lower.
    // Starting from the smallest side allowed keeps the result from falling below Lowest() when
    // the pictures are all tiny.
    int longest = kMinLongestSide;
    for (const Picture* picture : Usable())
        longest =
            std::max({longest, picture->original->size.width, picture->original->size.height});
    return std::min(longest, kMaxLongestSide);
}

int SeveralPresenter::Lowest() const {
    return m_bySide ? kMinLongestSide : kMinPercent;
}

std::string SeveralPresenter::SettingLabel(const Setting& setting) const {
    return setting.bySide ? "a longest side of " + GroupedCount(setting.value) + " pixels"
                          : PercentLabel(setting.value);
}

// What the results keep of the pictures' details, as the editor said of
// each: a detail is kept when any of them keeps it.
void SeveralPresenter::ShowDetails() {
    std::optional<KeptDetails> kept;
    for (const Picture* picture : Usable()) {
        const PredictedRun* predicted = PredictedAt(*picture, Current());
        // Pictures without a prediction, or whose prediction says nothing of the details, are
        // passed over, so the line can still change while answers come in.
        if (!predicted || !predicted->kept)
            continue;
        KeptDetails any = kept.value_or(KeptDetails{});
        any.date = any.date || predicted->kept->date;
        any.camera = any.camera || predicted->kept->camera;
        any.location = any.location || predicted->kept->location;
        kept = any;
    }
    const std::string text = kept ? DetailsLine(m_details, *kept) : std::string();
    if (text != m_detailsText)
        m_view.SetText("lblDetails", text);
    m_detailsText = text;
}

void SeveralPresenter::ShowTotal() {
    ShowDetails();
    const std::vector<const Picture*> usable = Usable();
    // Taken back first; only the branch for a message over the limit sets it again.
    m_view.SetWarning("lblTotal", false);
    if (usable.empty()) {
        // With nothing usable there are three cases: an empty list asks for pictures, a list still
        // being measured says nothing yet, and a fully measured one says that none can be shrunk.
        m_view.SetText("lblTotal", m_pictures.empty() || AnyMeasuring()
                                       ? (m_pictures.empty() ? "Add the pictures to send." : "")
                                       : "None of these pictures can be shrunk.");
        return;
    }
    // Left out: those that cannot take part, not those still being measured.
    const std::size_t leftOut =
        std::size_t(std::count_if(m_pictures.begin(), m_pictures.end(),
                                  [](const auto& picture) { return !picture->problem.empty(); }));
    const std::string count = Plural(usable.size(), "picture", "pictures") +
                              (leftOut > 0 ? " (" + std::to_string(leftOut) + " left out)" : "");
    const std::optional<Totals> totals = TotalsAt(Current());
    if (!totals) {
        m_view.SetText("lblTotal", count + ": working out their size\u2026");
        return;
    }
    std::string text =
        count + ", " + Megabytes(totals->pictures) + ", a message of " + Megabytes(totals->message);
    // The limit is held against the message, not the pictures' own bytes, and a message of exactly
    // the limit is within it. With a limit of 25,000,000, a message of 25,003,000 is over by 3000
    // bytes, shown as bytes; one of 25,010,000 is shown over in megabytes.
    if (m_limit && totals->message > *m_limit) {
        text += ": " + OverBy(totals->message - *m_limit) + " over the limit of " +
                LimitLabel(*m_limit);
        m_view.SetWarning("lblTotal", true);
    } else if (m_limit) {
        text += ", within " + LimitLabel(*m_limit);
    }
    m_view.SetText("lblTotal", text);
}

// Measuring and predicting under way, in the progress bar and the line below it.
void SeveralPresenter::ShowProgress() {
    // During Shrink All the bar and its line belong to OnShrinkProgress.
    if (IsShrinking())
        return;
    int measured = 0;
    for (const auto& picture : m_pictures)
        measured += picture->measuring ? 0 : 1;
    const Setting target{m_bySide, m_searching ? m_probe : Current().value};
    const std::vector<const Picture*> usable = Usable();
    int predicted = 0;
    for (const Picture* picture : usable)
        predicted += PredictedAt(*picture, target) ? 1 : 0;
    const int count = int(m_pictures.size());
    // Measuring is shown before predicting, because the number of usable pictures, the second
    // count's total, is not settled until it ends.
    if (measured < count) {
        m_view.SetProgress("prgProgress", measured, count);
        m_view.SetText("lblProgress", "Measuring the pictures: " + std::to_string(measured) +
                                          " of " + std::to_string(count) + "\u2026");
    } else if (m_queue && predicted < int(usable.size())) {
        m_view.SetProgress("prgProgress", predicted, int(usable.size()));
        m_view.SetText("lblProgress", "Working out the sizes at " + SettingLabel(target) + ": " +
                                          std::to_string(predicted) + " of " +
                                          std::to_string(usable.size()) + "\u2026");
    } else {
        m_view.SetVisible("prgProgress", false);
        // When nothing is under way the line returns to how the last Shrink All or Send All ended.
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
    // While a search runs its probe is predicted and not the setting shown, so rows may keep their
    // ellipsis until the search has settled.
    const Setting target{m_bySide, m_searching ? m_probe : Current().value};
    std::vector<PredictionQueue::Request> wanted;
    for (const Picture* picture : Usable())
        if (!PredictedAt(*picture, target))
            wanted.push_back({picture->id, picture->path, TargetFor(*picture, target)});
    // Called even when nothing is wanted: an empty list still drops the requests waiting for an
    // earlier setting.
    m_queue->Want(wanted);
}

// --- The slider and the size limit ----------------------------------------------------

void SeveralPresenter::SliderChanged(int value) {
    // A report of the value already held ends here. SetPercent relies on this: it calls
    // SliderChanged itself, and a slider that has already reported the move causes no second
    // round.
    if (value == m_percent)
        return;
    m_percent = value;
    m_view.SetText("lblPercent", PercentLabel(value));
    if (!m_settingSlider && m_searching) {
        // The user's own choice ends a search under way.
        m_searching = false;
        m_view.SetText("lblFit", "");
    }
    SettingChanged();
}

void SeveralPresenter::SettingChanged() {
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        ShowRow(int(i));
    Refresh();
}

void SeveralPresenter::SizeByChosen() {
    const bool bySide = m_view.IsChosen("optSide");
    // A report that does not change the way of sizing ends here, so it neither saves the setting
    // nor restarts the search.
    if (bySide == m_bySide)
        return;
    m_bySide = bySide;
    SaveSetting(int(SeveralSetting::SizeBy), bySide ? kSizeBySide : kSizeByPercent);
    ShowSizeBy();
    // The numbers in m_asked are percentages or pixels depending on m_bySide, so those of the
    // former way must not be read as the new one's.
    m_asked.clear();
    // Started before SettingChanged, whose Refresh then asks at once for the search's first probe.
    if (m_limit)
        StartSearch();
    SettingChanged();
}

void SeveralPresenter::SideEdited() {
    const std::optional<std::int32_t> side = ParseWhole(m_view.Text("txtSide"), IntWidth::Bits32);
    // An entry that is no number, or is out of range, only shows the hint. m_side, the stored
    // setting and a running search stay as they were, so m_side keeps a usable value while a
    // number is half typed.
    if (!side || *side < kMinLongestSide || *side > kMaxLongestSide) {
        m_view.SetText("lblFit", "Type the longest side as a number of pixels from " +
                                     std::to_string(kMinLongestSide) + " to " +
                                     GroupedCount(kMaxLongestSide) + ".");
        return;
    }
    // A side the user types takes the place of the one being searched for, as a move of the slider
    // does.
    if (m_searching) {
        m_searching = false;
        m_view.SetText("lblFit", "");
    }
    m_side = *side;
    SaveSetting(int(SeveralSetting::LongestSide), std::to_string(m_side));
    SettingChanged();
}

void SeveralPresenter::SetSide(int side) {
    // Set before the field is, so that a view which reports the change leads SideEdited to the
    // same number.
    m_side = side;
    m_view.SetText("txtSide", std::to_string(side));
    SaveSetting(int(SeveralSetting::LongestSide), std::to_string(m_side));
    SettingChanged();
}

void SeveralPresenter::SetPercent(int percent) {
    m_settingSlider = true;
    m_view.SetSliderValue(percent);
    m_settingSlider = false;
    // A front-end whose slider does not report the program's own moves.
    SliderChanged(percent);
}

void SeveralPresenter::LimitEdited() {
    const std::string typed = m_view.Text("txtLimit");
    // Two layers tell three cases apart: no value at all means there is no limit, a failed result
    // carries the reason the text cannot be used, and a good one is the limit in bytes.
    const std::optional<Result<std::int64_t>> limit = ParseSizeLimit(typed);
    // The text is stored as typed, even when it cannot be read as a limit, so the field comes back
    // as it was left.
    SaveSetting(int(SeveralSetting::SizeLimit), typed);
    m_view.SetWarning("lblFit", false);
    m_searching = false;
    // The old limit goes before the new one is judged. Otherwise an unreadable text would leave
    // ShowTotal comparing with a limit no longer in the field.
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

// m_limit must be set. The values asked for start afresh, while the predictions themselves stay
// with the pictures.
void SeveralPresenter::StartSearch() {
    m_searching = true;
    m_asked.clear();
    ContinueSearch();
}

void SeveralPresenter::ContinueSearch() {
    // Each call takes one step and returns; nothing here waits. The step is worked out anew from
    // the totals known now, so the only state carried between calls is m_searching, m_probe and
    // m_asked.
    const std::string limit = LimitLabel(*m_limit);
    const std::string finding =
        "Finding the largest size whose message fits in " + limit + "\u2026";
    // Every picture's size counts, so the search waits until all are measured.
    if (AnyMeasuring() && m_queue) {
        m_view.SetText("lblFit", finding);
        return;
    }
    // Nothing to search among, or nothing to search with. m_limit is kept, so the next picture
    // added starts the search again.
    if (Usable().empty() || !m_queue) {
        m_searching = false;
        m_view.SetText("lblFit", "");
        return;
    }
    const std::map<int, std::int64_t> totals = KnownTotals();
    const FitStep step = NextFitStep(*m_limit, totals, Lowest(), Highest());
    const Setting found{m_bySide, step.percent};
    switch (step.kind) {
        case FitStep::Kind::Predict:
            m_probe = step.percent;
            // Noted because by longest side KnownTotals cannot find this value in any other way.
            // The request itself is made by the Refresh that follows in the callers.
            m_asked.insert(step.percent);
            m_view.SetText("lblFit", finding);
            return;
        case FitStep::Kind::Found: {
            // Ended before the setting is applied below. SetPercent leads to SliderChanged, which
            // would take a search still on for one the user has interrupted and blank the text
            // just written, and Refresh would go on asking for the probe.
            m_searching = false;
            const std::int64_t total = totals.at(step.percent);
            const bool top = step.percent == Highest();
            // at() throws for a missing value, so this relies on a Found step having the totals of
            // both the found value and the next one up. At the top there is no next one, and the
            // total stands in for it.
            const std::int64_t next = top ? total : totals.at(step.percent + 1);
            // Two sizes the hundredths of a megabyte cannot tell apart are
            // shown in bytes.
            const bool close = Megabytes(total) == Megabytes(next);
            const auto size = [close](std::int64_t bytes) {
                return close ? GroupedCount(bytes) + " bytes" : Megabytes(bytes);
            };
            std::string text;
            // At the highest side each picture is within the side and keeps its own pixels, unless
            // kMaxLongestSide cut the value, so the text speaks of the pictures' own size.
            if (m_bySide && top)
                text = "With every picture at its own size the message comes to " +
                       Megabytes(total) + ", within " + limit + ".";
            else
                text = "At " + SettingLabel(found) + " the message comes to " + size(total) +
                       ", within " + limit;
            if (!top)
                text += "; at " + SettingLabel({m_bySide, step.percent + 1}) +
                        " it would come to " + size(next) + ".";
            else if (!m_bySide)
                text += ", at the largest size the slider offers.";
            m_view.SetText("lblFit", text);
            if (m_bySide)
                SetSide(step.percent);
            else
                SetPercent(step.percent);
            return;
        }
        case FitStep::Kind::TooLarge: {
            m_searching = false;
            // The reported excess is what remains at the smallest setting, and the window is then
            // put to that setting, so the rows and the total show the same case as the text.
            const std::int64_t total = totals.at(Lowest());
            m_view.SetText("lblFit", "Over the limit: even at " + SettingLabel(found) +
                                         " the message comes to " + Megabytes(total) + ", " +
                                         OverBy(total - *m_limit) + " more than " + limit +
                                         ". Remove some, or send them in several messages.");
            m_view.SetWarning("lblFit", true);
            if (m_bySide)
                SetSide(Lowest());
            else
                SetPercent(Lowest());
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
    // Either no folder was chosen or the targets in it were refused. In both cases the folder made
    // for the suggestion is taken away again.
    if (!items) {
        RemoveFolderIfUnused();
        return;
    }
    m_folder = *folder;
    // The last run's results are dropped only now, after the last question is answered. Backing
    // out of a dialog before this leaves Copy and Send All with the earlier pictures.
    m_finishedText.clear();
    m_saved.clear();
    m_shrunk.clear();
    m_resultOf.clear();
    for (const ShrinkAll::Item& item : *items) {
        // Two records of the same run: m_shrunk keeps names and targets in list order for Send All
        // and the closing report, and m_resultOf leads from a picture's path to its target for
        // Copy.
        m_shrunk.emplace_back(std::filesystem::path(item.picture).filename().string(), item.target);
        m_resultOf[item.picture] = item.target;
    }
    // Before Start, because it clears the prediction queue, so that no prediction editors are
    // still running beside those of Shrink All. A run that ended within Start would also find the
    // controls already switched, and switch them back.
    SetShrinking(true);
    m_shrink->Start(std::move(*items));
}

// Why Shrink All cannot start, for the user; nothing when it can.
std::optional<std::string> SeveralPresenter::ShrinkProblem() const {
    if (!m_shrink)
        return "Pictures cannot be shrunk because there is no safe place for the work files.\n\n" +
               m_workProblem;
    // A picture still being measured has no size to work a longest side out from, and would
    // silently be missing from the run.
    if (AnyMeasuring())
        return std::string(
            "The pictures are still being measured. Shrink them once every row "
            "shows its size.");
    if (Usable().empty())
        return std::string("There are no pictures to shrink. Add some with Add\u2026 first.");
    return SameTargetProblem();
}

// Two pictures that would be saved under one name, in any letter case, as
// the folder may be on a system that does not tell them apart: IMG_1.HEIC
// and IMG_1.jpg both become IMG_1.jpg. Caught before anything is written.
std::optional<std::string> SeveralPresenter::SameTargetProblem() const {
    const std::string remedy =
        ", and one folder cannot hold both. Remove one of them from the list, or rename it, "
        "then shrink them again.";
    std::map<std::string, const Picture*> byTarget;
    for (const Picture* picture : Usable()) {
        const std::string target = JpegNameFor(picture->name);
        // emplace leaves an existing entry alone, so `found` is the earlier picture with this name
        // and both can be named in the message. The first clash ends the check.
        const auto [found, added] = byTarget.emplace(Lowered(target), picture);
        if (added)
            continue;
        const std::string& first = found->second->name;
        // Equal names here come from different folders, since Add does not take the same path
        // twice.
        if (first == picture->name)
            return "Two of the pictures are called \"" + ShownName(picture->name) + "\"" + remedy;
        return "\"" + ShownName(first) + "\" and \"" + ShownName(picture->name) +
               "\" would both be saved as \"" + ShownName(JpegNameFor(first)) + "\"" + remedy;
    }
    return std::nullopt;
}

// Suggests a new folder beside the first picture. One made for the
// suggestion goes again once Shrink All is over if nothing was put in it,
// whichever way the dialog spelled the folder chosen.
std::optional<std::string> SeveralPresenter::AskFolder() {
    FileSystem& files = m_platform.files();
    // front() needs a usable picture, which ShrinkProblem has made sure of before this is called.
    const std::string beside = Utf8FromPath(PathFromUtf8(Usable().front()->path).parent_path());
    const std::string suggested =
        beside + m_platform.environment().PathSeparator() + kSuggestedFolder;
    // Made only where nothing has that name. A folder already there is suggested too but not noted
    // in m_madeFolder, so it is not removed later. If a file has the name, or the folder cannot be
    // made, the dialog opens in the folder of the first picture.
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

// Each picture's target in `folder`, under its own name with a JPEG ending,
// once the user has agreed to replace the files already there; nothing when
// they did not.
std::optional<std::vector<ShrinkAll::Item>> SeveralPresenter::TargetsIn(const std::string& folder) {
    FileSystem& files = m_platform.files();
    const char separator = m_platform.environment().PathSeparator();
    // A chosen folder such as a drive's root, "C:\", already ends in a separator, and a second one
    // would otherwise be put before the name.
    const bool endsInSeparator =
        !folder.empty() && (folder.back() == separator || folder.back() == '/');
    std::vector<ShrinkAll::Item> items;
    std::size_t existing = 0;
    for (const Picture* picture : Usable()) {
        const std::string target = folder + (endsInSeparator ? "" : std::string(1, separator)) +
                                   JpegNameFor(picture->name);
        const PathKind kind = files.KindOf(target);
        // A folder or other entry with the target's name cannot be replaced by a file, so the
        // whole run is refused before anything is written.
        if (kind != PathKind::Nothing && kind != PathKind::File) {
            Tell("\"" + ShownName(target) +
                 "\" is not a picture file, so nothing can be saved under its "
                 "name. Choose another folder.");
            return std::nullopt;
        }
        existing += kind == PathKind::File ? 1 : 0;
        // The third value tells Shrink All that a file is being replaced. The target size is fixed
        // here, from the setting at this moment.
        items.push_back(
            {picture->path, target, kind == PathKind::File, TargetFor(*picture, Current())});
    }
    // With nothing to replace there is nothing to ask.
    if (existing == 0)
        return items;
    const std::string text =
        (existing == 1
             ? "1 file in \"" + ShownName(folder) + "\" has the name of one of these pictures."
             : std::to_string(existing) + " files in \"" + ShownName(folder) +
                   "\" have the names of these pictures.") +
        "\n\nReplace " + (existing == 1 ? "it" : "them") + "? What is replaced goes to " +
        m_platform.trash().Name() + ", from where it can be restored.";
    if (m_platform.messages().ShowMessage(text, MessageCode::YesNo | MessageCode::Exclamation,
                                          "Replace files") != MessageAnswer::Yes)
        return std::nullopt;
    return items;
}

void SeveralPresenter::SetShrinking(bool shrinking) {
    if (shrinking && m_queue)
        m_queue->Clear();  // the editors are Shrink All's now
    for (std::string_view control :
         {"cmdAdd", "cmdRemove", "cmdShrinkAll", "cmdSendAll", "sldPercent", "txtLimit", "txtSide",
          "optSide", "optPercent", "mnuEditCopy", "mnuEditPaste"})
        m_view.SetEnabled(control, !shrinking);
    // The loop has just enabled all the controls. Sending and copying still need saved pictures,
    // and ShowSizeBy disables the field or slider of the way not chosen, so these lines must
    // follow it.
    if (!shrinking) {
        m_view.SetEnabled("cmdSendAll", !m_saved.empty());
        m_view.SetEnabled("mnuEditCopy", !m_saved.empty());
        ShowSizeBy();
    }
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
    // Set before SetShrinking, which decides from m_saved whether Send All and Copy are enabled.
    m_saved = outcome.saved;
    SetShrinking(false);
    std::size_t leftOut = 0;
    const std::string text = FinishedText(outcome, leftOut);
    m_finishedText = (outcome.cancelled ? "Cancelled: " : "") +
                     Plural(outcome.saved.size(), "picture", "pictures") + " saved in \"" +
                     ShownName(m_folder) + "\"" +
                     (leftOut > 0 ? ", " + std::to_string(leftOut) + " left out." : ".");
    // Predictions dropped when Shrink All began are asked for again here. Once none is lacking,
    // ShowProgress shows m_finishedText.
    Refresh();
    // With nothing saved there is no point in offering the folder, which may just have been
    // removed.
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

// How Shrink All ended, for the user: what was saved, and every picture left
// out with its reason: those that could not be read, those the editor could
// not shrink or place, and those a cancel kept from their turn.
std::string SeveralPresenter::FinishedText(const ShrinkAll::Outcome& outcome,
                                           std::size_t& leftOut) const {
    std::vector<std::string> reasons;
    for (const auto& picture : m_pictures)
        if (!picture->problem.empty())
            reasons.push_back(ShownName(picture->name) + ": " + picture->problem);
    for (const std::string& problem : outcome.problems)
        reasons.push_back(problem);
    // What a cancel kept from its turn: neither saved nor failed.
    const std::set<std::string> saved(outcome.saved.begin(), outcome.saved.end());
    std::vector<std::string> notReached;
    for (const auto& [name, target] : m_shrunk) {
        // A failed picture is recognised by its shown name and ": " at the very start of a
        // problem, so "b.jpg: disk full" marks b.jpg and "ab.jpg: disk full" does not. This
        // depends on Shrink All wording its problems that way. Names cannot repeat within a run,
        // because SameTargetProblem refuses them.
        const bool failed = std::any_of(outcome.problems.begin(), outcome.problems.end(),
                                        [&name](const std::string& problem) {
                                            return problem.rfind(ShownName(name) + ": ", 0) == 0;
                                        });
        if (!saved.count(target) && !failed)
            notReached.push_back(ShownName(name));
    }
    // Of ten pictures with one unreadable, one failed and three not reached, five are left out and
    // five saved.
    leftOut = reasons.size() + notReached.size();
    std::string text = (outcome.cancelled ? "Cancelled. " : "") +
                       Plural(outcome.saved.size(), "picture was", "pictures were") +
                       " saved in \"" + ShownName(m_folder) + "\".";
    if (outcome.trashed > 0)
        text += "\n\n" + Plural(std::size_t(outcome.trashed), "file", "files") +
                " replaced went to " + m_platform.trash().Name() + ".";
    if (outcome.replacedForGood > 0)
        text += "\n\n" + Plural(std::size_t(outcome.replacedForGood), "file was", "files were") +
                " replaced without a copy in " + m_platform.trash().Name() + ".";
    if (!reasons.empty()) {
        text += "\n\n" + Plural(reasons.size(), "picture was", "pictures were") + " left out:";
        for (const std::string& reason : reasons)
            text += "\n" + reason;
    }
    if (!notReached.empty()) {
        text += "\n\n" + Plural(notReached.size(), "picture was", "pictures were") +
                " not shrunk, because Shrink All was cancelled:";
        for (const std::string& name : notReached)
            text += "\n" + name;
    }
    return text;
}

void SeveralPresenter::CancelClicked() {
    // Null when the work folders could not be made, and CloseClicked comes here in that case too.
    if (m_shrink)
        m_shrink->Cancel();
}

void SeveralPresenter::CloseClicked() {
    CancelClicked();
    m_view.Close(WindowView::Closing::Dismissed);
}

// --- Send All by E-mail -----------------------------------------------------------------

void SeveralPresenter::SendAllClicked() {
    // In the table's order, whichever order the editors finished in.
    const std::set<std::string> saved(m_saved.begin(), m_saved.end());
    std::vector<std::string> attachments;
    std::vector<std::string> missing;
    // m_shrunk covers the pictures the last run took on. Those it left out as unreadable are not
    // in it, and so are not listed as missing.
    for (const auto& [name, target] : m_shrunk)
        (saved.count(target) ? attachments.push_back(target) : missing.push_back(name));
    if (attachments.empty()) {
        Tell("There are no shrunk pictures to send yet. Press Shrink All first.");
        return;
    }
    // The files may have been moved or deleted since Shrink All. One that is gone stops the whole
    // message, so it does not go out short without the user knowing.
    for (const std::string& picture : attachments) {
        if (!m_platform.files().FileExists(picture)) {
            Tell("The shrunk picture \"" + ShownName(picture) +
                 "\" is no longer there. Shrink the pictures again, then send them.");
            return;
        }
    }
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing)
            names += "\n" + ShownName(name);
        const std::string question =
            "Only " + std::to_string(attachments.size()) + " of the " +
            std::to_string(m_shrunk.size()) +
            " pictures were shrunk, so the message would be without these:" + names +
            "\n\nSend the " + Plural(attachments.size(), "shrunk picture", "shrunk pictures") +
            " anyway?";
        if (m_platform.messages().ShowMessage(
                question, MessageCode::YesNo | MessageCode::Exclamation) != MessageAnswer::Yes)
            return;
    }
    // Said first: a mail program that cannot start may say so at once.
    m_finishedText = "Opening a new message with " +
                     Plural(attachments.size(), "picture", "pictures") + " attached\u2026";
    m_view.SetText("lblProgress", m_finishedText);
    // A copy, since the handler may be called after another Shrink All has put a new folder in
    // m_folder.
    const std::string folder = m_folder;
    m_platform.mail().ComposeWithAttachments(
        attachments, [this, folder](const std::string& reason) {
            m_finishedText = "No mail program could be started: " + reason;
            m_view.SetText("lblProgress", m_finishedText);
            Tell("No mail program could be started (" + reason +
                 ").\n\nThe shrunk pictures are saved in:\n" + ShownName(folder) +
                 "\n\nAttach them to a new message in your mail program.");
        });
}

}  // namespace pixcinch
