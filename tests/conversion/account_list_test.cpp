// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/account_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(AccountList, OffersTheWellFormedLinesAndNamesTheOthers) {
    struct Case {
        std::string file;
        std::vector<std::string> names;
        std::vector<std::size_t> malformed;
    };
    const Case cases[] = {
        {"Cheque Account,CHECKING,AUD,1,2,3\r\nVisa,CREDIT,AUD,4,,5\r\n",
         {"Cheque Account", "Visa"},
         {}},
        {",CHECKING,AUD,1,2,3\r\n\r\n Padded ,X,A,1,2,3\r\nPadded,Y,A,1,2,3\r\nPadded,Z,A,1,2,3",
         {"", " Padded ", "Padded", "Padded"},
         {}},
        {"A,1,2,3,4,5\rB,1,2,3,4,5\nC,1,2,3,4,5", {"A", "B", "C"}, {}},
        // A line without all six columns names no account that could be
        // converted for; the lines after it are read all the same.
        {"A,1,2,3,4,5\r\nno comma here\r\nB,1,2,3,4,5\r\nShort,1,2,3,4\r\n", {"A", "B"}, {2, 4}},
        {"", {}, {}},
        {"Caf\xE9,X,A,1,2,3\r\n", {"Caf\xC3\xA9"}, {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // A fresh TempDir for each case keeps one case's file out of the next.
        WriteFile(dir / "olacclst.dat", c.file);
        const auto read = ReadAccountList(dir / "olacclst.dat");
        // Malformed lines do not change the status; it stays Read.
        EXPECT_EQ(read.status, AccountList::Status::Read) << c.file;
        EXPECT_EQ(read.Names(), c.names) << c.file;
        EXPECT_EQ(read.malformedLines, c.malformed) << c.file;
    }
    TempDir dir;
    // A missing file is reported as Missing, not as an empty list that was read.
    EXPECT_EQ(ReadAccountList(dir / "missing.dat").status, AccountList::Status::Missing);
}

// A long list is read whole, not the last piece of it; one larger than an
// account list can be is refused.
TEST(AccountList, LongListsWholeHugeOnesRefused) {
    TempDir dir;
    std::string text = "First,CHECKING,AUD,1,2,3\r\n";
    // Filler lines push the list past 3 MiB (3U << 20U), so finding both "First" and "Last" shows
    // the whole file was read.
    while (text.size() < (3U << 20U)) {
        text += "Filler account,CHECKING,AUD,1,2,3\r\n";
    }
    text += "Last,CHECKING,AUD,9,9,9\r\n";
    WriteFile(dir / "olacclst.dat", text);
    const auto list = ReadAccountList(dir / "olacclst.dat");
    EXPECT_NE(list.Find("First"), nullptr);
    EXPECT_NE(list.Find("Last"), nullptr);
    // One byte over 16 MiB is Ignored with the reason shown, while exactly 16 MiB is still Read,
    // so the limit is inclusive; the content, with no commas at all, plays no part in the
    // decision.
    WriteFile(dir / "huge.dat", std::string((16U << 20U) + 1, 'x'));
    const auto huge = ReadAccountList(dir / "huge.dat");
    EXPECT_EQ(huge.status, AccountList::Status::Ignored);
    EXPECT_EQ(huge.ignoredReason, "it is larger than 16 MiB");
    WriteFile(dir / "limit.dat", std::string(16U << 20U, 'x'));
    EXPECT_EQ(ReadAccountList(dir / "limit.dat").status, AccountList::Status::Read);
}

TEST(AccountList, WrittenAsItIsRead) {
    const std::vector<CAcctInfo> accounts = {{"Cheque", "CHECKING", "AUD", "1", "062", "B"},
                                             {"Visa", "CREDIT", "AUD", "4111", "", "B"}};
    EXPECT_EQ(AccountListText(accounts),
              "Cheque,CHECKING,AUD,1,062,B\r\nVisa,CREDIT,AUD,4111,,B\r\n");
    TempDir dir;
    WriteFile(dir / "olacclst.dat", AccountListText(accounts));
    const auto read = ReadAccountList(dir / "olacclst.dat");
    ASSERT_EQ(read.entries.size(), 2U);
    EXPECT_EQ(read.entries[1].account.AcctNum, "4111");
    EXPECT_EQ(read.entries[1].line, 2U);
}

#ifndef _WIN32
// The list lies in a folder every user may write to. Only the user's own
// file is read; anything else is ignored with a reason, never read.
TEST(AccountNames, OnlyTheUsersOwnListIsRead) {
    namespace fs = std::filesystem;
    // Every case plants the same line, so a list that was wrongly read would show an entry named
    // Planted.
    const std::string planted = "Planted,CHECKING,AUD,999,999,EVIL\r\n";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::string reason;
        OwnFileRead::Why why;
    } cases[] = {
        {"writable by others",
         [&](const fs::path& list) {
             WriteFile(list, planted);
             fs::permissions(list, fs::perms::all);
         },
         "other users may change it", OwnFileRead::Why::OthersMayChange},
        {"writable by the group",
         [&](const fs::path& list) {
             WriteFile(list, planted);
             // Adding group write alone is enough for the file to be refused.
             fs::permissions(list, fs::perms::group_write, fs::perm_options::add);
         },
         "other users may change it", OwnFileRead::Why::OthersMayChange},
        {"a link",
         [&](const fs::path& list) {
             WriteFile(list.parent_path() / "elsewhere", planted);
             // The link leads to an ordinary file holding the planted line, so the link itself is
             // what must be refused.
             fs::create_symlink(list.parent_path() / "elsewhere", list);
         },
         "it is a symbolic link", OwnFileRead::Why::SymbolicLink},
        {"a pipe", [](const fs::path& list) { ::mkfifo(list.c_str(), 0600); },
         "it is not a regular file", OwnFileRead::Why::NotRegular},
        {"another user's",
         [&](const fs::path& list) {
             WriteFile(list, planted);
             // Changing the owner to uid 65534 needs root. Otherwise chown fails and the file is
             // made world-writable, which is why the expected reason and Why depend on geteuid.
             if (::chown(list.c_str(), 65534, 65534) != 0) {
                 fs::permissions(list, fs::perms::all);  // not root: test the mode instead
             }
         },
         ::geteuid() == 0 ? "it belongs to another user" : "other users may change it",
         ::geteuid() == 0 ? OwnFileRead::Why::AnotherUser : OwnFileRead::Why::OthersMayChange},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto list = dir / "olacclst.dat";
        c.plant(list);
        const auto read = ReadAccountList(list);
        EXPECT_TRUE(read.entries.empty()) << c.what;
        EXPECT_EQ(read.status, AccountList::Status::Ignored) << c.what;
        EXPECT_EQ(read.ignoredReason, c.reason) << c.what;
        EXPECT_EQ(read.why, c.why) << c.what;
        CAcctInfo account;
        std::string reason;
        // ReadAcctInfo must refuse the same file with the same reason through its out-parameter
        // and leave the record empty.
        EXPECT_FALSE(ReadAcctInfo(list, "Planted", account, &reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(account.AcctNum, "") << c.what;
    }
}
#else
TEST(AccountNames, OnlyTheUsersOwnListIsRead) {
    GTEST_SKIP() << "Windows has no owner and permission bits of this kind, and Wine no "
                    "symbolic links; there the list is read as it is";
}
#endif

// The six CAcctInfo members in file column order, so a whole record can be compared in one
// EXPECT_EQ.
std::vector<std::string> Fields(const CAcctInfo& a) {
    return {a.AcctName, a.AcctType, a.CurDef, a.AcctNum, a.BranchNum, a.BID};
}

// An exact match on the stored name wins ("Padded" against " Padded "); failing that, blanks are
// trimmed from the name given, so "  Visa  " and "\tCheque" match. Matching is case-sensitive, a
// later line with the same name wins, short lines are passed over, a seventh field is dropped, and
// fields other than the name are kept untrimmed.
TEST(ReadAcctInfo, FillsTheRecordFromTheMatchingLine) {
    const std::string list =
        "Cheque, CHECKING ,AUD,111,062000,B1,extra\r\n"
        "Visa,CREDIT,AUD,4111,,B2\r\n"
        " Spaced ,SAVINGS,AUD,9,9,9\r\n"
        "Twice,SAVINGS,AUD,1,1,first\r\n"
        "Twice,SAVINGS,AUD,2,2,second\r\n"
        "Short,SAVINGS,AUD,5,6\r\n"
        "Short,SAVINGS,AUD,7,8,after a short line\r\n"
        " Padded ,SAVINGS,AUD,3,3,spaced\r\n"
        "Padded,SAVINGS,AUD,4,4,plain\r\n";
    struct Case {
        std::string name;
        bool found;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"Cheque", true, {"Cheque", " CHECKING ", "AUD", "111", "062000", "B1"}},
        {"  Visa  ", true, {"Visa", "CREDIT", "AUD", "4111", "", "B2"}},
        {"visa", false, {"", "", "", "", "", ""}},
        {" Spaced ", true, {" Spaced ", "SAVINGS", "AUD", "9", "9", "9"}},
        {"Twice", true, {"Twice", "SAVINGS", "AUD", "2", "2", "second"}},
        {"Short", true, {"Short", "SAVINGS", "AUD", "7", "8", "after a short line"}},
        {"Nobody", false, {"", "", "", "", "", ""}},
        // The name as given wins over the trimmed one.
        {" Padded ", true, {" Padded ", "SAVINGS", "AUD", "3", "3", "spaced"}},
        {"Padded", true, {"Padded", "SAVINGS", "AUD", "4", "4", "plain"}},
        // A tab is a blank as a space is: one rule trims every name.
        {"\tCheque", true, {"Cheque", " CHECKING ", "AUD", "111", "062000", "B1"}},
    };
    TempDir dir;
    WriteFile(dir / "olacclst.dat", list);
    for (const auto& c : cases) {
        // A fresh record for each case makes the all-empty fields of a not-found case show that
        // nothing was filled in.
        CAcctInfo account;
        EXPECT_EQ(ReadAcctInfo(dir / "olacclst.dat", c.name, account), c.found) << c.name;
        EXPECT_EQ(Fields(account), c.fields) << c.name;
    }
    CAcctInfo untouched;
    // A missing file returns false.
    EXPECT_FALSE(ReadAcctInfo(dir / "missing.dat", "Cheque", untouched));
}

}  // namespace
}  // namespace qifimport
