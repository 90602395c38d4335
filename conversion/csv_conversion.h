// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The CSV road of a conversion: which bank files are CSV, which profile
// reads one, and what the reading comes to as a conversion report, so that
// the review, the writing and both programs' messages take CSV files as
// they take QIF files.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "conversion/conversion_report.h"
#include "csv/csv_profile.h"
#include "statement/statement.h"

namespace qifimport {

/// Whether a bank file is read as CSV: a name ending in ".csv" or ".tsv"
/// (any case), or bytes that are no QIF (no line starts with "!" and none
/// is a record's "^") but rows of one delimiter with at least three
/// columns.
bool IsCsvFile(const std::filesystem::path& path, std::string_view bytes);

/// How a CSV file is to be read.
struct CsvRequest {
    /// The saved profiles; the one of the file's layout reads it.
    std::vector<CsvProfile> profiles;
    /// The profile to read it with, whatever is saved (the user's mapping,
    /// `--csv-profile`); its layout must still be the file's.
    std::optional<CsvProfile> profile;
    /// The user's answer when every date reads both ways.
    std::optional<CsvDateOrder> dateOrder;
};

/// What reading a CSV file gave: the report (ConversionStatus::Read with
/// the statement, or why not) and the statement.
struct CsvConversion {
    ConversionReport report;
    Statement statement;
};

/// Reads a CSV file for a statement: finds its profile (the one asked for,
/// else the saved one of its layout), reads it, and says what came of it.
/// No profile fits: ConversionStatus::CsvProfileNeeded, naming the nearest.
CsvConversion ConvertCsv(std::string_view bytes, const CsvRequest& request);

}  // namespace qifimport
