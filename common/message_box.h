// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qifimport {

/// Message box style values. They keep the meaning the values have on
/// Windows, so a style says which icon and buttons the box has.
namespace style {
inline constexpr int kOk = 0;
inline constexpr int kYesNo = 4;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kSystemModal = 4096;
/// A notice: information icon, one OK button, above every other window.
inline constexpr int kNotice = kSystemModal | kInformation;  // 4160
/// A question: Yes and No, Yes the default, no icon, above every other window.
inline constexpr int kQuestion = kSystemModal | kYesNo;  // 4100
/// The XML wrapper's parse-error box: exclamation icon, one OK button.
inline constexpr int kParseError = kExclamation | kOk;  // 48
}  // namespace style

/// The button a message box was closed with.
namespace answer {
inline constexpr int kOk = 1;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace answer

/// The title of every message box of the utility but the parse-error box.
inline constexpr const char* kMessageTitle = "Tallystone";

/// The seam through which code shows a message box and waits for the user.
/// Production passes one that shows a real box; tests pass one that records
/// the text and answers as told.
class Messages {
  public:
    virtual ~Messages() = default;
    /// Shows `text` (UTF-8) in a box of the given style and title and returns
    /// the button pressed (see `answer`).
    virtual int Show(const std::string& text, int styleValue, const std::string& title) = 0;
};

}  // namespace qifimport
