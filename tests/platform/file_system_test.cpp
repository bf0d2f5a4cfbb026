#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#include "frontends/qt/platform/qt_services.h"
#include "frontends/qt/qt_text.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"

using namespace pixcinch;

namespace {

// A path the system gave, as the tests' Qt text.
Result<QString> AsQt(const Result<std::string>& path) {
    if (!path)
        return path.status();
    return Q(*path);
}

// The file system under test, given the tests' paths as Qt texts.
class QtPathFileSystem {
public:
    bool FileExists(const QString& path) const { return m_files.FileExists(U(path)); }
    PathKind KindOf(const QString& path) const { return m_files.KindOf(U(path)); }
    Result<qint64> FileSize(const QString& path) const {
        const Result<std::int64_t> size = m_files.FileSize(U(path));
        if (!size)
            return size.status();
        return qint64(*size);
    }
    Status DeleteFile(const QString& path) { return m_files.DeleteFile(U(path)); }
    Status RenameFile(const QString& from, const QString& to) {
        return m_files.RenameFile(U(from), U(to));
    }
    Status ReplaceFile(const QString& from, const QString& to) {
        return m_files.ReplaceFile(U(from), U(to));
    }
    Status RemoveFilesMatching(const QString& folder, const QStringList& patterns) {
        return m_files.RemoveFilesMatching(U(folder), U(patterns));
    }

private:
    PosixFileSystem m_files;
};

void WriteFile(const QString& path, const QByteArray& content, int mode = 0644) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

int Mode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool IsLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

ino_t Inode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

dev_t Device(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// Everything in a folder tree, hidden files included: what each entry is,
// its mode and its content or link target. Equal snapshots mean nothing was
// touched and nothing was left behind.
QStringList Snapshot(const QString& root) {
    QStringList entries;
    QDir dir(root);
    const QFileInfoList infos = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : infos) {
        const QString path = info.absoluteFilePath();
        QString entry = info.fileName() + QStringLiteral(" mode=%1 ").arg(Mode(path), 0, 8);
        if (info.isSymLink())
            entry += QStringLiteral("-> ") + info.symLinkTarget();
        else if (info.isDir())
            entry += QStringLiteral("{ ") + Snapshot(path).join(QStringLiteral(", ")) +
                     QStringLiteral(" }");
        else
            entry += QString::fromLatin1(ReadFile(path).toHex().left(40)) +
                     QStringLiteral(" size=%1").arg(info.size());
        entries << entry;
    }
    return entries;
}

// A picture-sized content that is not all one byte, so a partial copy shows.
QByteArray Content(int size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

// Caps how large this process may make a file, as a full disk would: writes
// past the cap fail with EFBIG. Works for root too, unlike permissions.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        capped.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

enum class Setup { File, ReadOnlyFile, Missing, Folder, LinkToFile, DanglingLink };

// Makes `name` in `dir` as `setup` says; returns its path.
QString Make(const QTemporaryDir& dir, const QString& name, Setup setup) {
    const QString path = dir.filePath(name);
    switch (setup) {
        case Setup::File:
            WriteFile(path, "content");
            break;
        case Setup::ReadOnlyFile:
            WriteFile(path, "content", 0444);
            break;
        case Setup::Missing:
            break;
        case Setup::Folder:
            QDir().mkpath(path);
            break;
        case Setup::LinkToFile:
            WriteFile(dir.filePath("linked"), "linked content");
            QFile::link(QStringLiteral("linked"), path);
            break;
        case Setup::DanglingLink:
            QFile::link(QStringLiteral("nowhere"), path);
            break;
    }
    return path;
}

}  // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(pixcinch::PathKind)

class FileSystemTest : public QObject {
    Q_OBJECT

    QtPathFileSystem files;

private slots:
    void fileExistsAndKind_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<PathKind>("kind");
        QTest::newRow("file") << Setup::File << true << PathKind::File;
        QTest::newRow("read-only file") << Setup::ReadOnlyFile << true << PathKind::File;
        QTest::newRow("missing") << Setup::Missing << false << PathKind::Nothing;
        QTest::newRow("folder") << Setup::Folder << false << PathKind::Folder;
        QTest::newRow("link to a file") << Setup::LinkToFile << true << PathKind::File;
        QTest::newRow("dangling link") << Setup::DanglingLink << false << PathKind::DanglingLink;
    }

