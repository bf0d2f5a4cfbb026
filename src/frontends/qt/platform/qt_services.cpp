/*
 * Carries out the program's desktop services with Qt (dialogs, messages, settings, timers,
 * background work) and starts the image editor. An editor session runs over a
 * ProcessEditorChannel: records go to the process's input, and its output passes through a
 * SessionReader and comes back as answers from Qt's signals. Single questions go through RunOnce,
 * which returns only when the answer or a failure is known. Predictions use the launcher's own
 * runner and background instead. Timers, channels and background answers all depend on a running
 * event loop.
 */
#include "frontends/qt/platform/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <atomic>

#include "core/editor_protocol/editor_failure.h"
#include "core/editor_protocol/one_answer.h"
#include "core/editor_protocol/predict_reader.h"
#include "core/editor_protocol/runner_prediction.h"
#include "core/editor_protocol/session_reader.h"
#include "core/platform/editor_runner.h"
#include "frontends/qt/qt_text.h"
#include "platform/posix/editor_process.h"

namespace pixcinch {

// Qt works this out from the application object, which must exist by then.
std::string QtAppInfo::AppPath() const {
    return U(QCoreApplication::applicationDirPath());
}

QStringList QtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses of the description.
        result << (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))
                       ? description
                       : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return result;
}

std::optional<std::string> QtFileDialog::Ask(Mode mode) {
    QFileDialog dialog(QApplication::activeWindow());
    // Qt's own dialog behaves the same on every desktop; the program asks
    // about replacing a file itself, and adds no extension to a typed name.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening demands a file that exists; saving must also accept a name that does not exist yet.
    dialog.setFileMode(mode == Mode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowTitle(mode == Mode::Open ? QStringLiteral("Open") : QStringLiteral("Save As"));
    const QStringList filters = QtNameFilters(Q(Filter()));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!FileName().empty()) {
        const QFileInfo current(Q(FileName()));
        // The folder is set first, because the bare name selected next is looked for in the
        // dialog's current folder.
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return U(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

// Cancelling gives an empty list. Of the current file only the folder is used; nothing is selected
// in advance.
std::vector<std::string> QtFileDialog::AskOpenFiles(const std::string& filter) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(QStringLiteral("Open Pictures"));
    const QStringList filters = QtNameFilters(Q(filter));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!FileName().empty())
        dialog.setDirectory(QFileInfo(Q(FileName())).absolutePath());
    std::vector<std::string> chosen;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles())
            chosen.push_back(U(QDir::toNativeSeparators(file)));
    return chosen;
}

std::optional<std::string> QtFileDialog::AskFolder(const std::string& start) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setWindowTitle(QStringLiteral("Save the Smaller Pictures in"));
    dialog.setDirectory(Q(start));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return U(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

// The code packs two choices into one number, in the manner of the Windows message box: the icon
// in the bits of 0x70 and the buttons in the lowest three. For example 33 is 32 + 1, a question
// icon with Ok and Cancel. Unknown values fall back to no icon and a lone Ok button.
int QtMessageBoxes::ShowMessage(const std::string& text, int code, const std::string& title) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(Q(title.empty() ? AppInfo::AppTitle() : title));
    // A message may hold a file name: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(Q(text));
    switch (code & 0x70) {
        case MessageCode::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case 32:
            box.setIcon(QMessageBox::Question);
            break;
        case MessageCode::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageCode::Information:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
    }
    switch (code & 0x7) {
        case MessageCode::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case 1:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
    }
    // Dismissing the box with Escape counts as Cancel or No where such a button exists, so it is
    // never taken for agreement to a question.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        default:
            return MessageAnswer::Ok;
    }
}

Status QtLauncher::LaunchProgram(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    QProcess process;
    process.setProgram(Q(program));
    process.setArguments(Q(arguments));
    // Detached, so the program lives on after this local QProcess is gone. Success means that it
    // started, not that it did its work.
    if (!process.startDetached())
        return Status::Failure(U(QStringLiteral("\"%1\" could not be started").arg(Q(program))));
    return Status::Ok();
}

