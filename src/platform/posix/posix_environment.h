#pragma once

#include "platform/environment.h"

namespace pixcinch {

class PosixEnvironment final : public Environment {
public:
    QString EnvironmentValue(const QString& name) const override;
    float OsVersionNumber() const override;
    QChar PathSeparator() const override { return QLatin1Char('/'); }
    Result<QString> PrivateWorkDirectory(const QString& tmpValue) override;
};

// The checks behind PrivateWorkDirectory, for a given base directory.
Result<QString> MakePrivateDirectory(const QString& base, const QString& name);

}  // namespace pixcinch
