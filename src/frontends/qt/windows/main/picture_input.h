#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "core/platform/status.h"
#include "core/windows/main/main_presenter.h"

namespace pixcinch {

class FileSystem;

// True when the file name ends in one of the JPEG extensions, in any letter case.
bool HasJpegName(const QString& path);

// The one picture a drop onto the main window names: a single local file with
// a JPEG name. Anything else is refused with a reason for the user.
Result<QString> DroppedPicture(const QList<QUrl>& urls, const FileSystem& files);

// What the command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString picture;  // full path of the photo to open at start, or empty
    QString error;    // for Action::Error, one line for the user
};

// Reads the arguments after the program's name. A photo is given as a path
// (made absolute against `currentDir`) or as a file: URL; "--" ends the options.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentDir);

QString CommandLineHelp();
QString CommandLineVersion();

}  // namespace pixcinch