// Success means only that the desktop took the request; whether a window appeared is not known
// here.
Status QtLauncher::OpenFolder(const std::string& folder) {
    // The desktop's own file manager, through its portal or xdg-open.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder))))
        return Status::Failure(
            U(QStringLiteral("no file manager could show \"%1\"").arg(Q(folder))));
    return Status::Ok();
}

QString IniSettingsStore::FilePath(const QString& application) const {
    return m_directory + QLatin1Char('/') + application + QStringLiteral(".ini");
}

// The default stands in only for a key that is missing; a value stored as empty text comes back
// empty. The section becomes the group of that name in the ini file.
std::string IniSettingsStore::ReadSetting(const std::string& application,
                                          const std::string& section, const std::string& key,
                                          const std::string& defaultText) const {
    const QSettings store(FilePath(Q(application)), QSettings::IniFormat);
    const QVariant value = store.value(Q(section) + QLatin1Char('/') + Q(key));
    if (!value.isValid())
        return defaultText;
    // A hand-edited value with commas reads as a list; give it back as text.
    if (value.userType() == QMetaType::QStringList)
        return U(value.toStringList().join(QStringLiteral(", ")));
    return U(value.toString());
}

Status IniSettingsStore::WriteSetting(const std::string& application, const std::string& section,
                                      const std::string& key, const std::string& text) {
    QSettings store(FilePath(Q(application)), QSettings::IniFormat);
    store.setValue(Q(section) + QLatin1Char('/') + Q(key), Q(text));
    // Written out now rather than when the store is destroyed, so that a failure is known in time
    // to be returned.
    store.sync();
    if (store.status() != QSettings::NoError)
        return Status::Failure(U(QStringLiteral("The settings could not be saved to \"%1\"")
                                     .arg(FilePath(Q(application)))));
    return Status::Ok();
}

void QtClipboard::ClipboardClear() {
    QGuiApplication::clipboard()->clear();
}

void QtClipboard::ClipboardSetText(const std::string& text) {
    QGuiApplication::clipboard()->setText(Q(text));
}

namespace {

// Arming it again while it runs starts the interval afresh. The connection belongs to m_timer, a
// member, so it cannot call into a timer object that has been destroyed.
class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer() {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Fire(); });
    }
    void Arm(int intervalMs) override { m_timer.start(intervalMs); }
    void Disarm() override { m_timer.stop(); }
    bool IsArmed() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Nothing of the user's session: the editor parses pictures from anywhere.
QProcessEnvironment EditorEnvironment() {
    // A new QProcessEnvironment is empty and inherits nothing; only the listed variables are put
    // in.
    QProcessEnvironment environment;
    for (const std::string& variable : posix::EditorEnvironment()) {
        const QString text = Q(variable);
        // Split at the first equals sign, so a value may hold others: "A=b=c" sets A to "b=c".
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        environment.insert(text.left(equals), text.mid(equals + 1));
    }
    return environment;
}

