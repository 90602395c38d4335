// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_parser.h"
#include "csv/csv_profile.h"
#include "csv/csv_text.h"

namespace qifimport {

/// What a CSV file looks like before any profile reads it.
struct CsvLayout {
    CsvEncoding encoding = CsvEncoding::Utf8;
    char delimiter = ',';
    /// Every row of the file, preamble and footer included.
    std::vector<CsvRow> rows;
    /// The row that names the columns, an index into `rows`.
    std::optional<std::size_t> headerRow;
    /// The first row of data, an index into `rows` (rows.size() when none).
    std::size_t firstDataRow = 0;
    /// How many columns the layout has: the header's fields, or the data
    /// rows' most common count without a header.
    std::size_t dataColumns = 0;
    /// Lines before the header or the first data row.
    std::size_t skipTop = 0;
    /// Rows at the end that are no data: at most half the fields of the
    /// layout's columns (totals, notes).
    std::size_t skipBottom = 0;
    CsvFingerprint fingerprint;
    /// The first 20 lines of the text, for the mapping window.
    std::vector<std::string> rawLines;
};

/// Looks at a file: its encoding (GuessEncoding), its delimiter
/// (SniffDelimiter), and its header, the first row among the first 16 whose
/// filled cells reach the data rows' column count, less a quarter, and hold
/// no date or amount. A row that reaches it but holds one is the first data
/// row of a file without a header; the rows before are its preamble.
CsvLayout DetectLayout(std::string_view bytes);

/// Reads the file again as the user says: `skipTop` lines left out, the
/// next row the header or not.
CsvLayout LayoutWith(std::string_view bytes, CsvEncoding encoding, char delimiter,
                     std::size_t skipTop, bool hasHeader);

/// A profile for a layout no saved profile fits, from the header's words
/// (English, German, Dutch, French, Spanish, Czech) and else from the kinds
/// of the values: the roles of the columns, the decimal mark and date order
/// the values show, and skip rules for cells that mark pending rows. The
/// name is empty: the user gives it.
CsvProfile GuessProfile(const CsvLayout& layout);

/// Which saved profile fits a layout.
struct CsvProfileMatch {
    enum class Kind {
        Exact,    ///< a profile of the same fingerprint: read with it
        Changed,  ///< none; `profile` is the one whose header shares the most words
        None,     ///< none, and none shares a word
    } kind = Kind::None;
    /// The exact or nearest profile, into the vector given; null for None.
    const CsvProfile* profile = nullptr;
};

/// The saved profile for the layout: one with the same fingerprint and
/// delimiter, else the nearest one.
CsvProfileMatch MatchProfile(const CsvLayout& layout, const std::vector<CsvProfile>& profiles);

/// The fingerprint of a header row: see CsvFingerprint.
std::string HeaderFingerprint(const std::vector<std::string>& fields, char delimiter);

}  // namespace qifimport
