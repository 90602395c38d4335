// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <filesystem>

namespace qifimport {

/// A path typed or picked in a window, as a native path.
std::filesystem::path ToPath(const QString& text);

/// A path or name typed into a window without the blanks around it that
/// nobody can see (TrimBlanks, the one rule of the program).
QString TrimPath(const QString& text);

}  // namespace qifimport