// One editor process and the reader of its answers. Exited is reported once for an editor that
// ends by itself or breaks the protocol, and not at all after Stop, because Stop disconnects the
// signals first.
class ProcessEditorChannel final : public EditorChannel {
public:
    explicit ProcessEditorChannel(std::size_t maxLineBytes) : m_reader(maxLineBytes) {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { ReadAnswers(); });
        QObject::connect(
            &m_process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
                // Output may still be waiting when the process ends. It is read first, so that the
                // last answers arrive before the news of the exit.
                if (!ReadAnswers())
                    return;  // ended for its answer, and told so
                Exited(U(status == QProcess::CrashExit
                             ? QStringLiteral("the image editor stopped unexpectedly")
                             : QStringLiteral("the image editor ended (exit code %1)").arg(code)));
            });
        // Its diagnostics are of no use to the user; its answers say what failed.
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    // Without this, the end of the process could call handlers on an object that is partly
    // destroyed.
    ~ProcessEditorChannel() override { Stop(); }

    // The environment has to be set before the start to have any effect. Blocks the calling thread
    // for up to five seconds.
    Status Start(const QString& program, const QStringList& arguments) {
        m_process.setProcessEnvironment(EditorEnvironment());
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(5000))
            return Status::Failure(EditorNotStarted(U(program), U(m_process.errorString())));
        return Status::Ok();
    }

    void Send(const std::string& record) override {
        // The reader is told that an answer is due before the record goes out, so its count is
        // right whenever the answer arrives.
        m_reader.Asked();
        m_process.write(QByteArray::fromStdString(record + '\n'));
    }

    void Stop() override {
        // Disconnected before the kill; otherwise the finished signal would report a crash that
        // was in fact a requested stop. A second call finds the process not running and does
        // nothing more.
        m_process.disconnect();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool IsRunning() const override { return m_process.state() == QProcess::Running; }

private:
    // What has arrived is at most a pipe's worth: it is read at every signal.
    // False when the answer broke the protocol: the editor has been ended.
    bool ReadAnswers() {
        // A read can end in the middle of an answer. The reader is kept between signals, and only
        // what it returns as answers is passed on.
        const QByteArray bytes = m_process.readAllStandardOutput();
        const editor_protocol::SessionReader::Read read =
            m_reader.Add(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        for (const std::string& answer : read.answers)
            Answer(answer);
        if (!read.failure)
            return true;
        // Answers that came before the failure have been delivered by now. The process is stopped
        // before the owner is told, so no further signal can follow the report.
        Stop();
        Exited(editor_protocol::FailureReason(*read.failure));
        return false;
    }

    QProcess m_process;
    editor_protocol::SessionReader m_reader;
};

}  // namespace

// The arguments are built during this call, with the same detailsRule() that StartEditor uses, so
// predictions and sessions follow one rule.
std::unique_ptr<PredictionJob> ProcessEditorLauncher::StartPrediction(
    const std::string& picture, const ShrinkTarget& target, const std::string& scratchFolder,
    std::function<void(const Result<PredictedRun>&)> done) {
    return editor_protocol::StartPredictionOver(
        m_runner, m_background, m_limits.predict,
        editor_protocol::PredictArguments(target, picture, scratchFolder, detailsRule()),
        std::move(done));
}

namespace {

// The answer lives on the event thread only: the pool gets a weak look at it,
// so dropping the task there is all it takes to drop the answer.
class QtBackgroundTask final : public BackgroundTask {
public:
    // In the initialiser the inner done is the parameter, which hides the member of the same name.
    explicit QtBackgroundTask(std::function<void()> done)
        : done(std::make_shared<std::function<void()>>(std::move(done))) {}
    // Dropping the task does two things: work still queued is skipped, and the last lasting hold
    // on the answer goes, so a call already posted finds nothing to run.
    ~QtBackgroundTask() override { *wanted = false; }

    const std::shared_ptr<std::atomic<bool>> wanted = std::make_shared<std::atomic<bool>>(true);
    const std::shared_ptr<std::function<void()>> done;
};

}  // namespace

