/*
 * Builds the keystroke text for one step of the script, or for all of them in order. A step is
 * looked up in kKeySteps, and its kind decides whether a text from that table or a value from the
 * inputs is typed. SetTarget puts the percentage or pixel size into the inputs, where both amount
 * steps read it.
 */
#include "core/automation/key_script.h"

#include "core/automation/keynotation.h"
#include "core/rules/text_conversions.h"

namespace pixcinch {

std::string KeysForStep(int step, const KeyScriptInputs& inputs) {
    // Steps count from 1; 0 or 17 makes at() throw std::out_of_range.
    const KeyStep& keyStep = kKeySteps.at(std::size_t(step - 1));
    const bool pixels = inputs.width > 0 && inputs.height > 0;
    // A pixel size needs both sides above zero and forces the newer keys, even for BelowVersion6:
    // 800 by 600 gives "%x%h" at step 6.
    const bool newer = inputs.variant == ScriptVariant::Version6OrLater || pixels;
    switch (keyStep.text) {
        case StepText::Fixed:
            return newer ? keyStep.newerKeys : keyStep.olderKeys;
        case StepText::FirstField:
            return pixels ? std::string("%x") + keyStep.newerKeys
                          : (newer ? keyStep.newerKeys : keyStep.olderKeys);
        case StepText::FileName:
            return keys::EscapeLiteral(inputs.fileName);
        case StepText::HorizontalAmount:
            return pixels ? std::to_string(inputs.width)
                          : FormatDigits(std::int16_t(inputs.percent));
        case StepText::VerticalAmount:
            return pixels ? std::to_string(inputs.height)
                          : FormatDigits(std::int16_t(inputs.percent));
        case StepText::SaveName: {
            // keysTempDir is already in notation; escaping it again would type its braces.
            const std::string smaller = keys::EscapeLiteral(inputs.separator + inputs.saveName);
            return newer ? inputs.keysTempDir + smaller
                         : keys::EscapeLiteral(inputs.appPath) + smaller;
        }
    }
    return {};
}

std::vector<std::string> KeysForRun(const KeyScriptInputs& inputs) {
    std::vector<std::string> records;
    for (int step = 1; step <= kKeyStepCount; ++step)
        records.push_back(KeysForStep(step, inputs));
    return records;
}

}  // namespace pixcinch

namespace pixcinch {

void SetTarget(KeyScriptInputs& inputs, const ShrinkTarget& target) {
    inputs.percent = target.InPixels() ? 100 : target.percent;
    inputs.width = target.width;
    inputs.height = target.height;
}

}  // namespace pixcinch
