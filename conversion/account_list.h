// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/own_file.h"
#include "statement/records.h"

namespace qifimport {

/// The account list file the accounting product writes before the utility
/// starts: olacclst.dat in AccountListFolder().
std::filesystem::path DefaultAccountListPath();

/// One account of the list and the line it stands on.
struct AccountEntry {
    CAcctInfo account;
    std::size_t line = 0;
};

/// What reading the account list gave. The file holds one account a line:
/// name, type, currency, account number, branch number and bank
/// identifier, separated by commas, without quoting; columns after the
/// sixth are ignored, blanks are kept, empty lines skipped.
struct AccountList {
    enum class Status {
        Read,     ///< the list was read (its well-formed lines are in `entries`)
        Missing,  ///< there is no list
        Ignored,  ///< a file is there but was not read: see `ignoredReason`
    };
    Status status = Status::Missing;
    /// The accounts of the lines with all six columns, in file order,
    /// duplicates kept.
    std::vector<AccountEntry> entries;
    /// Lines that are not empty but lack columns: their accounts cannot be
    /// converted for.
    std::vector<std::size_t> malformedLines;
    /// Why a list that is there was not read: another user's file, one that
    /// others may change, a link, too large, or a read error.
    std::string ignoredReason;
    /// Who owns a list that was ignored (POSIX user id), and whether it is
    /// the user's own, for advice that fits.
    std::uint32_t owner = 0;
    bool ownedByUser = false;
    /// Why a list that is there was not read, for callers that act on it.
    OwnFileRead::Why why = OwnFileRead::Why::None;

    /// The names in file order (the first column, untrimmed).
    std::vector<std::string> Names() const;
    /// The account of that name, the last line wins; the name as given or,
    /// failing that, without the blanks around it. Null when none has it.
    const CAcctInfo* Find(const std::string& name) const;
};

/// Reads the account list; only the user's own file (see ReadOwnFile).
AccountList ReadAccountList(const std::filesystem::path& listFile);

/// Fills `account` from the list's account of that name (see
/// AccountList::Find). Returns true when one was found; `ignoredReason`
/// (when given) says why a list that is there was not read.
bool ReadAcctInfo(const std::filesystem::path& listFile, const std::string& name,
                  CAcctInfo& account, std::string* ignoredReason = nullptr);

/// The accounts as the accounting product writes the list: one line each,
/// the six columns joined by commas, CR LF after each.
std::string AccountListText(const std::vector<CAcctInfo>& accounts);

}  // namespace qifimport
