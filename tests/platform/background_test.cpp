// The Qt background: work leaves the event thread and its answer comes back
// to it as an event of its own; a dropped task gets no answer; destroying the
// background waits for work still running.

#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

#include "frontends/qt/platform/qt_services.h"

using namespace pixcinch;

class BackgroundTest : public QObject {
    Q_OBJECT

private slots:
    void workRunsElsewhereAndItsAnswerComesBackLater() {
        QtBackground background;
        QThread* workThread = nullptr;
        QThread* answerThread = nullptr;
        const std::unique_ptr<BackgroundTask> task =
            background.Run([&] { workThread = QThread::currentThread(); },
                           [&] { answerThread = QThread::currentThread(); });
        QVERIFY(answerThread == nullptr);  // never from within Run
        QTRY_VERIFY(answerThread != nullptr);
        QVERIFY(workThread != nullptr);
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(answerThread, QThread::currentThread());
    }

    void aDroppedTaskGetsNoAnswer() {
        QtBackground background;
        std::atomic<bool> started{false};
        std::atomic<bool> release{false};
        std::atomic<bool> worked{false};
        bool answered = false;
        auto task = background.Run(
            [&] {
                started = true;
                while (!release)
                    QThread::msleep(1);
                worked = true;
            },
            [&] { answered = true; });
        QTRY_VERIFY(started);
        task.reset();
        release = true;
        QTRY_VERIFY(worked);
        QTest::qWait(50);  // an answer would have been delivered by now
        QVERIFY(!answered);
    }

    // A task may drop itself in its own answer, as a window does when it
    // takes a result in.
    void anAnswerMayDropItsOwnTask() {
        QtBackground background;
        std::unique_ptr<BackgroundTask> task;
        int answers = 0;
        task = background.Run([] {},
                              [&] {
                                  task.reset();
                                  ++answers;
                              });
        QTRY_COMPARE(answers, 1);
        QVERIFY(!task);
    }

    void destroyingTheBackgroundWaitsForItsWork() {
        std::atomic<bool> started{false};
        std::atomic<bool> worked{false};
        {
            QtBackground background;
            const auto task = background.Run(
                [&] {
                    started = true;
                    QThread::msleep(100);
                    worked = true;
                },
                [] {});
            QTRY_VERIFY(started);
        }
        QVERIFY(worked);
    }
};

QTEST_GUILESS_MAIN(BackgroundTest)
#include "background_test.moc"
