// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace standin {

/// The text with its tabs and line ends as blanks, for one field of a
/// line.
std::string OneLine(std::string text);

}  // namespace standin
