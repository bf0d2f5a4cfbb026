// The freedesktop.org home trash, in a temporary XDG_DATA_HOME.

#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "frontends/qt/platform/freedesktop_trash.h"
#include "frontends/qt/qt_text.h"

using namespace pixcinch;

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

class TrashTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    QTemporaryDir m_pictures;

private slots:
    void init() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); }
    void cleanup() {
        QDir(m_data.path() + "/Trash").removeRecursively();
        qunsetenv("XDG_DATA_HOME");
    }

    void keepsTheFileWhereItIsAndInTheTrash() {
        const QString picture = m_pictures.filePath("photo.jpg");
        Write(picture, "old picture");
        FreedesktopTrash trash;
        const Result<std::string> kept = trash.KeepInTrash(U(picture));
        QVERIFY2(kept.ok(), kept.reason().c_str());
        QCOMPARE(Q(*kept), m_data.filePath("Trash/files/photo.jpg"));
        QCOMPARE(Contents(picture), QByteArray("old picture"));
        // A second name for the same file: nothing was copied.
        QCOMPARE(Inode(Q(*kept)), Inode(picture));
        QCOMPARE(QFileInfo(m_data.filePath("Trash")).permissions() & 0x0077, 0);
    }

    void sameNamesGetTheirOwnEntries() {
        FreedesktopTrash trash;
        QStringList kept;
        for (const QString folder : {"a", "b", "c"}) {
            QVERIFY(QDir(m_pictures.path()).mkpath(folder));
            const QString picture = m_pictures.filePath(folder + "/photo.jpg");
            Write(picture, folder.toUtf8());
            const Result<std::string> entry = trash.KeepInTrash(U(picture));
            QVERIFY2(entry.ok(), entry.reason().c_str());
            kept << QFileInfo(Q(*entry)).fileName();
            QCOMPARE(Contents(Q(*entry)), folder.toUtf8());
            QVERIFY(Contents(m_data.filePath("Trash/info/" + kept.last() + ".trashinfo"))
                        .contains("\nPath=" + QFile::encodeName(picture) + "\n"));
        }
        QCOMPARE(kept, (QStringList{"photo.jpg", "photo.2.jpg", "photo.3.jpg"}));

        trash.Withdraw(U(m_data.filePath("Trash/files/photo.2.jpg")));
        QCOMPARE(QDir(m_data.filePath("Trash/files")).entryList(QDir::Files),
                 (QStringList{"photo.3.jpg", "photo.jpg"}));
        QCOMPARE(QDir(m_data.filePath("Trash/info")).entryList(QDir::Files),
                 (QStringList{"photo.3.jpg.trashinfo", "photo.jpg.trashinfo"}));
    }

    // No hard link reaches across file systems: the trash gets a copy.
    void aPictureOnAnotherFileSystemIsCopied() {
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/pixcinch-trash-test-XXXXXX"));
        struct stat here {
        }, there{};
        if (!elsewhere.isValid() ||
            ::stat(QFile::encodeName(m_data.path()).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
            here.st_dev == there.st_dev)
            QSKIP("no second file system to put the picture on");
        const QString picture = elsewhere.filePath("photo.jpg");
        Write(picture, "old picture");
        QFile::setPermissions(picture, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const Result<std::string> kept = FreedesktopTrash().KeepInTrash(U(picture));
        QVERIFY2(kept.ok(), kept.reason().c_str());
        QCOMPARE(Contents(Q(*kept)), QByteArray("old picture"));
        QVERIFY(Inode(Q(*kept)) != Inode(picture));
        QCOMPARE(QFileInfo(Q(*kept)).permissions(), QFileInfo(picture).permissions());
        QCOMPARE(Contents(picture), QByteArray("old picture"));
    }

    void aLinkKeepsTheFileItPointsTo() {
        const QString picture = m_pictures.filePath("real.jpg");
        Write(picture, "real");
        const QString link = m_pictures.filePath("link.jpg");
        QVERIFY(QFile::link(picture, link));
        const Result<std::string> kept = FreedesktopTrash().KeepInTrash(U(link));
        QVERIFY(kept.ok());
        QCOMPARE(QFileInfo(Q(*kept)).fileName(), QStringLiteral("real.jpg"));
        QVERIFY(!QFileInfo(Q(*kept)).isSymLink());
    }

    void aTrashThatCannotBeMadeSaysWhy() {
        Write(m_data.filePath("blocked"), "");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.filePath("blocked")));
        const QString picture = m_pictures.filePath("photo.jpg");
        Write(picture, "old picture");
        const Result<std::string> kept = FreedesktopTrash().KeepInTrash(U(picture));
        QVERIFY(!kept.ok());
        QVERIFY2(Q(kept.reason()).contains(QLatin1String("trash")), kept.reason().c_str());
        QCOMPARE(Contents(picture), QByteArray("old picture"));
    }
};

QTEST_GUILESS_MAIN(TrashTest)
#include "trash_test.moc"
