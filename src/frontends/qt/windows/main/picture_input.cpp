/*
 * Turns a drop or the command line into at most one picture path with the system's own separators,
 * or into a sentence saying why not. A drop is judged by count, place, then name and existence,
 * and the first check that fails gives the reason. The command line is read in two steps: options
 * are sorted from photos, then a single photo is made into an absolute path. Unlike a dropped
 * file, that photo is not checked here for its name or existence.
 */
#include "frontends/qt/windows/main/picture_input.h"

#include <QCoreApplication>
#include <QDir>

#include "core/platform/app_info.h"
#include "core/platform/file_system.h"
#include "frontends/qt/qt_text.h"

namespace pixcinch {

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("PictureInput", text);
}

}  // namespace

bool HasJpegName(const QString& path) {
    // Each extension carries its dot, so "holiday.JPG" passes while "holidayjpg" and
    // "holiday.jpg.png" do not. The file's contents are not looked at.
    for (const char* extension : {".jpg", ".jpeg", ".jpe", ".jfif"}) {
        if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Result<QString> DroppedPicture(const QList<QUrl>& urls, const FileSystem& files) {
    if (urls.isEmpty())
        return Status::Failure(
            U(Tr("Only a JPEG picture can be dropped here. "
                 "Drop one .jpg file from a folder onto the window.")));
    if (urls.size() > 1)
        return Status::Failure(U(Tr("%1 files were dropped. Pixcinch shrinks one picture at a "
                                    "time: drop a single .jpg file onto the window.")
                                     .arg(urls.size())));
    const QUrl& url = urls.constFirst();
    if (!url.isLocalFile())
        return Status::Failure(U(Tr("\"%1\" is not a file on this computer. Save the picture "
                                    "in a folder first, then drop that file onto the window.")
                                     .arg(url.toDisplayString())));
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    // The name is tested first, so the file system is asked only about files with a JPEG name.
    if (!HasJpegName(path) || !files.FileExists(U(path)))
        return Status::Failure(U(Tr("\"%1\" is not a JPEG picture. Pixcinch shrinks files whose "
                                    "names end in .jpg, .jpeg, .jpe or .jfif.")
                                     .arg(path)));
    return path;
}

CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentDir) {
    CommandLine result;
    QStringList photos;
    bool optionsEnded = false;
    // Help and version return at once, so they win over an unknown option before them: "-x --help"
    // gives Help. An unknown option is noted and the loop goes on; of several, the last is the one
    // reported.
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            // From here on a leading dash is part of a name: "-- -a.jpg" names the photo "-a.jpg".
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("-h") || argument == QLatin1String("--help"))) {
            return {CommandLine::Action::Help, {}, {}};
        } else if (!optionsEnded &&
                   (argument == QLatin1String("-v") || argument == QLatin1String("--version"))) {
            return {CommandLine::Action::Version, {}, {}};
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) &&
                   argument != QLatin1String("-")) {
            result = {CommandLine::Action::Error, {}, Tr("unknown option '%1'").arg(argument)};
        } else {
            photos << argument;
        }
    }
    if (result.action == CommandLine::Action::Error)
        return result;
    if (photos.size() > 1)
        return {CommandLine::Action::Error, {}, Tr("give at most one photo")};
    if (photos.isEmpty())
        return result;

    QString photo = photos.constFirst();
    if (photo.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(photo);
        const QString host = url.host();
        if (!url.isLocalFile() || !(host.isEmpty() || host == QLatin1String("localhost")))
            return {CommandLine::Action::Error, {}, Tr("'%1' is not a local file").arg(photo)};
        photo = url.toLocalFile();
    }
    // Tested after a URL is decoded and before absoluteFilePath(), which would turn an empty name
    // into the current folder.
    if (photo.isEmpty())
        return {CommandLine::Action::Error, {}, Tr("the photo's name is empty")};
    result.picture = QDir::toNativeSeparators(QDir(currentDir).absoluteFilePath(photo));
    return result;
}

QString CommandLineHelp() {
    return Tr(
        "Usage: pixcinch [PHOTO.jpg]\n"
        "Makes JPEG photos smaller so that they can be sent by e-mail.\n"
        "\n"
        "With a photo named, the main window opens, measures it and starts\n"
        "shrinking it at once, as if it had been picked with Select File.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n");
}

QString CommandLineVersion() {
    const AppVersionNumber version = AppInfo::AppVersion();
    return QStringLiteral("%1 %2.%3.%4\n")
        .arg(Q(AppInfo::AppTitle()))
        .arg(version.major)
        .arg(version.minor)
        .arg(version.revision);
}

}  // namespace pixcinch
