#pragma once

// Shrink All: every picture through the editor program at one percentage,
// at most one editor per core, each result put in its place in one move
// once it is complete. The editor is driven through its channel with the
// run's own keys up to its save, one record as soon as the last is answered,
// so the files are what the predictions promised, without the classic run's
// timed steps.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/clock.h"
#include "core/platform/editor_channel.h"

namespace pixcinch {

class FileSystem;
class Trash;

class ShrinkAll {
public:
    struct Item {
        std::string picture;
        std::string target;
        bool replace = false;  // the user agreed to replace what is at the target
        std::string name;      // the picture's name, for the messages
    };
    struct Outcome {
        std::vector<std::string> saved;     // the targets written, in the items' order
        std::vector<std::string> problems;  // "name: reason", one per picture not saved
        int trashed = 0;                    // replaced files kept in the trash
        int replacedForGood = 0;            // replaced files the trash did not take
        bool cancelled = false;
    };

    // An answer that takes longer than this means the editor is stuck.
    static constexpr int kAnswerTimeoutMs = 60'000;

    // One editor at a time per scratch folder.
    ShrinkAll(EditorLauncher& editors, Clock& clock, FileSystem& files, Trash& trash,
              std::vector<std::string> scratchFolders, char separator);
    ~ShrinkAll();
    ShrinkAll(const ShrinkAll&) = delete;
    ShrinkAll& operator=(const ShrinkAll&) = delete;

    void SetProgressHandler(std::function<void(int done, int total)> handler) {
        m_onProgress = std::move(handler);
    }
    void SetFinishedHandler(std::function<void(const Outcome&)> handler) {
        m_onFinished = std::move(handler);
    }

    void Start(std::vector<Item> items, int percent);
    // Ends the editors still running and removes what they were writing;
    // the pictures already in place stay. The finished handler hears of it.
    void Cancel();
    bool IsRunning() const { return m_running; }

private:
    struct Slot {
        std::string scratch;
        std::shared_ptr<EditorChannel> editor;
        std::unique_ptr<OneShotTimer> timeout;
        std::size_t item = 0;
        std::vector<std::string> records;
        std::size_t sent = 0;  // records sent so far
        bool busy = false;     // working on `item`
    };

    std::string ResultPath(const Slot& slot) const;
    void StartNext(Slot& slot);
    void OnAnswer(Slot& slot, const std::string& answer);
    void Fail(Slot& slot, const std::string& reason);
    void Place(Slot& slot);
    void EndEditor(Slot& slot);
    void ItemDone(Slot& slot);
    void RemoveScratch(const Slot& slot);
    std::string NameOf(std::size_t item) const;

    EditorLauncher& m_editors;
    Clock& m_clock;
    FileSystem& m_files;
    Trash& m_trash;
    char m_separator;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<std::shared_ptr<EditorChannel>> m_spent;  // ended inside their own handlers
    std::vector<Item> m_items;
    std::size_t m_nextItem = 0;
    int m_done = 0;
    int m_percent = 0;
    bool m_running = false;
    Outcome m_outcome;
    std::function<void(int, int)> m_onProgress;
    std::function<void(const Outcome&)> m_onFinished;
};

}  // namespace pixcinch
