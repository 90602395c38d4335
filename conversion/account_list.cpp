// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/account_list.h"

#include <string_view>

#include "common/app_folder.h"
#include "common/own_file.h"
#include "common/text.h"
#include "common/text_lines.h"

namespace qifimport {

namespace {

// A list of accounts runs to a few kilobytes; anything near this is not one.
constexpr std::uint64_t kAccountListLimit = 16U << 20U;

// The column order of a list line, as pointers to CAcctInfo members; reading and writing both walk
// this table, so reordering it changes the file format both ways.
constexpr std::size_t kColumns = 6;
std::string CAcctInfo::*const kFields[kColumns] = {&CAcctInfo::AcctName,  &CAcctInfo::AcctType,
                                                   &CAcctInfo::CurDef,    &CAcctInfo::AcctNum,
                                                   &CAcctInfo::BranchNum, &CAcctInfo::BID};

// Splits at every comma with no quoting: "a,,b" gives "a", "" and "b"; a line without a comma
// gives one field, and a trailing comma gives an empty last field.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(comma + 1);
    }
}

}  // namespace

std::filesystem::path DefaultAccountListPath() {
    return AccountListFolder() / "olacclst.dat";
}

std::vector<std::string> AccountList::Names() const {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& e : entries) {
        names.push_back(e.account.AcctName);
    }
    return names;
}

const CAcctInfo* AccountList::Find(const std::string& name) const {
    // Two passes: the name as given, then trimmed of blanks. With entries " Cash" and "Cash", the
    // name " Cash" matches on the first pass, and "Cash " matches only on the second.
    for (const std::string_view wanted : {std::string_view(name), TrimBlanks(name)}) {
        const CAcctInfo* found = nullptr;
        // There is no break, so a later entry of the same name replaces an earlier one and the
        // last line wins.
        for (const auto& e : entries) {
            if (e.account.AcctName == wanted) {
                found = &e.account;
            }
        }
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

AccountList ReadAccountList(const std::filesystem::path& listFile) {
    AccountList list;
    // The list lies in a folder every user may write to, so only the user's
    // own file is read.
    const OwnFileRead read = ReadOwnFile(listFile, kAccountListLimit);
    switch (read.status) {
        case OwnFileRead::Status::Read:
            break;
        case OwnFileRead::Status::Missing:
            return list;
        case OwnFileRead::Status::Refused:
        case OwnFileRead::Status::TooLarge:
        case OwnFileRead::Status::Failed:
            list.status = AccountList::Status::Ignored;
            list.ignoredReason = read.reason;
            list.owner = read.owner;
            list.why = read.why;
            // A file refused because of its owner counts as the user's only when that owner is the
            // current user; any other failure counts as the user's.
            list.ownedByUser =
                read.status != OwnFileRead::Status::Refused || read.owner == CurrentUserId();
            return list;
    }
    list.status = AccountList::Status::Read;
    TextLines text(read.bytes);
    std::string_view line;
    while (text.Next(line)) {
        if (line.empty()) {
            continue;
        }
        const auto fields = SplitFields(line);
        // Lines with fewer than six fields are noted by number and skipped; fields past the sixth
        // are dropped by the copy below.
        if (fields.size() < kColumns) {
            list.malformedLines.push_back(text.number());
            continue;
        }
        AccountEntry entry;
        entry.line = text.number();
        for (std::size_t i = 0; i < kColumns; ++i) {
            entry.account.*kFields[i] = std::string(fields[i]);
        }
        list.entries.push_back(std::move(entry));
    }
    return list;
}

bool ReadAcctInfo(const std::filesystem::path& listFile, const std::string& name,
                  CAcctInfo& account, std::string* ignoredReason) {
    const AccountList list = ReadAccountList(listFile);
    // The reason is copied even when the list was read or missing, and then it is empty; `account`
    // is left untouched when no entry matches.
    if (ignoredReason != nullptr) {
        *ignoredReason = list.ignoredReason;
    }
    if (const CAcctInfo* found = list.Find(name)) {
        account = *found;
        return true;
    }
    return false;
}

std::string AccountListText(const std::vector<CAcctInfo>& accounts) {
    std::string text;
    for (const auto& a : accounts) {
        for (std::size_t i = 0; i < kColumns; ++i) {
            // Fields go out unquoted, the way SplitFields reads them, so a comma inside a field
            // would read back as an extra column.
            text += (i > 0 ? "," : "") + a.*kFields[i];
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace qifimport
