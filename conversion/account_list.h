#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/records.h"

namespace qifimport {

/// The account list file the accounting product writes before the utility
/// starts: olacclst.dat in AccountListFolder().
std::filesystem::path DefaultAccountListPath();

/// The names the account list offers (the text before the first comma of
/// each non-empty line, untrimmed, in file order, duplicates kept).
struct AccountNames {
    std::vector<std::string> names;
    /// True only when the whole file was read: it could be opened and every
    /// non-empty line held a comma. Reading stops at the first line without one.
    bool complete = false;
    /// Why a list that is there was not read (another user's file, one that
    /// others may change, a link, or a read error); empty otherwise.
    std::string ignoredReason;
};
AccountNames ReadAccountNames(const std::filesystem::path& listFile);

/// Fills `account` from the line of the account list whose first column is
/// `name` with its leading and trailing blanks removed (case-sensitive; the
/// column itself is not trimmed). A later matching line overwrites an
/// earlier one. A matching line with fewer than six columns sets the columns
/// it has and ends the reading. Returns true when some line matched. Like
/// ReadAccountNames it reads only the user's own list, and says in
/// `ignoredReason` (when given) why a list that is there was not read.
bool ReadAcctInfo(const std::filesystem::path& listFile, const std::string& name,
                  CAcctInfo& account, std::string* ignoredReason = nullptr);

}  // namespace qifimport
