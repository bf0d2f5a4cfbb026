#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pixcinch {

// The program's one file dialog, used for opening and for saving. Like the
// classic common dialog it remembers its file name, flags, filter and
// cancel-fails option between uses; the current picture is its file name.
class FileDialog {
public:
    enum class Mode { Open, Save };

    virtual ~FileDialog() = default;

    std::string FileName() const { return m_fileName; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    int Flags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    // Description and pattern pairs separated by "|", e.g. "jpg files (*.jpg)|*.jpg".
    std::string Filter() const { return m_filter; }
    void SetFilter(const std::string& filter) { m_filter = filter; }
    bool CancelError() const { return m_cancelError; }
    void SetCancelError(bool on) { m_cancelError = on; }

    // Show the modal dialog. On OK the file name holds the chosen full path and
    // the result is true. Cancel leaves the file name as it was and returns
    // false; with CancelError on, the caller treats that as a failure.
    bool ChooseOpenFile() { return Choose(Mode::Open); }
    bool ChooseSaveFile() { return Choose(Mode::Save); }

    // An open dialog in which several files can be chosen at once, with its
    // own filter ("desc|pattern" pairs). Gives the chosen full paths, none on
    // Cancel; the file name above, the current picture, stays as it is.
    std::vector<std::string> ChooseOpenFiles(const std::string& filter) {
        return AskOpenFiles(filter);
    }
    // A folder, the dialog opening at `start`; nothing on Cancel.
    std::optional<std::string> ChooseFolder(const std::string& start) { return AskFolder(start); }

protected:
    // Shows the dialog; the chosen path, or nothing on Cancel.
    virtual std::optional<std::string> Ask(Mode mode) = 0;
    virtual std::vector<std::string> AskOpenFiles(const std::string& filter) = 0;
    virtual std::optional<std::string> AskFolder(const std::string& start) = 0;

private:
    bool Choose(Mode mode) {
        const std::optional<std::string> chosen = Ask(mode);
        if (!chosen)
            return false;
        m_fileName = *chosen;
        return true;
    }

    std::string m_fileName;
    int m_flags = 0;
    std::string m_filter;
    bool m_cancelError = false;
};

}  // namespace pixcinch
