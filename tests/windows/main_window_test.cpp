// The main window driven through its controls, with scripted dialogs and
// messages, a fake clock for the key script and an editor that only answers.

#include "frontends/qt/windows/main/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/windows/common/preview_box.h"
#include "windows/main_window_rig.h"

using namespace pixcinch;
using namespace pixcinch::testing;

namespace {

using Rig = MainWindowRig;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Notes whether the variable was set apart from its value, because qgetenv returns an empty
    // array both for an unset variable and for one set to nothing. The initialisers run in the
    // order the members are declared, and all of them finish before the body overwrites the
    // variable, so m_old holds the earlier value.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    // A variable that was unset before is removed again rather than left behind empty, since a
    // program can treat the two differently. This runs on an early return from a failed QCOMPARE
    // too, so a failing test does not pass its environment on to the next.
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the text must outlive this object. The tests pass string
    // literals, which do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The program's own background, holding its work until the test opens the gate.
class GatedBackground final : public Background {
public:
    // The gate has to open before the members go: m_real waits for its work while it is destroyed,
    // and work still blocked on a closed gate would never end.
    ~GatedBackground() override { Open(); }
    // Wraps the work so that the worker first blocks on the gate, and hands `done` on unchanged to
    // the real background. Each task holds its own copy of the shared future, so several tasks can
    // wait on one gate; once it is open, later work runs without waiting.
    std::unique_ptr<BackgroundTask> Run(std::function<void()> work,
                                        std::function<void()> done) override {
        return m_real.Run(
            [gate = m_gate, work = std::move(work)] {
                gate.wait();
                work();
            },
            std::move(done));
    }
    // May be called more than once. A promise accepts one value and throws on a second set_value,
    // so the flag lets just the first call through; the destructor relies on this after a test has
    // opened the gate itself.
    void Open() {
        if (!std::exchange(m_opened, true))
            m_open.set_value();
    }

private:
    std::promise<void> m_open;
    // Made from m_open, so it must be declared after it. It is shared because a plain future can
    // be waited on by one holder only, while every task needs a copy.
    std::shared_future<void> m_gate = m_open.get_future().share();
    bool m_opened = false;
    QtBackground m_real;  // destroyed first, waiting for its work
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. Each test builds its own rig, so no window,
// fake clock or setting carries over. The usual order is to fill the scripted answers, Click, move
// the fake clock, then read labels and fakes; an unset answer stands for a cancelled dialog.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Pins the captions, ranges and enabled states of a window nobody has touched. The last two
    // checks matter as much as the looks: merely opening the window must neither show a message
    // nor write a setting.
    void startsWithEveryControlInItsDesignState() {
        Rig rig;
        MainWindow& window = rig.Open();

        QCOMPARE(window.windowTitle(), QStringLiteral("Pixcinch"));
        QCOMPARE(rig.Find<QPushButton>("cmdSelectFile")->text(), QStringLiteral("&Select File"));
        QVERIFY(rig.Find<QPushButton>("cmdSelectFile")->isEnabled());
        QCOMPARE(rig.Find<QPushButton>("cmdResize")->text(), QStringLiteral("&Resize"));
        QVERIFY(!rig.Find<QPushButton>("cmdResize")->isEnabled());
        QCOMPARE(rig.Find<QPushButton>("cmdSaveAs")->text(), QStringLiteral("Save &As"));
        QVERIFY(!rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
        QCOMPARE(rig.Text("Label8"), QStringLiteral("Original Size"));
        QCOMPARE(rig.Text("Label9"), QStringLiteral("New Size"));
        QCOMPARE(rig.Text("Label7"), QStringLiteral("Shrink size"));
        for (const char* empty : {"lblFileName", "lblWidth", "lblHeight", "lblFileSize",
                                  "lblWidthAfter", "lblHeightAfter", "lblFileSizeAfter"})
            QVERIFY2(rig.Text(empty).isEmpty(), empty);
        for (const char* shape : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6"})
            QCOMPARE(rig.Color(shape), IndicatorColor::Unset);

        // Other tests count on these numbers: from 50, one arrow key gives 51 and a page step
        // gives 56, while stored percentages are brought between 5 and 95.
        const QSlider* slider = rig.Find<QSlider>("Slider1");
        QCOMPARE(slider->minimum(), 5);
        QCOMPARE(slider->maximum(), 95);
        QCOMPARE(slider->pageStep(), 5);
        QCOMPARE(slider->tickInterval(), 5);
        QCOMPARE(slider->value(), 50);
        QCOMPARE(rig.Text("lblSliderValue"), QStringLiteral("50%"));

        QStringList menus;
        for (const QAction* menu : window.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Configue", "&View", "&Help"}));
        QVERIFY(!rig.Find<QAction>("mnuFileSaveAs")->isEnabled());
        QCOMPARE(rig.Find<QAction>("mnuConfigureSizes")->text(),
                 QStringLiteral("&Indicator Colors"));
        QVERIFY(rig.platform.messageBoxes.shown.empty());
        QCOMPARE(rig.platform.store.writes, 0);
    }

    void showsEveryControlWhole() {
        Rig rig;
        MainWindow& window = rig.Open();
        window.show();
        // Layout and font sizes are settled only once the window is really on screen; before that
        // the geometries below could still be provisional.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The controls sit on the widget inside the scroll area, not on the scroll area itself. A
        // control reaching past that widget's edge could not be scrolled into view, so this is the
        // rectangle to compare with.
        const QWidget* client = qobject_cast<QScrollArea*>(window.centralWidget())->widget();
        // Direct children only, because geometry() is given in the parent's coordinates; a
        // grandchild's would be measured from a different corner.
        for (const QWidget* child :
             client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(client->rect().contains(child->geometry()), qPrintable(child->objectName()));
        // A label narrower than its size hint would show its text cut off. Empty labels are left
        // out, as there is nothing to cut yet.
        for (const QLabel* label : client->findChildren<QLabel*>())
            QVERIFY2(label->text().isEmpty() || label->width() >= label->sizeHint().width(),
                     qPrintable(label->objectName()));
    }

    // Two kinds of bad value are told apart. 3 and 200 are usable numbers outside the range and
    // move quietly to the nearest end, 5 and 95. 99999 is not treated as a large percentage: the
    // slider stays at its default of 50 and a message appears.
    void storedPercentIsBroughtIntoTheSliderRange_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("warned");
        QTest::newRow("in range") << "30" << 30 << false;
        QTest::newRow("below") << "3" << 5 << false;
        QTest::newRow("above") << "200" << 95 << false;
        QTest::newRow("does not fit") << "99999" << 50 << true;
    }
    void storedPercentIsBroughtIntoTheSliderRange() {
        QFETCH(QString, stored);
        QFETCH(int, slider);
        QFETCH(bool, warned);
        Rig rig;
        // Stored before Open, because the slider is checked straight after the window is built,
        // with no later step that would load the setting.
        rig.platform.store.values["Pixcinch/Resize/Percent"] = U(stored);
        rig.Open();
        QCOMPARE(rig.Find<QSlider>("Slider1")->value(), slider);
        QCOMPARE(rig.Text("lblSliderValue"), QString::number(slider) + QLatin1Char('%'));
        QCOMPARE(!rig.platform.messageBoxes.shown.empty(), warned);
        // The stored text stays as it was.
        QCOMPARE(Q(rig.platform.store.Stored("Pixcinch/Resize/Percent")), stored);
    }

    // Uses the keyboard so that the label is seen to follow single steps as well as page steps: 50
    // becomes 51, then 51 + 5 = 56.
    void sliderLabelFollowsEveryMove() {
        Rig rig;
        rig.Open();
        QSlider* slider = rig.Find<QSlider>("Slider1");
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(rig.Text("lblSliderValue"), QStringLiteral("51%"));
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(rig.Text("lblSliderValue"), QStringLiteral("56%"));
    }

    // With no picture chosen before, a cancelled dialog must leave the window as it was at the
    // start: no name, no colour, nothing enabled and no editor started. Compare
    // cancelAfterAChoiceCarriesOnWithThatPicture, where an earlier choice exists.
    void cancellingTheFirstDialogChangesNothing() {
        Rig rig;
        rig.Open();
        rig.platform.dialog.answers = {std::nullopt};
        rig.Click("cmdSelectFile");
        QCOMPARE(rig.platform.dialog.shown.size(), std::size_t(1));
        // Every picture Pixcinch opens first, the default; the classic entry
        // and every JPEG name follow.
        QCOMPARE(Q(rig.platform.dialog.filterWhenShown.front()),
                 QStringLiteral(
                     "Pictures (*.jpg *.jpeg *.jpe *.jfif *.heic *.heif *.hif *.png *.webp *.avif)|"
                     "*.jpg;*.jpeg;*.jpe;*.jfif;*.heic;*.heif;*.hif;*.png;*.webp;*.avif|"
                     "jpg files (*.jpg)|*.jpg|"
                     "JPEG pictures (*.jpg *.jpeg *.jpe *.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif"));
        QVERIFY(rig.Text("lblFileName").isEmpty());
        QCOMPARE(rig.Color("Shape4"), IndicatorColor::Unset);
        QVERIFY(!rig.Find<QPushButton>("cmdResize")->isEnabled());
        QVERIFY(!rig.Find<QAction>("mnuFileSaveAs")->isEnabled());
        QVERIFY(rig.platform.editors.started.empty());
    }

    // The full path from choice to result. Click returns only after the queued measuring is done,
    // so the original column can be read at once; the run itself waits on the fake clock and
    // stands still until FinishRun moves it.
    void selectingAPictureMeasuresItAndShrinksIt() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        // The copy also makes the later steps meaningful: QFile::copy refuses to overwrite, so
        // FinishRun can put its result in place only if the selection has really deleted this
        // file.
        QFile::copy(photo, rig.WorkFile());  // a stale work file from an earlier run
        rig.platform.dialog.answers = {U(photo)};

        rig.Click("cmdSelectFile");
        QVERIFY(!QFile::exists(rig.WorkFile()));
        QCOMPARE(rig.Text("lblFileName"), photo);
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("801"));
        QCOMPARE(rig.Text("lblHeight"), QStringLiteral("601"));
        // 801 by 601 falls on the red side of the rig's default thresholds and 400 by 300 on the
        // green side, which is why these two sizes recur in the tests: a column that was not
        // refreshed shows by its colour as well as its numbers.
        QCOMPARE(rig.Color("Shape4"), IndicatorColor::Red);
        QCOMPARE(rig.Color("Shape5"), IndicatorColor::Red);
        QCOMPARE(rig.platform.editors.started.size(), std::size_t(1));
        QVERIFY(rig.Find<QPushButton>("cmdResize")->isEnabled());
        QVERIFY(rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
        QVERIFY(rig.Find<QAction>("mnuFileSaveAs")->isEnabled());
        QVERIFY(rig.window->IsShrinking());
        QVERIFY(rig.Text("lblWidthAfter").isEmpty());

        // Moves the clock 13.5 seconds, puts the result where the editor would save it, then moves
        // 6 more. The file has to arrive between the two steps, since the window looks for it at
        // the end of the script.
        rig.FinishRun(shrunk);
        QVERIFY(!rig.window->IsShrinking());
        // The end of the run stays in the status line until the next command.
        const QString done =
            QStringLiteral("Done: 400 \u00d7 300, %1 bytes \u2014 Save As to keep it")
                .arg(QLocale().toString(QFileInfo(shrunk).size()));
        QCOMPARE(rig.Text("lblProgress"), done);
        // Neither a moved slider nor passing time counts as a command, so the message has to
        // survive both.
        rig.Find<QSlider>("Slider1")->setValue(40);
        rig.platform.fakeClock.Advance(5'000);
        QCOMPARE(rig.Text("lblProgress"), done);
        QCOMPARE(rig.Text("lblWidthAfter"), QStringLiteral("400"));
        QCOMPARE(rig.Text("lblHeightAfter"), QStringLiteral("300"));
        QCOMPARE(rig.Color("Shape1"), IndicatorColor::Green);
        QCOMPARE(rig.Text("lblFileSizeAfter"), QString::number(QFileInfo(shrunk).size()));
        QVERIFY(rig.platform.messageBoxes.shown.empty());
        // The editor was told to open this picture and to save into the work folder.
        const QStringList records = rig.Records();
        // The records are read by position: 2 is the picture to open, 6 and 8 are the two typed
        // percentages, 12 is the name to save under. A step added to or taken from the key script
        // shifts these places in the other tests as well.
        QCOMPARE(records.size(), 16);
        QCOMPARE(records[2], photo);
        QCOMPARE(records[12], rig.work.path() + QStringLiteral("/smaller"));
    }

    // The picture is measured off the window's thread: meanwhile the window
    // goes on answering and says why its column is empty; the run waits.
    void theWindowAnswersWhileAPictureIsMeasured() {
        // Declared before the rig so that it is destroyed after it: the platform and window hold a
        // plain pointer to this object.
        GatedBackground background;
        Rig rig;
        rig.platform.workers = &background;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        rig.platform.dialog.answers = {U(photo)};

        // Click finishes the work queued in the platform's own fake, but this picture is being
        // measured by the gated background, so the measuring is still pending when it returns.
        rig.Click("cmdSelectFile");
        QCOMPARE(rig.Text("lblProgress"), QStringLiteral("Measuring the picture..."));
        bool ticked = false;
        // A zero timer fires only when control gets back to the event loop. If the window's thread
        // were blocked by the measuring, it would never tick and the check below would time out.
        QTimer::singleShot(0, rig.window.get(), [&] { ticked = true; });
        QTRY_VERIFY(ticked);
        QSlider* slider = rig.Find<QSlider>("Slider1");
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(rig.Text("lblSliderValue"), QStringLiteral("51%"));
        QVERIFY(rig.Text("lblWidth").isEmpty());
        QVERIFY(!rig.Find<QPushButton>("cmdResize")->isEnabled());
        QVERIFY(rig.platform.editors.started.empty());

        background.Open();
        // From here the result comes through the event loop, so the check has to retry while
        // events are processed; a plain QCOMPARE would read the label too early.
        QTRY_COMPARE(rig.Text("lblWidth"), QStringLiteral("801"));
        QVERIFY(rig.Text("lblProgress").isEmpty());
        QCOMPARE(rig.platform.editors.started.size(), std::size_t(1));
        QVERIFY(rig.Find<QPushButton>("cmdResize")->isEnabled());
        QVERIFY(rig.platform.messageBoxes.shown.empty());
    }

    // Cancelling the second dialog keeps the chosen picture, yet the command still goes on and
    // shrinks it again. Hence two editors were started, and the first must have been ended so that
    // two runs never write the same work file.
    void cancelAfterAChoiceCarriesOnWithThatPicture() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 640, 480);
        rig.platform.dialog.answers = {U(photo), std::nullopt};
        rig.Click("cmdSelectFile");
        rig.Click("cmdSelectFile");
        QCOMPARE(rig.Text("lblFileName"), photo);
        QCOMPARE(rig.platform.editors.started.size(), std::size_t(2));
        QVERIFY(!rig.platform.editors.started[0]->running);  // the first run was ended
    }

    // A picture that cannot be measured leaves no numbers of the one before
    // beside its name, ends the run on that one, and offers nothing to do.
    void aPictureThatCannotBeMeasuredEmptiesBothColumns_data() {
        QTest::addColumn<bool>("runFinished");
        QTest::newRow("after a run") << true;
        QTest::newRow("during a run") << false;
    }
    // Selects a good picture, then a text file with a picture's name. Both rows must end in the
    // same empty state, whether the first run had already filled the new column or was still under
    // way.
    void aPictureThatCannotBeMeasuredEmptiesBothColumns() {
        QFETCH(bool, runFinished);
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        const QString notJpeg = rig.pictures.filePath("fake.jpg");
        {
            // The ending gets the file past any look at its name, so the failure comes from
            // reading the contents.
            QFile notes(notJpeg);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("shopping list\n");
        }
        rig.platform.dialog.answers = {U(photo), U(notJpeg)};
        rig.Click("cmdSelectFile");
        if (runFinished)
            rig.FinishRun(shrunk);

        rig.Click("cmdSelectFile");
        QCOMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(1));
        QVERIFY(rig.Messages().front().contains(notJpeg));
        QCOMPARE(rig.Text("lblFileName"), notJpeg);
        // Puts a good result in the work folder and lets the script's whole time pass. If the old
        // run were still alive it would pick this file up and fill the new column beside the wrong
        // name.
        rig.FinishRun(shrunk);  // whatever the editor of the first run might still do
        QCOMPARE(rig.platform.editors.started.size(), std::size_t(1));
        QVERIFY(!rig.window->IsShrinking());
        for (const char* label : {"lblWidth", "lblHeight", "lblFileSize", "lblWidthAfter",
                                  "lblHeightAfter", "lblFileSizeAfter"})
            QVERIFY2(rig.Text(label).isEmpty(), label);
        for (const char* shape : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5", "Shape6"})
            QCOMPARE(rig.Color(shape), IndicatorColor::Unset);
        QVERIFY(!rig.Find<QPushButton>("cmdResize")->isEnabled());
        QVERIFY(!rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
        QVERIFY(!rig.Find<QAction>("mnuFileSaveAs")->isEnabled());

        // A picture that can be measured brings them back.
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("801"));
        QVERIFY(rig.Find<QPushButton>("cmdResize")->isEnabled());
        QVERIFY(rig.Find<QAction>("mnuFileSaveAs")->isEnabled());
    }

    // The New Size column shows the current run's picture or nothing.
    void theNewColumnIsEmptiedWhenARunStartsAndWhenItsPictureCannotBeMeasured() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        const QString broken = rig.pictures.filePath("broken.jpg");
        QFile::copy(shrunk, broken);
        // Cut to 100 bytes, the file still begins like a JPEG but is incomplete. It stands for a
        // run that did leave a file, unlike aRunWithoutAPictureSaysSo, where none appears.
        QFile::resize(broken, 100);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        rig.FinishRun(shrunk);
        QCOMPARE(rig.Text("lblWidthAfter"), QStringLiteral("400"));

        // The column was just seen to hold 400, so empty labels here prove that starting a run
        // clears it, without waiting for the run to end.
        rig.Click("cmdResize");
        for (const char* label : {"lblWidthAfter", "lblHeightAfter", "lblFileSizeAfter"})
            QVERIFY2(rig.Text(label).isEmpty(), label);
        for (const char* shape : {"Shape1", "Shape2", "Shape3"})
            QCOMPARE(rig.Color(shape), IndicatorColor::Unset);

        // A good run in between fills the column once more. The broken result after it must not
        // bring those numbers back, and the original column keeps its 801.
        rig.FinishRun(shrunk);
        QCOMPARE(rig.Color("Shape1"), IndicatorColor::Green);
        rig.Click("cmdResize");
        rig.FinishRun(broken);
        QCOMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(1));
        QVERIFY(rig.Text("lblWidthAfter").isEmpty());
        QCOMPARE(rig.Color("Shape1"), IndicatorColor::Unset);
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("801"));
    }

    void aStaleWorkFileThatCannotBeDeletedStopsTheCommand() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 640, 480);
        QFile::copy(photo, rig.WorkFile());
        // On POSIX, deleting a file needs write permission on its folder, not on the file. The
        // refusal expected here therefore rests on the program's file layer respecting the file's
        // missing write permission, not on the system call.
        QFile::setPermissions(rig.WorkFile(), QFileDevice::ReadOwner);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        // No dialog at all: the stale file is dealt with before the user is asked for a picture,
        // so nobody chooses one for a command that cannot go on.
        QVERIFY(rig.platform.dialog.shown.empty());
        QVERIFY(rig.platform.editors.started.empty());
        QCOMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(1));
        QVERIFY(QFile::exists(rig.WorkFile()));
    }

    // An editor ended during its save leaves hidden files; each run starts
    // without them, and leaves everything else in the folder alone.
    void everyRunStartsWithoutTheEditorsLeftovers() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 640, 480);
        const QStringList leftovers{".smaller.jpg.0a1b2c3d.tmp", ".pixcinch-editor-42.jpg",
                                    "..pixcinch-editor-42.jpg.ffff0000.tmp"};
        // Opening for writing creates each file, empty, and the temporary QFile closes it at once.
        // A QVERIFY that fails in here marks the test as failed but leaves only the lambda.
        const auto leave = [&] {
            for (const QString& name : leftovers)
                QVERIFY(QFile(rig.work.filePath(name)).open(QIODevice::WriteOnly));
        };
        // Shares the folder but belongs to nobody's save, so it must still be there after both
        // cleanings.
        QVERIFY(QFile(rig.work.filePath("lock")).open(QIODevice::WriteOnly));
        rig.platform.dialog.answers = {U(photo)};

        leave();
        rig.Click("cmdSelectFile");
        // The Hidden flag is needed because the leftovers' names start with a dot; without it the
        // list would look right even if none of them had been removed.
        QCOMPARE(QDir(rig.work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lock"});

        // Five seconds into a script of about twenty, so Resize interrupts a run that is still
        // going. The leftovers must be gone after that too, and the first editor must have been
        // ended.
        rig.platform.fakeClock.Advance(5'000);
        leave();
        rig.Click("cmdResize");
        QCOMPARE(QDir(rig.work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lock"});
        QVERIFY(!rig.platform.editors.started.front()->running);
    }

    void aRunWithoutAPictureSaysSo() {
        Rig rig;
        rig.platform.editors.autoAnswer = true;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 640, 480);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        // The editor exists only once the selection has started a run, so its answer can be set no
        // earlier than here.
        rig.platform.editors.last()->answer = "error: the disk is full";
        // Longer than the 19.5 seconds FinishRun uses, and no file is copied meanwhile, so the
        // script ends with nothing in the work folder.
        rig.platform.fakeClock.Advance(20'000);
        QCOMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(1));
        QVERIFY(rig.Messages().front().contains(QLatin1String("produced no picture")));
        QVERIFY(rig.Messages().front().contains(QLatin1String("the disk is full")));
        QVERIFY(rig.Text("lblWidthAfter").isEmpty());
        QCOMPARE(rig.Text("lblProgress"), QStringLiteral("Shrinking ended without a picture."));
        // Even a cancelled command clears the closing message of the run before it.
        rig.platform.dialog.answers = {std::nullopt};
        rig.Click("cmdSelectFile");
        QVERIFY(rig.Text("lblProgress").isEmpty());
    }

    void resizeTypesTheMovedSlider() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 640, 480);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        // Lets the first run end before the slider moves. The records read later belong to the
        // last run, so the percentages can only come from Resize.
        rig.platform.fakeClock.Advance(20'000);
        rig.Find<QSlider>("Slider1")->setValue(30);
        rig.Click("cmdResize");
        rig.platform.fakeClock.Advance(20'000);
        const QStringList records = rig.Records();
        QCOMPARE(records[6], QStringLiteral("30"));
        QCOMPARE(records[8], QStringLiteral("30"));
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("640"));  // the original column is left alone
    }

    void movingTheSliderDuringARunChangesNothingInIt() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 640, 480);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        // Stops the script between the two percentages. If the program read the slider while
        // typing, the second would come out as 30 and the picture would be distorted; both staying
        // at 50 shows that the value is taken once, when the run starts.
        rig.platform.fakeClock.Advance(7'500);  // the horizontal percentage is typed
        rig.Find<QSlider>("Slider1")->setValue(30);
        rig.platform.fakeClock.Advance(12'500);
        const QStringList records = rig.Records();
        // value() gives an empty string for a missing entry where the index operator would assert,
        // so a script that stopped early shows up as an ordinary failed comparison.
        QCOMPARE(records.value(6), QStringLiteral("50"));
        QCOMPARE(records.value(8), QStringLiteral("50"));
    }

    // The predicted result ----------------------------------------------------------

    void predictionFollowsTheSliderOnceItRests() {
        Rig rig;
        rig.Open();
        QSlider* slider = rig.Find<QSlider>("Slider1");
        auto& predictions = rig.platform.editors.predictions;
        // Gives an empty text for a hidden label, so one comparison checks both that the line is
        // visible and what it says. isVisible is true only inside a shown window, which is why the
        // window is shown before the first use.
        const auto shown = [&rig] {
            return rig.Find<QLabel>("lblPrediction")->isVisible() ? rig.Text("lblPrediction")
                                                                  : QString();
        };
        rig.window->show();

        // Nothing to predict before a picture is chosen.
        slider->setValue(45);
        rig.platform.fakeClock.Advance(1'000);
        QVERIFY(predictions.empty());
        QVERIFY(shown().isEmpty());

        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 1600, 1200);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        QCOMPARE(shown(), QStringLiteral("A run at 45%: working it out\u2026"));
        rig.platform.fakeClock.Advance(MainWindow::kPredictionPauseMs);
        QCOMPARE(predictions.size(), std::size_t(1));
        QCOMPARE(Q(predictions[0]->picture), photo);
        QCOMPARE(predictions[0]->percent, 45);
        QCOMPARE(Q(predictions[0]->scratchFolder), rig.work.path());

        // Moving on cancels the older work; only a resting slider starts more.
        slider->setValue(30);
        // The older work is cancelled as soon as the slider moves, not when its replacement starts
        // after the pause.
        QVERIFY(predictions[0]->cancelled);
        // Each move starts the pause afresh. The slider goes to 20 when 100 ms of the wait for 30
        // are left, and 1 ms before the new pause ends there is still only the first prediction.
        // The last millisecond starts the second, for 20; 30 is never asked for.
        rig.platform.fakeClock.Advance(MainWindow::kPredictionPauseMs - 100);
        slider->setValue(20);
        rig.platform.fakeClock.Advance(MainWindow::kPredictionPauseMs - 1);
        QCOMPARE(predictions.size(), std::size_t(1));
        QCOMPARE(shown(), QStringLiteral("A run at 20%: working it out\u2026"));
        rig.platform.fakeClock.Advance(1);
        QCOMPARE(predictions.size(), std::size_t(2));
        QCOMPARE(predictions[1]->percent, 20);
        QVERIFY(!predictions[1]->cancelled);

        // 20 percent of 1600 by 1200 is 320 by 240. The three colours are judged one by one: both
        // sides come out green while 40001 bytes come out yellow, so a colour copied from one
        // value to another would be noticed.
        predictions[1]->done(PredictedRun{320, 240, 40001, {}});
        QCOMPARE(shown(), QStringLiteral("A run at 20% gives:"));
        QCOMPARE(rig.Text("lblPredictWidth"), QStringLiteral("320"));
        QCOMPARE(rig.Text("lblPredictHeight"), QStringLiteral("240"));
        // The number is formatted with the same locale the window uses, so the test does not
        // depend on how the machine groups thousands.
        QCOMPARE(rig.Text("lblPredictFileSize"),
                 QStringLiteral("%1 bytes").arg(QLocale().toString(40001)));
        QCOMPARE(rig.Color("ShapePredictWidth"), IndicatorColor::Green);
        QCOMPARE(rig.Color("ShapePredictHeight"), IndicatorColor::Green);
        QCOMPARE(rig.Color("ShapePredictFileSize"), IndicatorColor::Yellow);
        QVERIFY(rig.Find<IndicatorCircle>("ShapePredictFileSize")->isVisible());

        // A picture the editor cannot shrink gives no numbers, and says so.
        slider->setValue(25);
        // The old numbers disappear with the move itself, before the new prediction has even been
        // asked for, so they never stand beside a percentage they do not belong to.
        QVERIFY(!rig.Find<QLabel>("lblPredictWidth")->isVisible());
        rig.platform.fakeClock.Advance(MainWindow::kPredictionPauseMs);
        predictions.back()->done(Status::Failure("the picture is damaged"));
        QCOMPARE(shown(), QStringLiteral("A run at 25%: no prediction"));
        QCOMPARE(rig.Find<QLabel>("lblPrediction")->accessibleDescription(),
                 QStringLiteral("the picture is damaged"));
        QVERIFY(rig.Find<QLabel>("lblPrediction")->toolTip().contains("the picture is damaged"));
        QVERIFY(!rig.Find<IndicatorCircle>("ShapePredictWidth")->isVisible());
    }

    // Under the prediction, what the result keeps of the photo's details, whole
    // even in its longest words.
    void predictionSaysWhatDetailsLeave() {
        Rig rig;
        rig.Open();
        rig.window->show();
        auto& predictions = rig.platform.editors.predictions;
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 1600, 1200);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        rig.platform.fakeClock.Advance(MainWindow::kPredictionPauseMs);
        QCOMPARE(predictions.size(), std::size_t(1));
        auto* details = rig.Find<QLabel>("lblDetails");
        QVERIFY(!details->isVisible());
        predictions[0]->done(PredictedRun{800, 600, 40001, KeptDetails{true, false, false}});
        QVERIFY(details->isVisible());
        QCOMPARE(details->text(), QStringLiteral("Date kept; no camera to keep; location removed"));
        // The text wraps, so its width alone says little. This asks how tall it becomes at the
        // label's actual width; a greater height than the label has would cut off the last line.
        QVERIFY(details->heightForWidth(details->width()) <= details->height());
        QVERIFY(rig.window->rect().contains(details->geometry()));
    }

    // Save As ---------------------------------------------------------------------

    void savingOntoTheOriginalReplacesItAfterAsking() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        rig.platform.dialog.answers = {U(photo), U(photo)};
        rig.Click("cmdSelectFile");
        rig.FinishRun(shrunk);
        rig.platform.messageBoxes.answers = {MessageAnswer::Yes};

        rig.Click("cmdSaveAs");
        // The dialog reports a cancel as an error only while Save As shows it, and the setting is
        // put back afterwards so that the next Select File does not inherit it.
        QCOMPARE(rig.platform.dialog.cancelErrorWhenShown.back(), true);
        QVERIFY(!rig.platform.dialog.CancelError());
        const auto& question = rig.platform.messageBoxes.shown.front();
        QCOMPARE(Q(question.text), QStringLiteral("Overwrite existing file?"));
        QCOMPARE(question.code, 20);
        QCOMPARE(Q(question.title), QStringLiteral("Overwrite original"));
        QCOMPARE(Contents(photo), Contents(shrunk));
        QVERIFY(!QFile::exists(rig.WorkFile()));
        // After the replacement the original column is about the new file: 801 has become 400 and
        // the red shape green.
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("400"));
        QCOMPARE(rig.Color("Shape4"), IndicatorColor::Green);
        QVERIFY(!rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
        QVERIFY(rig.Find<QAction>("mnuFileSaveAs")->isEnabled());

        // The work file is gone now: a second save says so and asks nothing.
        rig.Find<QAction>("mnuFileSaveAs")->trigger();
        // Two dialogs are the selection and the first save, so the second save opened none. The
        // second message is the one about the missing work file, after the overwrite question.
        QCOMPARE(rig.platform.dialog.shown.size(), std::size_t(2));
        QCOMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(2));
    }

    // The replaced picture can be taken back from the desktop's trash.
    void aReplacedPictureGoesToTheTrash() {
        // The order of these three declarations counts. They are undone in reverse: the rig goes
        // first, then the variable is restored, and only then is the folder it pointed at deleted.
        QTemporaryDir data;
        const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
        Rig rig;
        rig.Open();
        // The space and the percent sign test the encoding. The trashed file keeps the name as it
        // is, while the Path entry must read holiday%20100%25.jpg.
        const QString photo = WriteJpeg(rig.pictures.filePath("holiday 100%.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        // Read now, because after the save the same path holds the shrunk picture.
        const QByteArray original = Contents(photo);
        // Set before SaveShrunk, which runs right through Save As and so meets the overwrite
        // question inside the call. It fills the dialog's answers itself.
        rig.platform.messageBoxes.answers = {MessageAnswer::Yes};
        rig.SaveShrunk(photo, shrunk, photo);

        QCOMPARE(rig.Messages(), QStringList{"Overwrite existing file?"});
        QCOMPARE(Contents(photo), Contents(shrunk));
        const QString trashed = data.filePath("Trash/files/holiday 100%.jpg");
        QCOMPARE(Contents(trashed), original);
        const QByteArray info = Contents(data.filePath("Trash/info/holiday 100%.jpg.trashinfo"));
        // Slashes are kept out of the encoding, as the entry is a path. The date is matched only
        // up to its first two digits, since the rest depends on when the test runs.
        QVERIFY2(
            info.startsWith("[Trash Info]\nPath=" +
                            QFile::encodeName(photo).toPercentEncoding("/") + "\nDeletionDate=20"),
            info.constData());
        QCOMPARE(rig.Text("lblProgress"),
                 QStringLiteral("The old picture is in the trash: ") + trashed);
    }

    // When the trash cannot take the old picture, the user decides first.
    void aTrashThatCannotTakeThePictureAsksFirst_data() {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("keep the original") << false;
        QTest::newRow("replace anyway") << true;
    }
    void aTrashThatCannotTakeThePictureAsksFirst() {
        QFETCH(bool, goOn);
        QTemporaryDir data;
        // The data folder is set to an ordinary file, so no Trash folder can be made below it.
        // This fails for every user, root included, which taking permissions away would not.
        const QString notAFolder = data.filePath("file");
        QVERIFY(QFile(notAFolder).open(QIODevice::WriteOnly));
        const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(notAFolder));
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        const QByteArray original = Contents(photo);
        // The answers are used up in order: Yes to overwriting, then the row's choice to the
        // question about the trash.
        rig.platform.messageBoxes.answers = {MessageAnswer::Yes,
                                             goOn ? MessageAnswer::Yes : MessageAnswer::No};
        rig.SaveShrunk(photo, shrunk, photo);

        const QStringList messages = rig.Messages();
        // Guards the index on the next line, and allows for the third message that appears when
        // the user declines.
        QVERIFY(messages.size() >= 2);
        QVERIFY2(messages[1].contains(QLatin1String("cannot be put in the trash")),
                 qPrintable(messages[1]));
        QCOMPARE(Contents(photo), goOn ? Contents(shrunk) : original);
        // Declining leaves the work file as well as the original, so the result of the run is not
        // lost and Save As stays available for another name. Going on uses the work file up.
        QCOMPARE(QFile::exists(rig.WorkFile()), !goOn);
        if (goOn) {
            QCOMPARE(messages.size(), 2);
            QCOMPARE(rig.Text("lblProgress"),
                     QStringLiteral("The old picture was replaced without a copy in the trash."));
        } else {
            QCOMPARE(messages.last(), QStringLiteral("File not saved!"));
            QVERIFY(rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
        }
    }

    void answeringNoKeepsEverything() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        const QByteArray original = Contents(photo);
        rig.platform.dialog.answers = {U(photo), U(photo)};
        rig.Click("cmdSelectFile");
        rig.FinishRun(shrunk);
        rig.platform.messageBoxes.answers = {MessageAnswer::No};

        rig.Click("cmdSaveAs");
        // The order matters as well: the question first, then the plain statement that nothing was
        // saved.
        QCOMPARE(rig.Messages(), (QStringList{"Overwrite existing file?", "File not saved!"}));
        QCOMPARE(rig.platform.messageBoxes.shown.back().code, 0);
        QCOMPARE(Contents(photo), original);
        QVERIFY(QFile::exists(rig.WorkFile()));
        QVERIFY(rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
        // The column still describes the untouched original. It would read 400 if the window had
        // measured again after a save that did not happen.
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("801"));
    }

    void savingUnderANewNameMovesTheWorkFileThere() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        // Typed without an ending, saved with ".jpg".
        const QString typed = rig.pictures.filePath("for-mail");
        const QString target = typed + QStringLiteral(".jpg");
        rig.platform.dialog.answers = {U(photo), U(typed)};
        rig.Click("cmdSelectFile");
        rig.FinishRun(shrunk);

        rig.Click("cmdSaveAs");
        QVERIFY(rig.platform.messageBoxes.shown.empty());
        QCOMPARE(Contents(target), Contents(shrunk));
        // Nothing may be left under the bare name either, which would happen if the ending were
        // added only after writing.
        QVERIFY(!QFile::exists(typed));
        QVERIFY(!QFile::exists(rig.WorkFile()));
        QCOMPARE(rig.Text("lblFileName"), target);
        // The dialog has to hold the completed name too, so that it agrees with the label and the
        // file on disk.
        QCOMPARE(Q(rig.platform.dialog.FileName()), target);
    }

    // A folder or a link to nothing at the chosen name: no question, a
    // message of its own, and everything as it was.
    void savingWhereNoFileCanBeChangesNothing_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("says");
        QTest::newRow("folder") << true << "is a folder";
        QTest::newRow("link to nothing") << false << "is a link to a file that no longer exists";
    }
    void savingWhereNoFileCanBeChangesNothing() {
        QFETCH(bool, folder);
        QFETCH(QString, says);
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        const QString target = rig.pictures.filePath("taken.jpg");
        if (folder)
            QVERIFY(QDir().mkdir(target));
        else
            QVERIFY(QFile::link(rig.pictures.filePath("gone.jpg"), target));
        rig.platform.dialog.answers = {U(photo), U(target)};
        rig.Click("cmdSelectFile");
        rig.FinishRun(shrunk);

        rig.Click("cmdSaveAs");
        QCOMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(1));
        // The path, its closing quote and the reason are matched as one piece, for instance
        // taken.jpg" is a folder, so the message must name the target and not the photo.
        QVERIFY2(rig.Messages().front().contains(target + QStringLiteral("\" ") + says),
                 qPrintable(rig.Messages().front()));
        QCOMPARE(QFileInfo(target).isDir(), folder);
        QCOMPARE(QFileInfo(target).isSymLink(), !folder);
        // Saving through the link would have created this file, so its absence shows that nothing
        // was written by that way.
        QVERIFY(!QFileInfo::exists(rig.pictures.filePath("gone.jpg")));
        QCOMPARE(Contents(rig.WorkFile()), Contents(shrunk));
        QCOMPARE(rig.Text("lblFileName"), photo);
        // The dialog already held the chosen target when the save was refused, so its name has to
        // be set back to the photo.
        QCOMPARE(Q(rig.platform.dialog.FileName()), photo);
        QVERIFY(rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
    }

    // Send by E-mail hands the saved picture to xdg-email (here a stand-in
    // that records its arguments), and names the file when that fails.
    void sendByEmailAttachesTheSavedPicture_data() {
        QTest::addColumn<QString>("standIn");  // the script, or empty for none on PATH
        QTest::addColumn<QString>("problem");  // empty when the mail program opens
        QTest::newRow("mail program opens") << "exit 0" << QString();
        QTest::newRow("no mail program") << "exit 3"
                                         << "no mail program is set up";
        QTest::newRow("xdg-email missing") << QString() << "xdg-email is not installed";
    }
    void sendByEmailAttachesTheSavedPicture() {
        QFETCH(QString, standIn);
        QFETCH(QString, problem);
        QTemporaryDir bin;
        const QString record = bin.filePath("arguments");
        // With an empty row no script is written, and the folder that becomes PATH stays empty:
        // the same as a system without xdg-email.
        if (!standIn.isEmpty()) {
            QFile script(bin.filePath("xdg-email"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes each argument on a line of its own and then ends with the row's
            // exit code. Both markers are filled by one arg call, so a percent sign in the path
            // could not be taken for the second marker.
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                             .arg(record, standIn)
                             .toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        // PATH is replaced, not extended, so an xdg-email installed on the machine cannot be
        // reached. The script still runs because it names its shell by full path.
        const ScopedEnv path("PATH", QFile::encodeName(bin.path()));
        Rig rig;
        rig.Open();
        QAction* send = rig.Find<QAction>("mnuFileSendMail");
        QCOMPARE(send->text(), QStringLiteral("Send by &E-mail\u2026"));
        // There is nothing to attach until a picture has been saved, and the save below is what
        // enables the entry.
        QVERIFY(!send->isEnabled());
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        const QString shrunk = WriteJpeg(rig.pictures.filePath("shrunk.jpg"), 400, 300);
        const QString saved = rig.pictures.filePath("for mail.jpg");
        rig.SaveShrunk(photo, shrunk, saved);
        QVERIFY(send->isEnabled());

        send->trigger();
        if (problem.isEmpty()) {
            // The script runs as a separate process and its file may exist before it is filled, so
            // this retries until the whole text is there. The space in the name shows that the
            // path arrives as one argument.
            QTRY_COMPARE(Contents(record), "--attach\n" + QFile::encodeName(saved) + "\n");
            // The arguments are recorded before the script ends, so a message about its exit could
            // still follow. The wait lets the event loop run long enough for one to show.
            QTest::qWait(300);
            QVERIFY(rig.platform.messageBoxes.shown.empty());
        } else {
            QTRY_COMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(1));
            QVERIFY2(rig.Messages().front().contains(problem), qPrintable(rig.Messages().front()));
            QVERIFY2(rig.Messages().front().contains(saved), qPrintable(rig.Messages().front()));
        }
    }

    void cancellingTheSaveDialogChangesNothing() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        rig.platform.dialog.answers = {U(photo), std::nullopt};
        rig.Click("cmdSelectFile");
        // The photo itself serves as the result, since only the survival of the work file matters
        // here and not its size.
        rig.FinishRun(photo);
        rig.Click("cmdSaveAs");
        QVERIFY(rig.platform.messageBoxes.shown.empty());
        QVERIFY(QFile::exists(rig.WorkFile()));
        QVERIFY(rig.Find<QPushButton>("cmdSaveAs")->isEnabled());
        // The setting is put back on the cancelled path too, not just after a finished save.
        QVERIFY(!rig.platform.dialog.CancelError());
    }

    void saveAsWhileShrinkingAsksForNoName() {
        Rig rig;
        rig.Open();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 801, 601);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        // The fake clock has not moved since the selection, so the run is certainly still going.
        // The single dialog is the selection's; Save As answers with a message and opens none.
        rig.Click("cmdSaveAs");
        QCOMPARE(rig.platform.dialog.shown.size(), std::size_t(1));
        QCOMPARE(rig.platform.messageBoxes.shown.size(), std::size_t(1));
    }

    // Configure's OK moves the main window's slider and keeps the text for
    // the next start.
    void configureOkMovesTheSliderAndIsKept() {
        Rig rig;
        rig.Open();
        // Queued before the trigger, because trigger() does not return while the dialog is open.
        // The timer fires in the dialog's own event loop, types the value and presses OK, which
        // lets the trigger below return.
        QTimer::singleShot(0, [] {
            QWidget* configure = QApplication::activeModalWidget();
            QVERIFY(configure);
            auto* box = configure->findChild<QLineEdit*>(QStringLiteral("txtResize"));
            // Selecting everything makes the typed 30 replace the old text instead of being added
            // to it.
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("30"));
            configure->findChild<QPushButton*>(QStringLiteral("cmdOkay"))->click();
        });
        rig.Find<QAction>("mnuConfigureSizes")->trigger();
        QCOMPARE(rig.Find<QSlider>("Slider1")->value(), 30);
        QCOMPARE(rig.Text("lblSliderValue"), QStringLiteral("30%"));

        // A second window over a copy of the stored values plays the next start of the program.
        // The two rigs share nothing else, so the 30 can only come from what OK stored.
        Rig next;
        next.platform.store.values = rig.platform.store.values;
        next.Open();
        QCOMPARE(next.Find<QSlider>("Slider1")->value(), 30);
    }

    // The desktop's keys: Ctrl+O opens, Ctrl+S saves, F1 helps, Ctrl+Q quits.
    void keysReachTheirCommands() {
        Rig rig;
        MainWindow& window = rig.Open();
        window.show();
        window.activateWindow();
        // Shortcuts are matched only for the active window; without this wait the keys below could
        // go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(rig.Find<QAction>("mnuFileSaveAs")->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(rig.Find<QAction>("mnuHelpInstructions")->shortcut(), QKeySequence(Qt::Key_F1));
        // A cancelled dialog is enough to show that Ctrl+O reached its command, and it leaves no
        // run behind when Ctrl+Q follows.
        rig.platform.dialog.answers = {std::nullopt};
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(rig.platform.dialog.shown.size(), std::size_t(1));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }

    // The preview shows exactly the rows the editor answered, copied, under a
    // name that says what it is; a buffer of the wrong size is not believed,
    // and a failure says so in the box and to screen readers.
    void thePreviewShowsTheEditorsPixels() {
        Rig rig;
        rig.Open().show();
        const QString photo = WriteJpeg(rig.pictures.filePath("photo.jpg"), 640, 480);
        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        auto* box = rig.Find<PreviewBox>("imgOriginal");
        QCOMPARE(rig.platform.pictures.previews.size(), std::size_t(1));
        const auto& asked = *rig.platform.pictures.previews[0];
        // The editor is asked for a picture no larger than the box has room for, so the two must
        // agree.
        QCOMPARE(QSize(asked.maxWidth, asked.maxHeight), box->Room());
        QVERIFY(box->Room().width() >= 200 && box->Room().height() >= 150);

        // Three bytes for each pixel, row by row: 120 × 90 × 3 = 32400 bytes in all.
        RgbPicture red{120, 90, {}};
        for (int i = 0; i < 120 * 90; ++i)
            red.rgb.insert(red.rgb.end(), {200, 10, 20});
        red.rgb[0] = 0;  // the first pixel's red, to see the rows are copied as given
        asked.done(red);
        QCOMPARE(box->image().size(), QSize(120, 90));
        QCOMPARE(box->image().pixel(0, 0), qRgb(0, 10, 20));
        QCOMPARE(box->image().pixel(60, 45), qRgb(200, 10, 20));
        QCOMPARE(box->accessibleName(), QStringLiteral("photo.jpg as it is, 640 \u00d7 480"));
        // Checks what is painted as well as what is stored. The middle of the box is compared
        // because it lies inside the picture wherever the margins fall.
        const QImage shown = box->grab().toImage();
        QCOMPARE(shown.pixel(shown.rect().center()), qRgb(200, 10, 20));

        // One byte short: 32399 instead of 32400. Reading rows from it would run past the end, so
        // the box must drop the picture it was showing and keep none.
        box->SetPicture({120, 90, std::vector<std::uint8_t>(120 * 90 * 3 - 1)}, QString());
        QVERIFY(box->image().isNull());
        QCOMPARE(box->accessibleName(), QStringLiteral("No preview"));

        rig.platform.dialog.answers = {U(photo)};
        rig.Click("cmdSelectFile");
        QCOMPARE(rig.platform.pictures.previews.size(), std::size_t(2));
        rig.platform.pictures.previews[1]->done(Status::Failure("The editor stopped."));
        QVERIFY(box->image().isNull());
        QCOMPARE(box->accessibleName(), QStringLiteral("No preview: The editor stopped."));
        // A failed preview costs only the preview; the measured numbers come by another way and
        // stay.
        QCOMPARE(rig.Text("lblWidth"), QStringLiteral("640"));
    }

    void exitClosesTheWindow() {
        Rig rig;
        MainWindow& window = rig.Open();
        window.show();
        // The rig still owns the window after it closes, so its visibility can be asked for
        // afterwards.
        rig.Find<QAction>("mnuFileExit")->trigger();
        QVERIFY(!window.isVisible());
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the slots above. The moc
// include after it is required because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
