#include "conversion/account_list.h"

#include <iterator>
#include <string_view>

#include "common/app_folder.h"
#include "common/own_file.h"
#include "common/text_lines.h"

namespace qifimport {

namespace {

// A list of accounts runs to a few kilobytes; anything near this is not one.
constexpr std::uint64_t kAccountListLimit = 16U << 20U;

// The non-empty lines of the list as UTF-8, read like any text file (see
// TextLines). The list lies in a folder every user may write to, so only the
// user's own file is read; `ignoredReason` says why another was not.
bool ReadLines(const std::filesystem::path& file, std::vector<std::string>& lines,
               std::string* ignoredReason) {
    const OwnFileRead read = ReadOwnFile(file, kAccountListLimit);
    if (read.status != OwnFileRead::Status::Read) {
        if (ignoredReason != nullptr) {
            *ignoredReason = read.reason;
        }
        return false;
    }
    TextLines text(read.bytes);
    std::string_view line;
    while (text.Next(line)) {
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        const auto comma = line.find(',', pos);
        fields.push_back(line.substr(pos, comma == std::string::npos ? comma : comma - pos));
        if (comma == std::string::npos) {
            return fields;
        }
        pos = comma + 1;
    }
}

std::string TrimSpaces(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::filesystem::path DefaultAccountListPath() {
    return AccountListFolder() / "olacclst.dat";
}

AccountNames ReadAccountNames(const std::filesystem::path& listFile) {
    AccountNames result;
    std::vector<std::string> lines;
    if (!ReadLines(listFile, lines, &result.ignoredReason)) {
        return result;
    }
    for (const auto& line : lines) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) {
            return result;
        }
        result.names.push_back(line.substr(0, comma));
    }
    result.complete = true;
    return result;
}

bool ReadAcctInfo(const std::filesystem::path& listFile, const std::string& name,
                  CAcctInfo& account, std::string* ignoredReason) {
    std::vector<std::string> lines;
    if (!ReadLines(listFile, lines, ignoredReason)) {
        return false;
    }
    const std::string wanted = TrimSpaces(name);
    std::string CAcctInfo::*const columns[] = {&CAcctInfo::AcctName,  &CAcctInfo::AcctType,
                                               &CAcctInfo::CurDef,    &CAcctInfo::AcctNum,
                                               &CAcctInfo::BranchNum, &CAcctInfo::BID};
    bool found = false;
    for (const auto& line : lines) {
        const auto fields = SplitFields(line);
        if (fields[0] != wanted) {
            continue;
        }
        found = true;
        for (std::size_t i = 0; i < std::size(columns); ++i) {
            if (i >= fields.size()) {
                return found;  // a short line ends the reading
            }
            account.*columns[i] = fields[i];
        }
    }
    return found;
}

}  // namespace qifimport
