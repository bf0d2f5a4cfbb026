/*
 * Turns a step number into the keystrokes for it: the step's table entry says whether to send
 * fixed keys or text built from the run's inputs. File name, program path and save name pass
 * through Literal so that they are typed as plain text.
 */
#include "automation/key_script.h"

#include "automation/keynotation.h"
#include "rules/text_conversions.h"

namespace pixcinch {
namespace {

QString Literal(const QString& text) {
    return QString::fromStdString(keys::EscapeLiteral(text.toStdString()));
}

}  // namespace

QString KeysForStep(int step, const KeyScriptInputs& inputs) {
    const KeyStep& keyStep = kKeySteps.at(std::size_t(step - 1));
    const bool newer = inputs.variant == ScriptVariant::Version6OrLater;
    switch (keyStep.text) {
        case StepText::Fixed:
            return QLatin1String(newer ? keyStep.newerKeys : keyStep.olderKeys);
        case StepText::FileName:
            return Literal(inputs.fileName);
        case StepText::PercentDigits:
            return FormatDigits(std::int16_t(inputs.percent));
        case StepText::SaveName: {
            const QString smaller = Literal(inputs.separator + QStringLiteral("smaller"));
            // The work folder is joined on without escaping, unlike the program path.
            return newer ? inputs.keysTempDir + smaller : Literal(inputs.appPath) + smaller;
        }
    }
    return QString();
}

}  // namespace pixcinch
