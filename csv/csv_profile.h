// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "csv/csv_fields.h"
#include "csv/csv_text.h"

namespace qifimport {

/// What tells one bank layout from another.
struct CsvFingerprint {
    /// The header row's fields, each trimmed, case-folded, and the byte
    /// order mark removed, joined by the delimiter; empty without a header.
    std::string header;
    /// How many columns the layout has: the header's fields, or the data
    /// rows' most common count without one.
    std::size_t columns = 0;
    /// For a file without a header: one letter per column, from the first
    /// data rows: 'd' date, 'a' amount (a number with decimals), 'n' other
    /// number, 't' text, 'e' always empty. Empty with a header.
    std::string kinds;

    bool operator==(const CsvFingerprint&) const = default;
};

/// How a layout gives the amount of a transaction.
enum class CsvAmountKind {
    Signed,         ///< one column: negative for money out
    OutIn,          ///< two columns, money out and money in; one of them empty or 0
    WithDirection,  ///< one column of unsigned amounts and one that says which way
};

/// Why rows that a skip rule matches are no transactions.
enum class CsvSkipReason {
    Pending,  ///< not booked yet; it comes again, booked, in a later download
    Balance,  ///< an opening, closing or running balance, a turnover line
    Other,    ///< anything else the bank puts among its transactions
};

/// How a skip rule's text is compared with the cell.
enum class CsvMatch {
    Whole,   ///< the whole trimmed cell equals the text
    Prefix,  ///< the trimmed cell starts with the text
};

/// Leaves out the rows whose cell in `column` holds `text`, compared
/// without case (as ComparableText compares).
struct CsvSkipRule {
    std::size_t column = 0;  ///< 0-based
    std::string text;        ///< what the cell holds
    CsvSkipReason reason = CsvSkipReason::Other;
    CsvMatch match = CsvMatch::Whole;

    bool operator==(const CsvSkipRule&) const = default;
};

/// How to read one bank layout: where each value is and how it is written.
/// Columns are 0-based indexes into the rows.
struct CsvProfile {
    /// The name the user gave it ("ING Girokonto").
    std::string name;
    /// The layout it was made for.
    CsvFingerprint fingerprint;
    CsvEncoding encoding = CsvEncoding::Utf8;
    char delimiter = ',';
    /// Lines before the header (or the first data row), blank ones included.
    std::size_t skipTop = 0;
    /// Rows at the end that are no transactions (totals, notes).
    std::size_t skipBottom = 0;
    /// Whether the first row after skipTop names the columns.
    bool hasHeader = true;

    std::size_t dateColumn = 0;
    CsvDateOrder dateOrder = CsvDateOrder::Dmy;
    /// True when the order was guessed from dates that did not decide it,
    /// not chosen by the user: then a file whose every date reads both ways
    /// is a question.
    bool dateOrderGuessed = false;

    CsvAmountKind amountKind = CsvAmountKind::Signed;
    /// Signed: the amount; WithDirection: the unsigned amount.
    std::size_t amountColumn = 0;
    /// OutIn: money out and money in.
    std::size_t outColumn = 0;
    std::size_t inColumn = 0;
    /// WithDirection: the column that says which way, and its values for
    /// money out and money in (compared trimmed, without case).
    std::size_t directionColumn = 0;
    std::vector<std::string> outValues;
    std::vector<std::string> inValues;
    /// Negates every amount: for cards that give purchases as positive.
    bool flipSign = false;
    /// '.' or ','; the other marks may group thousands.
    char decimalMark = '.';

    std::optional<std::size_t> payeeColumn;
    /// Joined with a space, empty cells left out.
    std::vector<std::size_t> memoColumns;
    /// The bank's own id of each transaction, used as the FITID when every
    /// transaction of a file has a different one.
    std::optional<std::size_t> idColumn;
    /// The account's balance after each row.
    std::optional<std::size_t> balanceColumn;

    std::vector<CsvSkipRule> skipRules;
    /// A row whose date and amount cells are empty continues the
    /// transaction before it: its other cells are added to its memo.
    bool mergeContinuation = false;

    bool operator==(const CsvProfile&) const = default;
};

/// The profile as the text of its file (see docs/csv-profiles.md).
std::string ProfileText(const CsvProfile& profile);

/// Why a profile file does not read.
enum class CsvProfileError {
    None,          ///< it reads
    NotText,       ///< NUL bytes or other control characters, not UTF-8, too long
    NoSection,     ///< no "[csv-profile]" line before the first key
    BadLine,       ///< a line that is no "key = value", comment or section
    UnknownKey,    ///< a key the format does not have
    RepeatedKey,   ///< a key given twice
    BadValue,      ///< a value that does not fit its key
    MissingKey,    ///< a key the profile needs is missing (name, date, amount)
    Inconsistent,  ///< the values do not fit together (a column used twice for
                   ///< the amount, no out or in values for a direction)
};

/// What ParseProfile gives.
struct CsvProfileParse {
    std::optional<CsvProfile> profile;  ///< the profile when it reads
    CsvProfileError error = CsvProfileError::None;
    std::size_t line = 0;  ///< the line of the first error, from 1; 0 for the whole file
};

/// Reads the text of a profile file. Any input gives an answer; a file
/// over 64 KiB is refused.
CsvProfileParse ParseProfile(std::string_view text);

/// A profile file that could not be read.
struct CsvProfileUnread {
    std::filesystem::path file;
    /// Why: the file could not be read (`read` failed), or its text did not
    /// (`parse`).
    FileError read;
    CsvProfileParse parse;
};

/// What CsvProfileStore::Load gives.
struct CsvProfilesLoaded {
    /// The profiles, by their file names' order.
    std::vector<CsvProfile> profiles;
    std::vector<CsvProfileUnread> unread;
    /// Set when the folder itself could not be listed (a missing folder is
    /// no error: there are no profiles yet).
    FileError folder;
};

/// How CsvProfileStore::Save ended.
enum class CsvSaveStatus {
    Saved,      ///< written whole
    NoName,     ///< the name has no letter or digit to name a file by
    NameTaken,  ///< the file of that name holds another profile (another name)
    Failed,     ///< the folder could not be made, or writing failed: `error`
};

struct CsvProfileSaved {
    CsvSaveStatus status = CsvSaveStatus::Saved;
    std::filesystem::path file;  ///< where it is, or was to be, written
    FileError error;
};

/// The file name a profile is kept under: its name's letters and digits
/// (ASCII, lower case), other runs of characters as one "-", at most 64 of
/// them, then ".ini"; empty when nothing is left.
std::string ProfileFileName(std::string_view profileName);

/// The saved profiles: one "*.ini" file each in one folder.
class CsvProfileStore {
  public:
    /// `ops` null means the system's file calls.
    explicit CsvProfileStore(std::filesystem::path folder, FileOps* ops = nullptr);

    /// Every profile of the folder, and the files that did not read.
    CsvProfilesLoaded Load() const;
    std::vector<CsvProfile> Profiles() const { return Load().profiles; }

    /// Writes the profile into its file (ProfileFileName) whole or not at
    /// all, making the folder when needed. A file there that holds a profile
    /// of the same name is replaced; one of another name, or one that does
    /// not read, is left alone (NameTaken).
    CsvProfileSaved Save(const CsvProfile& profile) const;

    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    FileOps* ops_;
};

}  // namespace qifimport
