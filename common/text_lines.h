// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

namespace qifimport {

/// The lines of a text file as UTF-8, the way files from banks and other
/// programs come: a UTF-16 file (little or big endian, told by its byte
/// order mark) is read as such; otherwise a UTF-8 byte order mark is
/// dropped (at the start of any line: two files joined into one) and each
/// line is UTF-8 when it is valid UTF-8 and Windows-1252
/// when it is not, so one stray byte does not spoil the accents of the
/// rest. CR LF, CR CR LF, a lone LF and a lone CR each end a line; the end
/// of the text ends the last one.
class TextLines {
  public:
    explicit TextLines(std::string_view bytes);

    /// The next line, without its line end; it stays valid until the next
    /// call. False at the end of the text.
    bool Next(std::string_view& line);
    /// The number of the line Next gave last, counting from 1.
    std::size_t number() const { return number_; }
    /// False when the line Next gave last ran to the end of the text
    /// without a line end.
    bool lineEnded() const { return lineEnded_; }

  private:
    std::string utf16_;  // the whole text as UTF-8, for a UTF-16 file
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    bool lineEnded_ = true;
    std::string decoded_;  // the last line, when it was Windows-1252
};

}  // namespace qifimport
