#pragma once

#include <string>

namespace pixcinch {

// Button-and-icon codes and answers of the modal message box.
namespace MessageCode {
inline constexpr int OkOnly = 0;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
}  // namespace MessageCode

namespace MessageAnswer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace MessageAnswer

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal; returns the button pressed. An empty title shows the application title.
    virtual int ShowMessage(const std::string& text, int code, const std::string& title = {}) = 0;
};

}  // namespace pixcinch
