/*
 * Shrinks a list of pictures by driving editor programs, at most one per slot, each slot with its
 * own scratch folder and timer. Start offers each slot an item; an answer sends the slot's next
 * record, and the last answer leads through EndEditor and Place to ItemDone, which hands the slot
 * its next item. Fail joins the same path, so a picture that goes wrong is noted in the outcome
 * and the others go on. The slots share the item index, the done count and the outcome without a
 * lock, so the handlers must all run on one thread.
 */
#include "core/windows/several/shrink_all.h"

#include "core/automation/key_script.h"
#include "core/automation/keynotation.h"
#include "core/platform/file_system.h"
#include "core/platform/shown_name.h"
#include "core/platform/trash.h"
#include "core/platform/utf8_path.h"
#include "core/windows/main/start_state.h"

namespace pixcinch {
namespace {

// The name the editor saves under in its scratch folder; it adds ".jpg".
constexpr const char* kSaveName = "shrink";

}  // namespace

// Each slot lives behind its own pointer because the handlers keep its address: growing m_slots
// must not move it.
ShrinkAll::ShrinkAll(EditorLauncher& editors, Clock& clock, FileSystem& files, Trash& trash,
                     std::vector<std::string> scratchFolders, char separator)
    : m_editors(editors), m_clock(clock), m_files(files), m_trash(trash), m_separator(separator) {
    for (std::string& scratch : scratchFolders) {
        auto slot = std::make_unique<Slot>();
        slot->scratch = std::move(scratch);
        slot->timeout = m_clock.CreateTimer();
        Slot* raw = slot.get();
        slot->timeout->SetHandler(
            [this, raw] { Fail(*raw, "the image editor stopped answering"); });
        m_slots.push_back(std::move(slot));
    }
}

ShrinkAll::~ShrinkAll() {
    // Editors still running are ended without a word to the finished handler.
    for (const std::unique_ptr<Slot>& slot : m_slots)
        if (slot->editor) {
            EndEditor(*slot);
            RemoveScratch(*slot);
        }
}

// Must name the file the script saves, so it is built from the same kSaveName that StartNext
// passes on.
std::string ShrinkAll::ResultPath(const Slot& slot) const {
    return slot.scratch + m_separator + kSaveName + ".jpg";
}

std::string ShrinkAll::NameOf(std::size_t item) const {
    return ShownName(Utf8FromPath(PathFromUtf8(m_items[item].picture).filename()));
}

// Call only when no run is on: it replaces the items and counts that busy slots still refer to.
void ShrinkAll::Start(std::vector<Item> items) {
    m_items = std::move(items);
    m_nextItem = 0;
    m_done = 0;
    m_outcome = {};
    m_running = true;
    if (m_onProgress)
        m_onProgress(0, int(m_items.size()));
    for (const std::unique_ptr<Slot>& slot : m_slots)
        StartNext(*slot);
    // With no items or no slots, no ItemDone will come to report the end, so it is reported here.
    if (m_items.empty() || m_slots.empty()) {
        m_running = false;
        if (m_onFinished)
            m_onFinished(m_outcome);
    }
}

void ShrinkAll::StartNext(Slot& slot) {
    if (!m_running || m_nextItem >= m_items.size())
        return;
    slot.item = m_nextItem++;
    slot.busy = true;
    // A result left from an earlier item would pass for this one's, since Place only checks that
    // the file exists.
    RemoveScratch(slot);
    KeyScriptInputs inputs;
    inputs.variant = ScriptVariant::Version6OrLater;
    inputs.fileName = m_items[slot.item].picture;
    inputs.keysTempDir = keys::EscapeLiteral(slot.scratch);
    inputs.separator = m_separator;
    inputs.saveName = kSaveName;
    SetTarget(inputs, m_items[slot.item].size);
    inputs.workFolder = slot.scratch;
    slot.records = KeysForRun(inputs);
    slot.records.resize(kSavedStep);
    slot.sent = 0;

    Result<std::shared_ptr<EditorChannel>> started =
        m_editors.StartEditor(inputs.fileName, inputs.workFolder);
    // The slot is already marked busy, so Fail counts this item and moves the slot on to the next.
    if (!started) {
        Fail(slot, started.reason());
        return;
    }
    m_spent.clear();
    slot.editor = *started;
    // Both handlers are in place before the first Send, so no answer or exit can go unheard.
    slot.editor->SetAnswerHandler(
        [this, &slot](const std::string& answer) { OnAnswer(slot, answer); });
    slot.editor->SetExitHandler([this, &slot](const std::string& how) {
        Fail(slot, "the image editor ended before the picture was saved (" + how + ")");
    });
    // The time limit is per record, not per picture: OnAnswer arms it afresh for the next one.
    slot.timeout->Arm(kAnswerTimeoutMs);
    slot.editor->Send(slot.records[slot.sent++]);
}

void ShrinkAll::OnAnswer(Slot& slot, const std::string& answer) {
    slot.timeout->Disarm();
    if (answer.rfind("error:", 0) == 0) {
        Fail(slot, "the image editor said: " + answer.substr(answer.find_first_not_of(' ', 6)));
        return;
    }
    // With three records, StartNext sends the first, the first two answers send the others, and
    // the third answer falls through to the placing.
    if (slot.sent < slot.records.size()) {
        slot.timeout->Arm(kAnswerTimeoutMs);
        slot.editor->Send(slot.records[slot.sent++]);
        return;
    }
    // The save has been answered: the result is whole in the scratch folder.
    EndEditor(slot);
    Place(slot);
    ItemDone(slot);
}

void ShrinkAll::Place(Slot& slot) {
    const Item& item = m_items[slot.item];
    const std::string result = ResultPath(slot);
    if (!m_files.FileExists(result)) {
        m_outcome.problems.push_back(NameOf(slot.item) + ": the image editor saved no picture");
        return;
    }
    // A target the user agreed to replace but that has since gone takes this way too, and counts
    // neither as trashed nor as replaced for good.
    if (!item.replace || !m_files.FileExists(item.target)) {
        // Never over a file that appeared since the user was asked.
        if (const Status moved = m_files.RenameFile(result, item.target); !moved) {
            m_outcome.problems.push_back(NameOf(slot.item) + ": " + moved.reason());
            return;
        }
        m_outcome.saved.push_back(item.target);
        return;
    }
    // As Save As does: the old file goes to the trash first, so its name
    // never stops showing a whole picture.
    const Result<std::string> trashed = m_trash.KeepInTrash(item.target);
    // A trash that refuses the old file does not stop the replacement; it only changes which count
    // goes up. If the replacement fails, the trash's copy is withdrawn.
    if (const Status replaced = m_files.ReplaceFile(result, item.target); !replaced) {
        if (trashed)
            m_trash.Withdraw(*trashed);
        m_outcome.problems.push_back(NameOf(slot.item) + ": " + replaced.reason());
        return;
    }
    ++(trashed ? m_outcome.trashed : m_outcome.replacedForGood);
    m_outcome.saved.push_back(item.target);
}

void ShrinkAll::Fail(Slot& slot, const std::string& reason) {
    // An item is counted once: a slot that is not busy has no item left to fail.
    if (!slot.busy)
        return;
    EndEditor(slot);
    RemoveScratch(slot);
    m_outcome.problems.push_back(NameOf(slot.item) + ": " + reason);
    ItemDone(slot);
}

void ShrinkAll::EndEditor(Slot& slot) {
    slot.timeout->Disarm();
    if (!slot.editor)
        return;
    // This may run inside one of the channel's own handlers: it is kept
    // until a later event.
    std::shared_ptr<EditorChannel> editor = std::move(slot.editor);
    // Cleared before Stop, so that the exit it brings about is not taken for a failure of the
    // picture.
    editor->SetAnswerHandler(nullptr);
    editor->SetExitHandler(nullptr);
    editor->Stop();
    m_spent.push_back(std::move(editor));
}

void ShrinkAll::ItemDone(Slot& slot) {
    slot.busy = false;
    ++m_done;
    if (m_onProgress)
        m_onProgress(m_done, int(m_items.size()));
    StartNext(slot);
    // A start that fails at once comes back here through Fail before StartNext returns. The inner
    // call may then report the end, and m_running, cleared before the handler is called, keeps the
    // outer ones from reporting it again.
    if (m_running && m_done == int(m_items.size())) {
        m_running = false;
        if (m_onFinished)
            m_onFinished(m_outcome);
    }
}

void ShrinkAll::Cancel() {
    if (!m_running)
        return;
    // Cleared before the editors are ended, so no slot takes another item. The interrupted
    // pictures are not listed as problems.
    m_running = false;
    for (const std::unique_ptr<Slot>& slot : m_slots) {
        if (!slot->editor)
            continue;
        EndEditor(*slot);
        RemoveScratch(*slot);
    }
    m_outcome.cancelled = true;
    if (m_onFinished)
        m_onFinished(m_outcome);
}

void ShrinkAll::RemoveScratch(const Slot& slot) {
    // What an ended editor was writing: its result and its hidden save copies.
    const std::string saved = std::string(kSaveName) + ".jpg";
    std::vector<std::string> names = EditorTemporaryNames(saved);
    names.push_back(saved);
    (void)m_files.RemoveFilesMatching(slot.scratch, names);
}

}  // namespace pixcinch
