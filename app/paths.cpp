// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/paths.h"

#include "common/text.h"
#include "common/utf8.h"

namespace qifimport {

// The text goes through UTF-8 so that utf8::ToPath builds the native path.
std::filesystem::path ToPath(const QString& text) {
    return utf8::ToPath(text.toStdString());
}

// The text is trimmed by TrimBlanks in UTF-8, then rebuilt as a QString.
QString TrimPath(const QString& text) {
    return QString::fromStdString(std::string(TrimBlanks(text.toStdString())));
}

}  // namespace qifimport