    void fileExistsAndKind() {
        QFETCH(Setup, setup);
        QFETCH(bool, exists);
        QFETCH(PathKind, kind);
        QTemporaryDir dir;
        const QString path = Make(dir, "x.jpg", setup);
        QCOMPARE(files.FileExists(path), exists);
        QCOMPARE(files.KindOf(path), kind);
        QVERIFY(!files.FileExists(QString()));
        QCOMPARE(files.KindOf(QStringLiteral("/dev/null")), PathKind::Other);
    }

    void fileSize() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("a.jpg"), Content(12345, 'a'));
        WriteFile(dir.filePath("empty.jpg"), {});
        QCOMPARE(files.FileSize(dir.filePath("a.jpg")).value(), qint64(12345));
        QCOMPARE(files.FileSize(dir.filePath("empty.jpg")).value(), qint64(0));
        const Result<qint64> missing = files.FileSize(dir.filePath("gone.jpg"));
        QVERIFY(!missing);
        QVERIFY2(Q(missing.reason()).contains(dir.filePath("gone.jpg")), missing.reason().c_str());
        QVERIFY(!files.FileSize(dir.path()));
    }

    void deleteFile_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("file") << Setup::File << true;
        // Refused even when the tests run as root, who may write anything.
        QTest::newRow("read-only file") << Setup::ReadOnlyFile << false;
        QTest::newRow("missing") << Setup::Missing << false;
        QTest::newRow("folder") << Setup::Folder << false;
        // Only the link goes; the file it points to stays.
        QTest::newRow("link") << Setup::LinkToFile << true;
    }

    void deleteFile() {
        QFETCH(Setup, setup);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString path = Make(dir, "x.jpg", setup);
        const QStringList before = Snapshot(dir.path());

        const Status result = files.DeleteFile(path);

        QCOMPARE(result.ok(), deleted);
        if (deleted) {
            QVERIFY(!QFileInfo::exists(path) && !IsLink(path));
            if (setup == Setup::LinkToFile)
                QCOMPARE(ReadFile(dir.filePath("linked")), QByteArray("linked content"));
        } else {
            QVERIFY2(Q(result.reason()).contains(path), result.reason().c_str());
            QCOMPARE(Snapshot(dir.path()), before);
        }
    }

    void renameMovesTheFile() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("sub"));
        WriteFile(dir.filePath("smaller.jpg"), Content(5000, 'r'), 0640);

        QVERIFY(files.RenameFile(dir.filePath("smaller.jpg"), dir.filePath("sub/kept.jpg")));

        QVERIFY(!QFileInfo::exists(dir.filePath("smaller.jpg")));
        QCOMPARE(ReadFile(dir.filePath("sub/kept.jpg")), Content(5000, 'r'));
        QCOMPARE(Mode(dir.filePath("sub/kept.jpg")), 0640);
    }

    void renameRefusesAndTouchesNothing_data() {
        QTest::addColumn<Setup>("source");
        QTest::addColumn<Setup>("target");
        QTest::newRow("target exists") << Setup::File << Setup::File;
        QTest::newRow("target read-only") << Setup::File << Setup::ReadOnlyFile;
        QTest::newRow("target is a dangling link") << Setup::File << Setup::DanglingLink;
        QTest::newRow("target is a folder") << Setup::File << Setup::Folder;
        QTest::newRow("source missing") << Setup::Missing << Setup::Missing;
        QTest::newRow("source is a folder") << Setup::Folder << Setup::Missing;
    }

    void renameRefusesAndTouchesNothing() {
        QFETCH(Setup, source);
        QFETCH(Setup, target);
        QTemporaryDir dir;
        const QString from = Make(dir, "smaller.jpg", source);
        const QString to = Make(dir, "photo.jpg", target);
        const QStringList before = Snapshot(dir.path());

        const Status result = files.RenameFile(from, to);

        QVERIFY(!result);
        QVERIFY(!result.reason().empty());
        QCOMPARE(Snapshot(dir.path()), before);
    }

    // /dev/shm is a memory file system on Linux, so a move there from the
    // temporary folder has to copy.
    void renameAcrossFileSystems() {
        QTemporaryDir home;
        QTemporaryDir memory(QStringLiteral("/dev/shm/pixcinch-test-XXXXXX"));
        if (!memory.isValid() || Device(memory.path()) == Device(home.path()))
            QSKIP(
                "no second file system: /dev/shm is missing or on the same device as the "
                "temporary folder");
        WriteFile(memory.filePath("smaller.jpg"), Content(300000, 'x'), 0640);

        QVERIFY(files.RenameFile(memory.filePath("smaller.jpg"), home.filePath("kept.jpg")));

        QCOMPARE(ReadFile(home.filePath("kept.jpg")), Content(300000, 'x'));
        QCOMPARE(Mode(home.filePath("kept.jpg")), 0640);
        QVERIFY(Snapshot(memory.path()).isEmpty());
        QCOMPARE(Snapshot(home.path()).size(), 1);  // no copy left beside it

        // And back again, where something is now in the way.
        WriteFile(memory.filePath("kept.jpg"), "in the way");
        const QStringList before = Snapshot(memory.path()) + Snapshot(home.path());
        QVERIFY(!files.RenameFile(home.filePath("kept.jpg"), memory.filePath("kept.jpg")));
        QCOMPARE(Snapshot(memory.path()) + Snapshot(home.path()), before);
    }

    void renameAcrossFileSystemsThatRunsOutOfSpace() {
        QTemporaryDir home;
        QTemporaryDir memory(QStringLiteral("/dev/shm/pixcinch-test-XXXXXX"));
        if (!memory.isValid() || Device(memory.path()) == Device(home.path()))
            QSKIP(
                "no second file system: /dev/shm is missing or on the same device as the "
                "temporary folder");
        WriteFile(memory.filePath("smaller.jpg"), Content(300000, 'x'));
        const QStringList before = Snapshot(memory.path()) + Snapshot(home.path());

        Status result = Status::Ok();
        {
            FileSizeCap cap(10000);
            QVERIFY(cap.ok());
            result = files.RenameFile(memory.filePath("smaller.jpg"), home.filePath("kept.jpg"));
        }

        QVERIFY(!result);
        QVERIFY2(Q(result.reason()).contains(QLatin1String("copy")), result.reason().c_str());
        QCOMPARE(Snapshot(memory.path()) + Snapshot(home.path()), before);
    }

    void replaceKeepsTheTargetsModeAndRemovesTheSource() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("smaller.jpg"), Content(7000, 's'), 0600);
        WriteFile(dir.filePath("photo.jpg"), Content(90000, 'p'), 0640);

        QVERIFY(files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("photo.jpg")));

        QCOMPARE(ReadFile(dir.filePath("photo.jpg")), Content(7000, 's'));
        QCOMPARE(Mode(dir.filePath("photo.jpg")), 0640);
        QVERIFY(!QFileInfo::exists(dir.filePath("smaller.jpg")));
        QCOMPARE(Snapshot(dir.path()).size(), 1);
    }

    void replaceCreatesAMissingTarget() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("smaller.jpg"), Content(7000, 's'), 0600);
        const mode_t mask = ::umask(022);
        const Status result =
            files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("new.jpg"));
        ::umask(mask);
        QVERIFY2(result, result.reason().c_str());
        QCOMPARE(ReadFile(dir.filePath("new.jpg")), Content(7000, 's'));
        QCOMPARE(Mode(dir.filePath("new.jpg")), 0644);  // a new file, as any program makes one
        QCOMPARE(Snapshot(dir.path()).size(), 1);
    }

    void replaceThroughALinkReplacesWhatItPointsTo() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("pictures"));
        WriteFile(dir.filePath("pictures/real.jpg"), "old picture", 0600);
        QVERIFY(QFile::link(QStringLiteral("pictures/real.jpg"), dir.filePath("link.jpg")));
        WriteFile(dir.filePath("smaller.jpg"), "new picture");

        QVERIFY(files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("link.jpg")));

        QVERIFY(IsLink(dir.filePath("link.jpg")));
        QCOMPARE(QFileInfo(dir.filePath("link.jpg")).symLinkTarget(),
                 dir.filePath("pictures/real.jpg"));
        QCOMPARE(ReadFile(dir.filePath("pictures/real.jpg")), QByteArray("new picture"));
        QCOMPARE(Mode(dir.filePath("pictures/real.jpg")), 0600);
        QVERIFY(!QFileInfo::exists(dir.filePath("smaller.jpg")));
        QCOMPARE(Snapshot(dir.filePath("pictures")).size(), 1);
    }

    void replaceRefusesAndTouchesNothing_data() {
        QTest::addColumn<Setup>("source");
        QTest::addColumn<Setup>("target");
        QTest::newRow("source missing") << Setup::Missing << Setup::File;
        QTest::newRow("source is a folder") << Setup::Folder << Setup::File;
        QTest::newRow("target is a folder") << Setup::File << Setup::Folder;
        QTest::newRow("target is a dangling link") << Setup::File << Setup::DanglingLink;
    }

    void replaceRefusesAndTouchesNothing() {
        QFETCH(Setup, source);
        QFETCH(Setup, target);
        QTemporaryDir dir;
        const QString from = Make(dir, "smaller.jpg", source);
        const QString to = Make(dir, "photo.jpg", target);
        const QStringList before = Snapshot(dir.path());

        const Status result = files.ReplaceFile(from, to);

        QVERIFY(!result);
        QVERIFY(!result.reason().empty());
        QCOMPARE(Snapshot(dir.path()), before);
    }

    // On one file system the work file itself takes the old picture's place,
    // so a disk too full for a copy does not stop the save.
    void replaceOnOneFileSystemMovesTheWorkFileItself() {
        QTemporaryDir dir;
        WriteFile(dir.filePath("smaller.jpg"), Content(300000, 's'), 0600);
        WriteFile(dir.filePath("photo.jpg"), Content(5000, 'p'), 0640);
        const ino_t workFile = Inode(dir.filePath("smaller.jpg"));

        Status result = Status::Failure("");
        {
            FileSizeCap cap(10000);
            QVERIFY(cap.ok());
            result = files.ReplaceFile(dir.filePath("smaller.jpg"), dir.filePath("photo.jpg"));
        }

        QVERIFY2(result, result.reason().c_str());
        QCOMPARE(Inode(dir.filePath("photo.jpg")), workFile);
        QCOMPARE(Mode(dir.filePath("photo.jpg")), 0640);
        QCOMPARE(ReadFile(dir.filePath("photo.jpg")), Content(300000, 's'));
        QCOMPARE(Snapshot(dir.path()).size(), 1);
    }

    void replaceAcrossFileSystems() {
        QTemporaryDir home;
        QTemporaryDir memory(QStringLiteral("/dev/shm/pixcinch-test-XXXXXX"));
        if (!memory.isValid() || Device(memory.path()) == Device(home.path()))
            QSKIP("no second file system beside the temporary folder");
        WriteFile(memory.filePath("smaller.jpg"), Content(300000, 's'), 0600);
        WriteFile(home.filePath("photo.jpg"), Content(5000, 'p'), 0640);

        QVERIFY(files.ReplaceFile(memory.filePath("smaller.jpg"), home.filePath("photo.jpg")));

        QCOMPARE(ReadFile(home.filePath("photo.jpg")), Content(300000, 's'));
        QCOMPARE(Mode(home.filePath("photo.jpg")), 0640);
        QVERIFY(Snapshot(memory.path()).isEmpty());
        QCOMPARE(Snapshot(home.path()).size(), 1);
    }

    // A disk that fills up during the copy: the old picture must survive
    // whole, and no half-written copy may stay behind.
    void replaceAcrossFileSystemsThatRunsOutOfSpaceKeepsTheTarget() {
        QTemporaryDir home;
        QTemporaryDir memory(QStringLiteral("/dev/shm/pixcinch-test-XXXXXX"));
        if (!memory.isValid() || Device(memory.path()) == Device(home.path()))
            QSKIP("no second file system beside the temporary folder");
        WriteFile(memory.filePath("smaller.jpg"), Content(300000, 's'));
        WriteFile(home.filePath("photo.jpg"), Content(5000, 'p'), 0640);
        const QStringList before = Snapshot(memory.path()) + Snapshot(home.path());

        Status result = Status::Ok();
        {
            FileSizeCap cap(10000);
            QVERIFY(cap.ok());
            result = files.ReplaceFile(memory.filePath("smaller.jpg"), home.filePath("photo.jpg"));
        }

        QVERIFY(!result);
        QVERIFY2(Q(result.reason()).contains(QLatin1String("copy")), result.reason().c_str());
        QCOMPARE(Snapshot(memory.path()) + Snapshot(home.path()), before);
    }

    // A save killed while it copies (here by the file size limit's signal,
    // which ends the process on the spot) leaves nothing in the user's folder.
    void aKilledCopyLeavesNoFile_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("move to a new name") << false;
        QTest::newRow("replace a picture") << true;
    }

    void aKilledCopyLeavesNoFile() {
        QFETCH(bool, replace);
        QTemporaryDir home;
        QTemporaryDir memory(QStringLiteral("/dev/shm/pixcinch-test-XXXXXX"));
        if (!memory.isValid() || Device(memory.path()) == Device(home.path()))
            QSKIP("no second file system beside the temporary folder");
        WriteFile(memory.filePath("smaller.jpg"), Content(300000, 's'));
        if (replace)
            WriteFile(home.filePath("photo.jpg"), Content(5000, 'p'));
        const QStringList before = Snapshot(home.path());
        const QString from = memory.filePath("smaller.jpg");
        const QString to = home.filePath("photo.jpg");

        const pid_t child = ::fork();
        if (child == 0) {
            rlimit cap{100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &cap);
            QtPathFileSystem childFiles;
            (void)(replace ? childFiles.ReplaceFile(from, to) : childFiles.RenameFile(from, to));
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, "the copy was not killed");
        QCOMPARE(Snapshot(home.path()), before);
    }

    // Saves on systems without nameless files leave hidden copies when they
    // are killed; the next save into the folder clears them, but never one
    // that a save still going holds.
    void savingClearsLeftoversOfKilledSaves_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("move to a new name") << false;
        QTest::newRow("replace a picture") << true;
    }

    void savingClearsLeftoversOfKilledSaves() {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("work"));
        WriteFile(dir.filePath("work/smaller.jpg"), "new picture");
        if (replace)
            WriteFile(dir.filePath("photo.jpg"), "old picture");
        WriteFile(dir.filePath(".photo.jpg.pixcinch-a1B2c3"), "killed save");
        WriteFile(dir.filePath(".other.jpg.pixcinch-Zz9Yy8"), "save going on");
        WriteFile(dir.filePath(".notes.pixcinch-abc"), "the user's own");
        WriteFile(dir.filePath("holiday.pixcinch-a1B2c3"), "the user's own");
        QFile busy(dir.filePath(".other.jpg.pixcinch-Zz9Yy8"));
        QVERIFY(busy.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(busy.handle(), LOCK_EX | LOCK_NB), 0);

        const QString from = dir.filePath("work/smaller.jpg");
        const QString to = dir.filePath("photo.jpg");
        QVERIFY(replace ? files.ReplaceFile(from, to) : files.RenameFile(from, to));

        QVERIFY(!QFileInfo::exists(dir.filePath(".photo.jpg.pixcinch-a1B2c3")));
        for (const char* kept : {".other.jpg.pixcinch-Zz9Yy8", ".notes.pixcinch-abc",
                                 "holiday.pixcinch-a1B2c3", "photo.jpg"})
            QVERIFY2(QFileInfo::exists(dir.filePath(kept)), kept);
    }

    void replaceWithItselfChangesNothing_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("same path") << false;
        QTest::newRow("hard link to it") << true;
    }

    void replaceWithItselfChangesNothing() {
        QFETCH(bool, hardLink);
        QTemporaryDir dir;
        WriteFile(dir.filePath("photo.jpg"), "the only copy");
        QString other = dir.filePath("photo.jpg");
        if (hardLink) {
            other = dir.filePath("also.jpg");
            QCOMPARE(::link(QFile::encodeName(dir.filePath("photo.jpg")).constData(),
                            QFile::encodeName(other).constData()),
                     0);
        }
        const QStringList before = Snapshot(dir.path());
        QVERIFY(files.ReplaceFile(dir.filePath("photo.jpg"), other));
        QCOMPARE(Snapshot(dir.path()), before);
    }

    void privateDirectoryIsCreatedOrTightened_data() {
        QTest::addColumn<int>("existingMode");  // 0: nothing there yet
        QTest::newRow("created") << 0;
        QTest::newRow("ours, private") << 0700;
        QTest::newRow("ours, open to others") << 0755;
    }

    void privateDirectoryIsCreatedOrTightened() {
        QFETCH(int, existingMode);
        QTemporaryDir base;
        const QString path = base.filePath("pixcinch-0");
        if (existingMode) {
            QVERIFY(QDir().mkdir(path));
            ::chmod(QFile::encodeName(path).constData(), mode_t(existingMode));
        }
        const Result<QString> made = AsQt(MakePrivateDirectory(U(base.path()), "pixcinch-0"));
        QVERIFY2(made, made.reason().c_str());
        QCOMPARE(*made, path);
        QCOMPARE(Mode(path), 0700);
    }

    void privateDirectoryRefusesWhatIsNotOurs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a folder of ours") << "link";
        QTest::newRow("a file") << "file";
        QTest::newRow("another user's folder") << "foreign";
        QTest::newRow("base folder missing") << "no base";
    }

    void privateDirectoryRefusesWhatIsNotOurs() {
        QFETCH(QString, kind);
        QTemporaryDir base;
        QString baseDir = base.path();
        const QString path = base.filePath("pixcinch-0");
        if (kind == "link") {
            QVERIFY(QDir().mkdir(base.filePath("elsewhere")));
            ::chmod(QFile::encodeName(base.filePath("elsewhere")).constData(), 0700);
            QVERIFY(QFile::link(base.filePath("elsewhere"), path));
        } else if (kind == "file") {
            WriteFile(path, "planted");
        } else if (kind == "foreign") {
            QVERIFY(QDir().mkdir(path));
            ::chmod(QFile::encodeName(path).constData(), 0700);
            if (::chown(QFile::encodeName(path).constData(), ::geteuid() + 4242, gid_t(-1)) != 0)
                QSKIP("giving a folder to another user needs root");
        } else {
            baseDir = base.filePath("gone");
        }
        const QStringList before = Snapshot(base.path());

        const Result<QString> made = AsQt(MakePrivateDirectory(U(baseDir), "pixcinch-0"));

        QVERIFY(!made);
        QVERIFY2(Q(made.reason()).contains(QStringLiteral("pixcinch-0")), made.reason().c_str());
        QCOMPARE(Snapshot(base.path()), before);
    }

    // Two copies running at once never share a work folder; a copy that
    // starts removes what copies no longer running left, and nothing else.
    void everyRunningCopyHasAWorkFolderOfItsOwn() {
        QTemporaryDir tmp;
        const QString privateDir = tmp.filePath(QStringLiteral("pixcinch-%1").arg(::geteuid()));
        auto first = std::make_unique<PosixEnvironment>();
        PosixEnvironment second;
        const Result<QString> firstDir = AsQt(first->PrivateWorkDirectory(U(tmp.path())));
        const Result<QString> secondDir = AsQt(second.PrivateWorkDirectory(U(tmp.path())));
        QVERIFY2(firstDir && secondDir, (firstDir.reason() + secondDir.reason()).c_str());
        QVERIFY(*firstDir != *secondDir);
        QCOMPARE(AsQt(second.PrivateWorkDirectory(U(tmp.path()))).value(), *secondDir);
        for (const QString& dir : {*firstDir, *secondDir})
            QCOMPARE(QFileInfo(dir).absolutePath(), privateDir);
        QCOMPARE(Mode(privateDir), 0700);

        WriteFile(*firstDir + QStringLiteral("/smaller.jpg"), "first's picture");
        WriteFile(*firstDir + QStringLiteral("/.smaller.jpg.0a1b2c3d.tmp"), "half saved");
        WriteFile(*secondDir + QStringLiteral("/smaller.jpg"), "second's picture");
        // Left by copies that used the private folder itself.
        for (const char* old :
             {"smaller.jpg", ".smaller.jpg.99aa88bb.tmp", ".pixcinch-editor-7.jpg"})
            WriteFile(privateDir + QLatin1Char('/') + QLatin1String(old), "old");
        WriteFile(privateDir + QStringLiteral("/notes.txt"), "not ours to judge");
        first.reset();  // the first copy ends, as a kill would end it

        PosixEnvironment third;
        const Result<QString> thirdDir = AsQt(third.PrivateWorkDirectory(U(tmp.path())));
        QVERIFY2(thirdDir, thirdDir.reason().c_str());

        QVERIFY(!QFileInfo::exists(*firstDir));
        QCOMPARE(ReadFile(*secondDir + QStringLiteral("/smaller.jpg")),
                 QByteArray("second's picture"));
        QStringList left =
            QDir(privateDir)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        left.removeOne(QFileInfo(*secondDir).fileName());
        left.removeOne(QFileInfo(*thirdDir).fileName());
        QCOMPARE(left, QStringList{"notes.txt"});
    }

    void nameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("pattern in the description")
            << "jpg files (*.jpg)|*.jpg" << QStringList{"jpg files (*.jpg)"};
        QTest::newRow("pattern added") << "Pictures|*.jpg" << QStringList{"Pictures (*.jpg)"};
        QTest::newRow("several patterns")
            << "JPEG|*.jpg;*.jpeg" << QStringList{"JPEG (*.jpg *.jpeg)"};
        QTest::newRow("two pairs")
            << "jpg files (*.jpg)|*.jpg|All|*.*" << QStringList{"jpg files (*.jpg)", "All (*.*)"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("pattern missing") << "Pictures" << QStringList{};
    }

    void nameFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(QtNameFilters(filter), expected);
    }
};

QTEST_GUILESS_MAIN(FileSystemTest)
#include "file_system_test.moc"