// The caller must keep the returned task for as long as it wants the answer; letting go of it
// cancels. The work runs on a pool thread, the answer on the thread of m_receiver. The pool's work
// uses this object, so it must have ended before m_receiver is destroyed.
std::unique_ptr<BackgroundTask> QtBackground::Run(std::function<void()> work,
                                                  std::function<void()> done) {
    auto task = std::make_unique<QtBackgroundTask>(std::move(done));
    m_pool.start([this, work = std::move(work), wanted = task->wanted,
                  answer = std::weak_ptr<std::function<void()>>(task->done)] {
        // Work still queued when its answer was dropped is not worth starting.
        if (!*wanted)
            return;
        // The flag is looked at just once, before the start. Work under way is not interrupted
        // when the task is dropped; it runs to its end and only its answer is lost.
        work();
        // Queued, so that the answer runs from the receiver's event loop and not on the pool
        // thread. When the task is dropped on that same thread, the drop and the answer cannot
        // overlap.
        QMetaObject::invokeMethod(
            &m_receiver,
            [answer] {
                // Held here, the answer outlives a `done` that drops its own task.
                if (const std::shared_ptr<std::function<void()>> done = answer.lock())
                    (*done)();
            },
            Qt::QueuedConnection);
    });
    return task;
}

std::unique_ptr<OneShotTimer> QtClock::CreateTimer() {
    return std::make_unique<QtOneShotTimer>();
}

std::vector<std::string> ProcessEditorLauncher::Candidates() const {
    std::vector<std::string> candidates;
    for (const QString& candidate : m_candidates)
        candidates.push_back(U(candidate));
    return candidates;
}

// The order of the candidates decides: the first that is an executable file wins. Looked up afresh
// at each start, and empty when none fits.
QString ProcessEditorLauncher::Program() const {
    for (const QString& candidate : m_candidates) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    return QString();
}

Result<std::shared_ptr<EditorChannel>> ProcessEditorLauncher::StartEditor(
    const std::string& picture, const std::string& workFolder) {
    const QString program = Program();
    if (program.isEmpty())
        return Status::Failure(EditorNotFound(U(m_candidates.join(QStringLiteral("\" or \"")))));
    // The limit bounds what the reader accepts as one line from the editor.
    auto channel = std::make_shared<ProcessEditorChannel>(m_limits.session.maxBytes);
    // When the start fails, the channel is destroyed on return, and its destructor ends a process
    // that may still be coming up.
    if (Status started = channel->Start(
            program, Q(editor_protocol::SessionArguments(picture, workFolder, detailsRule())));
        !started)
        return started;
    return std::shared_ptr<EditorChannel>(std::move(channel));
}

}  // namespace pixcinch

namespace pixcinch {

// Waits for the editor's answer, so a call on the window's thread holds the window up meanwhile.
Result<std::string> ProcessEditorLauncher::MeasureInEditor(const std::string& picture) {
    return RunOnce(editor_protocol::MeasureArguments(picture), m_limits.measure);
}

Result<std::string> ProcessEditorLauncher::ClipboardPicturesInEditor(const std::string& picture,
                                                                     const std::string& folder) {
    return RunOnce(editor_protocol::ClipboardArguments(picture, folder), m_limits.clipboard);
}

// Starts one editor, asks one question and returns the answer or the reason there is none. Each
// kind of question brings its own limits.
Result<std::string> ProcessEditorLauncher::RunOnce(
    const std::vector<std::string>& arguments, const editor_protocol::AnswerLimits& limits) const {
    const QString program = Program();
    if (program.isEmpty())
        return Status::Failure(EditorNotFound(U(m_candidates.join(QStringLiteral("\" or \"")))));
    // Its own runner: this is called from any thread, and each start stands alone.
    posix::PosixEditorRunner runner({U(program)});
    return editor_protocol::RunForAnswer(runner, arguments, limits);
}

// EditorSandboxSummary calls this before any application object exists, so nothing on this path
// may need an event loop. It always returns text: the editor's line, "unknown (no answer)" when
// the reply is not a single line, or "unknown" with the reason the run failed.
std::string ProcessEditorLauncher::SandboxSummary() const {
    const Result<std::string> answer =
        RunOnce(editor_protocol::SandboxReportArguments(), m_limits.sandboxReport);
    const auto line = answer ? editor_protocol::OneLine(*answer) : std::nullopt;
    if (!line)
        return "unknown (" + (answer ? std::string("no answer") : answer.reason()) + ")";
    return std::string(*line);
}

}  // namespace pixcinch
