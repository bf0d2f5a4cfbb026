#pragma once

#include <QString>
#include <QStringList>

#include "platform/status.h"

namespace pixcinch {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts the program with its arguments, as a list, never through a
    // shell, and returns at once without waiting for it.
    virtual Status LaunchProgram(const QString& program, const QStringList& arguments = {}) = 0;
};

}  // namespace pixcinch
