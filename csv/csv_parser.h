// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qifimport {

/// One row of a CSV file.
struct CsvRow {
    /// The fields as the file has them, quotes removed and "" made ", not
    /// trimmed.
    std::vector<std::string> fields;
    /// The line of the text where the row starts, from 1.
    std::size_t line = 0;
};

/// Cuts text into rows and fields (RFC 4180, with the tolerance exports
/// need):
///   - a field that starts with a quote runs to the quote that is followed
///     by the delimiter, a line end or the end of the text; "" inside it is
///     one quote, and line breaks inside it belong to the field;
///   - any other quote (a bare one inside a field, or a quote inside a
///     quoted field not followed by a delimiter or line end) is kept as a
///     character;
///   - rows keep as many fields as they have, whatever the others have;
///   - CR LF, LF and a lone CR each end a line, mixed in one file too; the
///     last line needs no line end;
///   - lines that are empty are no rows, but count in the line numbers.
/// A quoted field that never ends runs to the end of the text.
std::vector<CsvRow> ParseCsv(std::string_view text, char delimiter);

/// The delimiter of a CSV text: among ';', ',', '\t' and '|', the one that
/// cuts the most of the first 30 non-empty lines (outside quotes) into more
/// than one field; of two that cut as many, the one that cuts more of them
/// into the same number of fields, then the one that makes more fields.
/// ',' when none cuts any line.
char SniffDelimiter(std::string_view text);

/// The text's lines, each without its line end (CR LF, LF or CR), empty
/// ones included.
std::vector<std::string_view> TextLinesOf(std::string_view text);

}  // namespace qifimport
