// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line converter: exit statuses, messages and the options that
// choose the account.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "tests/support/memory_limit.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::ReadFile;
using testing::RunCommand;
using testing::TempDir;
using testing::WriteFile;

struct Cli {
    TempDir dir;
    std::string in = (dir / "june.qif").string();
    std::string out = (dir / "june.tsw").string();
    std::string list = (dir / "olacclst.dat").string();

    Cli() {
        WriteFile(in,
                  "!Type:Bank\r\nD1/6/2024\r\nT-5.00\r\nPShop\r\n^\r\nD3/6/2024\r\nT7\r\n^\r\n"
                  "D30/6/2024\r\nPNo amount\r\n^\r\n");
        WriteFile(list, "Cheque,CHECKING,AUD,111,062000,B1\r\nVisa,CREDIT,AUD,4111,,B2\r\n");
    }
    // Runs qif2tsw for the account number 111 unless the arguments name an
    // account themselves.
    testing::CommandResult Run(std::vector<std::string> args) const {
        if (std::find(args.begin(), args.end(), "--account") == args.end() &&
            std::find(args.begin(), args.end(), "--acct-num") == args.end()) {
            args.insert(args.begin(), {"--acct-num", "111"});
        }
        return RunCommand(QIF2TSW, args);
    }
    testing::CommandResult RunAsGiven(std::vector<std::string> args) const {
        return RunCommand(QIF2TSW, args);
    }
};

// A CSV file no saved profile reads is refused with the way to make one;
// the profile guessed, given once, is saved and reads the next file alone.
TEST(Qif2tsw, ReadsCsvFilesThroughTheirSavedProfile) {
    Cli cli;
    const std::string csv = (cli.dir / "bank.csv").string();
    const std::string ini = (cli.dir / "bank.ini").string();
    WriteFile(csv, "Date;Payee;Amount\n02.01.2025;Corner Cafe;-4,50\n03.01.2025;Salary;1.200,00\n");
    const std::string name = "Unit Bank " + std::to_string(std::random_device()());
    auto r = cli.Run({"--force", csv, cli.out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no saved CSV profile reads"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--csv-guess"), std::string::npos) << r.err;
    r = cli.RunAsGiven({"--csv-guess", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string profile = r.out;
    const auto at = profile.find("name = \"bank\"");
    ASSERT_NE(at, std::string::npos) << profile;
    profile.replace(at, std::string("name = \"bank\"").size(), "name = \"" + name + "\"");
    WriteFile(ini, profile);
    const struct {
        std::vector<std::string> options;
        int status;
    } runs[] = {
        {{"--csv-profile", "No Such Bank"}, 2},
        {{"--csv-profile-from", ini}, 0},  // read with it and saved
        {{}, 0},                           // found by the file's columns
        {{"--csv-profile", name}, 0},
        {{"--csv-profile", ini}, 0},
    };
    for (const auto& run : runs) {
        std::vector<std::string> args = run.options;
        args.insert(args.end(), {"--force", csv, cli.out});
        r = cli.Run(args);
        EXPECT_EQ(r.status, run.status) << r.err;
        if (run.status == 0) {
            const std::string tsw = ReadFile(cli.out);
            EXPECT_NE(tsw.find("<TRNAMT>1200.00</TRNAMT>"), std::string::npos);
            EXPECT_NE(tsw.find("<TRNAMT>-4.50</TRNAMT>"), std::string::npos);
        }
    }
}

TEST(Qif2tsw, WritesAndSummarises) {
    Cli cli;
    const auto r = cli.Run({"--account-list", cli.list, "--account", "Cheque", cli.in, cli.out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote 2 transactions dated 20240601 to 20240630 to " + cli.out +
                         " (dates read day first); 1 record skipped for lack of a date or an "
                         "amount.\n");
    const std::string tsw = ReadFile(cli.out);
    EXPECT_EQ(tsw.rfind("OFXHEADER: 100\r\n", 0), 0U);
    EXPECT_NE(tsw.find("<ACCTID>111</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE>"), std::string::npos);
    EXPECT_NE(tsw.find("<TLYS.BID>B1</TLYS.BID>"), std::string::npos);
}

// Windows hands a program its arguments in the ANSI code page, which has no
// letter for most of these.
TEST(Qif2tsw, NamesOutsideTheCodePage) {
    Cli cli;
    const std::filesystem::path folder = cli.dir.path() / utf8::ToPath(
                                                              "Wyci\xC4\x85g \xC5\x81\xC3\xB3"
                                                              "d\xC5\xBA");
    std::filesystem::create_directory(folder);
    const auto in = folder / utf8::ToPath("czerwiec \xE2\x82\xAC.qif");
    const auto out = folder / utf8::ToPath("czerwiec \xE2\x82\xAC.tsw");
    std::filesystem::copy_file(utf8::ToPath(cli.in), in);
    const auto r = cli.Run({"-q", utf8::FromPath(in), utf8::FromPath(out)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(out).rfind("OFXHEADER: 100\r\n", 0), 0U);
}

TEST(Qif2tsw, OptionsOverrideTheAccountList) {
    Cli cli;
    const auto r = cli.Run({"-q", "--account-list", cli.list, "--account", " Cheque ",
                            "--acct-type", "CREDIT", "--acct-num", "999", cli.in, cli.out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string tsw = ReadFile(cli.out);
    EXPECT_NE(tsw.find("<CCACCTFROM><ACCTID>999</ACCTID></CCACCTFROM>"), std::string::npos);
    // Each option sets its own field.
    const auto bank = cli.Run({"-q", "--force", "--acct-num", "1", "--branch", "062", "--bid", "B9",
                               "--currency", "NZD", "--acct-type", "SAVINGS", cli.in, cli.out});
    EXPECT_EQ(bank.status, 0) << bank.err;
    const std::string statement = ReadFile(cli.out);
    EXPECT_NE(statement.find("<TLYS.BID>B9</TLYS.BID>"), std::string::npos);
    EXPECT_NE(statement.find("<CURDEF>NZD</CURDEF><BANKACCTFROM><BANKID>062</BANKID><ACCTID>1"
                             "</ACCTID><ACCTTYPE>SAVINGS</ACCTTYPE>"),
              std::string::npos)
        << statement;
}

TEST(Qif2tsw, FailedConversionExplainsWhere) {
    Cli cli;
    WriteFile(cli.in, "D1/6/2024\r\nT1\r\n^\r\nD31/04/2008\r\n");
    const auto r = cli.Run({cli.in, cli.out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Errors were encountered whilst attempting to convert: " + cli.in +
                         ". Please ensure that this file is a valid QIF file.\n"
                         "Line 4: 'D31/04/2008' is not a date.\n");
    EXPECT_FALSE(std::filesystem::exists(cli.out));

    // A line is shown cut short and with its control characters escaped:
    // neither a huge line nor terminal escapes reach the terminal raw.
    WriteFile(cli.in, "D1/6/2024\r\nT\x1b]0;owned\x07" + std::string(100000, '9') + "\r\n^\r\n");
    const auto escaped = cli.Run({cli.in, cli.out});
    EXPECT_EQ(escaped.status, 1);
    EXPECT_NE(escaped.err.find("Line 2: 'T\\x1B]0;owned\\x07999"), std::string::npos)
        << escaped.err;
    EXPECT_LT(escaped.err.size(), 400U);
    EXPECT_EQ(escaped.err.find('\x1b'), std::string::npos);

    // A file without transactions gives no statement, not an empty one.
    WriteFile(cli.in, "!Type:Cat\r\nNFood\r\n^\r\n");
    for (const std::string& out : {cli.out, std::string("-")}) {
        const auto empty = cli.Run({cli.in, out});
        EXPECT_EQ(empty.status, 1) << out;
        EXPECT_EQ(empty.out, "") << out;
        EXPECT_EQ(empty.err.rfind("There is nothing to import in " + cli.in, 0), 0U) << empty.err;
    }
    EXPECT_FALSE(std::filesystem::exists(cli.out));
}

// A month-first file fails day first with a hint, and converts through
// --date-order auto or month-first.
TEST(Qif2tsw, DateOrderOfAMonthFirstFile) {
    Cli cli;
    WriteFile(cli.in, "!Type:Bank\nD12/29/2010\nT-5\n^\nD1/3/2011\nT2\n^\n");
    const auto dayFirst = cli.Run({"-q", cli.in, cli.out});
    EXPECT_EQ(dayFirst.status, 1);
    EXPECT_NE(dayFirst.err.find("Line 2: 'D12/29/2010' is not a date.\nThe dates of this file "
                                "look written month first (month/day/year); --date-order auto "
                                "converts it that way.\n"),
              std::string::npos)
        << dayFirst.err;
    for (const char* order : {"auto", "month-first"}) {
        const auto r = cli.Run({"--force", "--date-order", order, cli.in, cli.out});
        EXPECT_EQ(r.status, 0) << order << ": " << r.err;
        EXPECT_EQ(r.out, "Wrote 2 transactions dated 20101229 to 20110103 to " + cli.out +
                             " (dates read month first); 0 records skipped for lack of a date "
                             "or an amount.\n");
    }
    EXPECT_EQ(cli.Run({"--date-order", "sideways", cli.in, cli.out}).status, 2);
    // A file that says its dates are day first gets no month-first hint.
    WriteFile(cli.in, "!Option:DMY\n!Type:Bank\nD12/29/2010\nT-5\n^\n");
    const auto optioned = cli.Run({"-q", "--force", cli.in, cli.out});
    EXPECT_EQ(optioned.status, 1);
    EXPECT_EQ(optioned.err.find("--date-order auto"), std::string::npos) << optioned.err;
    // Month first asked for, a date that reads only day first: the hint
    // goes the other way.
    WriteFile(cli.in, "!Type:Bank\nD25/12/2010\nT-5\n^\n");
    const auto other = cli.Run({"-q", "--force", "--date-order", "month-first", cli.in, cli.out});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("--date-order day-first"), std::string::npos) << other.err;
    // A date that reads neither way gives no hint.
    WriteFile(cli.in, "D31/04/2008\nT1\n^\n");
    const auto neither = cli.Run({"--force", "--date-order", "auto", cli.in, cli.out});
    EXPECT_EQ(neither.status, 1);
    EXPECT_EQ(neither.err.find("month first"), std::string::npos) << neither.err;
}

// Files whose reading the user must settle fail with the option that
// settles it and write nothing; with the option they convert.
TEST(Qif2tsw, ReadingsTheUserSettles) {
    std::string twelve = "!Type:Bank\n";
    for (int day = 1; day <= 12; ++day) {
        twelve += "D03/" + std::to_string(day) + "/2024\nT-1.00\n^\n";
    }
    const struct {
        std::string qif;
        std::vector<std::string> options;
        int status;
        std::string says;  // on standard error, or in the summary
    } cases[] = {
        {"!Type:Bank\nD1/6/2024\nT-1,000\n^\n",
         {},
         1,
         "--decimal-mark point or --decimal-mark comma"},
        {"!Type:Bank\nD1/6/2024\nT-1,000\n^\n",
         {"--decimal-mark", "point"},
         0,
         "amounts with a decimal point, as chosen"},
        {"!Type:Bank\nD1/6/2024\nT-1,000\n^\nD2/6/2024\nT-10,00\n^\n",
         {},
         0,
         "amounts with a decimal comma, as the file's amounts show"},
        {"!Type:Bank\nD1/6/2024\nT-5.00\n^\nD2/6/2024\nT3,41", {}, 1, "line 6"},
        {"!Type:Bank\nD1/6/2024\nT-5.00\n^\nD2/6/2024\nT3",
         {},
         1,
         "its last line, 'T3' (line 6), has no line end"},
        {"!Type:Bank\nD1/6/2024\nT-5.00\n^\nD2/6/2024\nT3", {}, 1, "--accept-truncated"},
        {"!Type:Bank\nD1/6/2024\nT-5.00\n^\nD2/6/2024\nT3",
         {"--accept-truncated"},
         0,
         "may be cut short"},
        {"!Type:Bank\nD1/5/2024\nT1\n^\nD2/6/2024\nT2\n^\n",
         {"--date-order", "auto"},
         1,
         "read day first they run 20240501 to 20240602, read month first 20240105 to 20240206"},
        {twelve, {"--date-order", "auto"}, 0, "dated 20240301 to 20240312"},
        {twelve, {}, 0, "dated 20240103 to 20241203"},
    };
    for (const auto& c : cases) {
        Cli cli;
        WriteFile(cli.in, c.qif);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {cli.in, cli.out});
        const auto r = cli.Run(args);
        EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
        EXPECT_NE((r.err + r.out).find(c.says), std::string::npos) << r.err << r.out;
        EXPECT_EQ(std::filesystem::exists(cli.out), c.status == 0) << c.says;
    }
}

#ifndef _WIN32
// Runs a command as a user without special rights, so that file permissions
// hold for it even when the tests run as root.
testing::CommandResult RunUnprivileged(const std::vector<std::string>& args) {
    if (::geteuid() != 0) {
        return RunCommand(QIF2TSW, args);
    }
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", QIF2TSW};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommand("setpriv", all);
}

// Paths that cannot be read or written give an exit status and the system's
// reason, never an abort, and leave no file behind.
TEST(Qif2tsw, PathsThatCannotBeUsedGiveTheSystemsReason) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path qif = dir / "in.qif";
    WriteFile(qif, "D1/6/2024\r\nT1\r\n^\r\n");
    fs::permissions(qif, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteFile(dir / "secret.qif", "D1/6/2024\r\nT1\r\n^\r\n");
    fs::permissions(dir / "secret.qif", fs::perms::none);
    fs::create_directory(dir / "unsearchable");
    fs::permissions(dir / "unsearchable", fs::perms::owner_read | fs::perms::others_read |
                                              fs::perms::owner_write | fs::perms::others_write);
    fs::create_directory(dir / "readonly");
    fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory_symlink("loop", dir / "loop");
    const std::string denied = std::make_error_code(std::errc::permission_denied).message();
    const struct {
        std::string input, output, reason;
    } cases[] = {
        {(dir / "secret.qif").string(), (dir / "a.tsw").string(), denied},
        {(dir / "none.qif").string(), (dir / "a.tsw").string(),
         std::make_error_code(std::errc::no_such_file_or_directory).message()},
        {dir.path().string(), (dir / "a.tsw").string(), "it is a folder"},
        {qif.string(), (dir / "unsearchable" / "a.tsw").string(), denied},
        {qif.string(), (dir / "readonly" / "a.tsw").string(), denied},
        {qif.string(), (dir / "loop" / "a.tsw").string(),
         std::make_error_code(std::errc::too_many_symbolic_link_levels).message()},
        {qif.string(), (dir / (std::string(300, 'a') + ".tsw")).string(),
         std::make_error_code(std::errc::filename_too_long).message()},
    };
    for (const auto& c : cases) {
        const auto r = RunUnprivileged({"--acct-num", "1", c.input, c.output});
        EXPECT_EQ(r.status, 1) << c.input << " -> " << c.output << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left.size(), 5U);  // in.qif, secret.qif and the three folders
    fs::permissions(dir / "unsearchable", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(dir / "unsearchable"));
}

// A file size limit and a full disk: the write fails, is reported, and the
// statement from before stays as it was.
TEST(Qif2tsw, FullDiskKeepsTheEarlierStatement) {
    Cli cli;
    std::string qif;
    for (int i = 0; i < 400; ++i) {
        qif += "D1/6/2024\r\nT-" + std::to_string(i) + ".00\r\nPA payee of some length\r\n^\r\n";
    }
    WriteFile(cli.in, qif);
    const std::string old = "OFXHEADER: 100\r\nMARCH";
    WriteFile(cli.out, old);
    // sh counts ulimit -f in blocks of 512 bytes.
    const auto limited = RunCommand("sh", {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", QIF2TSW,
                                           "--acct-num", "1", "--force", cli.in, cli.out});
    EXPECT_EQ(limited.status, 1) << limited.out;
    EXPECT_NE(limited.err.find(std::make_error_code(std::errc::file_too_large).message()),
              std::string::npos)
        << limited.err;
    // The one message: libxml2's own "I/O error : write error" stays out.
    EXPECT_EQ(std::count(limited.err.begin(), limited.err.end(), '\n'), 1) << limited.err;
    EXPECT_EQ(ReadFile(cli.out), old);

    TempDir mount;
    if (::mount("tmpfs", mount.path().c_str(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    const std::string out = (mount / "june.tsw").string();
    WriteFile(out, old);
    const auto full = cli.Run({"--force", cli.in, out});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find(std::make_error_code(std::errc::no_space_on_device).message()),
              std::string::npos)
        << full.err;
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
    EXPECT_EQ(ReadFile(out), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mount.path()),
                            std::filesystem::directory_iterator()),
              1);
    ::umount2(mount.path().c_str(), MNT_DETACH);
}

// Memory that runs out ends the conversion at the first element that cannot
// be made: exit status 1 and the one message, at once; nothing of libxml2's
// own reaches the terminal.
TEST(Qif2tsw, OutOfMemoryGivesOneMessageAtOnce) {
    if (testing::kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than ulimit -v allows";
    }
    Cli cli;
    {
        // About 40 MB of QIF, whose statement needs some 800 MB.
        std::ofstream qif(cli.in, std::ios::binary);
        for (int i = 0; i < 400000; ++i) {
            qif << "D1/6/2024\r\nT-" << i << ".00\r\nPPayee number " << i
                << " with a longer name\r\nMA memo for this transaction\r\n^\r\n";
        }
    }
    const auto start = std::chrono::steady_clock::now();
    // sh counts ulimit -v in KiB.
    const auto r = RunCommand("sh", {"-c", "ulimit -v 160000 && exec \"$0\" \"$@\"", QIF2TSW,
                                     "--acct-num", "1", cli.in, cli.out});
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
    EXPECT_LT(seconds, 5.0);
    EXPECT_FALSE(std::filesystem::exists(cli.out));

    // An account list that memory runs out reading is no usage error: the
    // run fails as any other that runs out of memory does. A list of blank
    // lines needs its 15 MB twice over while it is read, and no more.
    WriteFile(cli.in, "D1/6/2024\r\nT-5.00\r\n^\r\n");
    WriteFile(cli.list, "Cheque,CHECKING,AUD,111,062000,B1\r\n" + std::string(15U << 20U, '\n'));
    const auto list =
        RunCommand("sh", {"-c", "ulimit -v 60000 && exec \"$0\" \"$@\"", QIF2TSW, "--account-list",
                          cli.list, "--account", "Cheque", "--dry-run", cli.in});
    EXPECT_EQ(list.status, 1) << list.err;
    EXPECT_EQ(list.err, "qif2tsw: there is not enough memory\n");
}
#else
TEST(Qif2tsw, OutOfMemoryGivesOneMessageAtOnce) {
    GTEST_SKIP() << "needs an address-space limit (ulimit -v)";
}

TEST(Qif2tsw, PathsThatCannotBeUsedGiveTheSystemsReason) {
    GTEST_SKIP() << "needs permission bits, a user without rights and symbolic links";
}

TEST(Qif2tsw, FullDiskKeepsTheEarlierStatement) {
    GTEST_SKIP() << "needs a small file system mounted for the test (tmpfs)";
}
#endif

// A run notes what it wrote in the account's ledger (the test main gives
// every test run a data folder of its own); the review of a dry run, and
// --skip-handed-off, use it.
TEST(Qif2tsw, LedgerMarksWhatTheAccountWasGiven) {
    // An account number of its own: the tests of one run share a data folder.
    Cli cli;
    const std::string again = (cli.dir / "again.tsw").string();
    auto dry = cli.RunAsGiven({"--acct-num", "5151", "--dry-run", cli.in});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("To write: 2 transactions of 2, 2024-06-01 to 2024-06-30"),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find("Left out: 1 without a date or an amount"), std::string::npos);
    EXPECT_NE(dry.out.find("Money in 7.00, money out -5.00, net 2.00"), std::string::npos);
    EXPECT_EQ(dry.out.find("handed off"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(cli.out));

    // --no-ledger writes without noting it.
    auto r = cli.RunAsGiven({"--acct-num", "5151", "--no-ledger", cli.in, cli.out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli.RunAsGiven({"--acct-num", "5151", "--dry-run", cli.in}).out.find("handed off"),
              std::string::npos);
    std::filesystem::remove(cli.out);

    r = cli.RunAsGiven({"--acct-num", "5151", "--closing-balance", "1.234,50", cli.in, cli.out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(cli.out).find("<BALAMT>1234.50</BALAMT>"), std::string::npos);
    dry = cli.RunAsGiven({"--acct-num", "5151", "--dry-run", cli.in, again});
    EXPECT_NE(dry.out.find("Line 2: 2024-06-01 -5.00 Shop: handed off to this account on "),
              std::string::npos)
        << dry.out;
    EXPECT_FALSE(std::filesystem::exists(again));

    // Everything was handed off before: nothing new is written.
    r = cli.RunAsGiven({"--acct-num", "5151", "--skip-handed-off", cli.in, again});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(again));
    // Another account was given nothing.
    r = cli.RunAsGiven({"--acct-num", "999", "--skip-handed-off", cli.in, again});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Qif2tsw, UsageErrors) {
    Cli cli;
    struct Case {
        std::vector<std::string> args;
        std::string errContains;
    };
    WriteFile(cli.out, "keep me");
    std::filesystem::create_directory(cli.dir / "folder.tsw");
    const std::string folder = (cli.dir / "folder.tsw").string();
    const std::string missing = (cli.dir / "missing.dat").string();
    const std::string fresh = (cli.dir / "fresh.tsw").string();
    const Case cases[] = {
        {{}, "give one INPUT.qif and one OUTPUT.tsw"},
        {{cli.in}, "give one INPUT.qif"},
        {{"--bogus", cli.in, cli.out}, "unknown option --bogus"},
        {{cli.in, "--account"}, "--account needs a value"},
        {{"--acct-num", "1", cli.in, cli.out}, "exists; use --force"},
        {{"--account-list", cli.list, "--account", "Savings", cli.in, fresh},
         "no account named 'Savings' in " + cli.list + "; it lists:\n  Cheque\n  Visa"},
        // A statement for no account helps nobody.
        {{cli.in, fresh}, "name the account the statement is for"},
        {{"--account-list", cli.list, cli.in, fresh}, "--account-list is read only for --account"},
        {{"--acct-num", "1", cli.in, (cli.dir / "june.ofx").string()}, "does not end in .tsw"},
        {{"--acct-num", "1", cli.in, (cli.dir / ".tsw").string()}, "does not end in .tsw"},
        {{"--acct-num", "1", "--force", cli.in, folder}, "is a folder"},
        {{"--account-list", missing, "--account", "Cheque", cli.in, fresh},
         "there is no account list " + missing},
        {{"--acct-num", "1", "--fitid", "random", cli.in, fresh},
         "--fitid takes content or sequence"},
        {{"--acct-num", "1", "--date-order", "sideways", cli.in, fresh}, "--date-order takes"},
        {{"--acct-num", "1", "--decimal-mark", "dot", cli.in, fresh}, "--decimal-mark takes"},
        {{"--acct-num", "1", cli.in, fresh, "--decimal-mark"}, "--decimal-mark needs a value"},
        {{"--acct-num", "1", "--closing-balance", "lots", cli.in, fresh},
         "--closing-balance takes an amount"},
        {{"--acct-num", "1", "--dry-run", cli.in, fresh, fresh}, "give one INPUT.qif"},
        {{"--acct-num", "1", cli.in, fresh, fresh}, "give one INPUT.qif"},
    };
    for (const auto& c : cases) {
        const auto r = cli.RunAsGiven(c.args);
        EXPECT_EQ(r.status, 2) << c.errContains;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(cli.out), "keep me");
    EXPECT_FALSE(std::filesystem::exists(fresh));
#ifndef _WIN32
    // A link at the output, even one that leads nowhere, is something there.
    std::filesystem::create_symlink(cli.dir / "nowhere", cli.dir / "link.tsw");
    const auto link = cli.Run({cli.in, (cli.dir / "link.tsw").string()});
    EXPECT_EQ(link.status, 2) << link.err;
    EXPECT_TRUE(std::filesystem::is_symlink(cli.dir / "link.tsw"));
    EXPECT_FALSE(std::filesystem::exists(cli.dir / "nowhere"));
#endif
    EXPECT_EQ(cli.Run({"--force", cli.in, cli.out}).status, 0);
    EXPECT_EQ(cli.Run({"--force", cli.in, (cli.dir / "UPPER.TSW").string()}).status, 0);
    EXPECT_EQ(cli.RunAsGiven({"--help"}).status, 0);
    EXPECT_EQ(cli.RunAsGiven({"--version"}).out.rfind("qif2tsw ", 0), 0U);
}

// "-" writes the statement to standard output, byte for byte what a file gets.
TEST(Qif2tsw, StandardOutput) {
    Cli cli;
    const auto toFile = cli.Run({"-q", "--fitid", "sequence", cli.in, cli.out});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    const auto piped = cli.Run({"--fitid", "sequence", cli.in, "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Numbered ids repeat across downloads: one line says what that costs.
    EXPECT_EQ(piped.err,
              "qif2tsw: warning: --fitid sequence numbers the ids in order in every statement, so "
              "they repeat across downloads, and an OFX client skips a transaction whose id it "
              "has seen before\n");
    EXPECT_EQ(cli.Run({"--fitid", "content", cli.in, "-"}).err, "");
    std::string file = ReadFile(cli.out);
#ifdef _WIN32
    // The test's capture of a Windows program's output reads it as text.
    file.erase(std::remove(file.begin(), file.end(), '\r'), file.end());
#endif
    EXPECT_EQ(piped.out, file);
    EXPECT_NE(piped.out.find("<FITID>1</FITID>"), std::string::npos);
}

#ifndef _WIN32
// Standard output gets the statement with no file on the way, not even in
// the temporary folder; a full disk behind a redirect or a reader that went
// away is an exit status of 1 with the reason, never a success.
TEST(Qif2tsw, StandardOutputThatFails) {
    Cli cli;
    std::string qif = "!Type:Bank\r\n";
    for (int i = 0; i < 4000; ++i) {
        qif += "D1/6/2024\r\nT-" + std::to_string(i) + ".00\r\nPA payee\r\n^\r\n";
    }
    WriteFile(cli.in, qif);
    TempDir tmp;
    // The converter's exit status goes through a file: a pipeline's is its
    // last command's.
    const struct {
        const char* what;
        const char* after;
        std::string reason;
    } cases[] = {
        {"a reader", "| wc -c >\"$2/count\"", ""},
        {"a full disk", ">/dev/full",
         std::make_error_code(std::errc::no_space_on_device).message()},
        {"a closed pipe", "| exec 0<&-", std::make_error_code(std::errc::broken_pipe).message()},
    };
    for (const auto& c : cases) {
        const std::string run = std::string("export TMPDIR=\"$2\"; { \"$0\" --acct-num 1 ") +
                                "--no-ledger \"$1\" - 2>\"$2/err\"; echo $? >\"$2/status\"; } " +
                                c.after;
        const auto r = RunCommand("sh", {"-c", run, QIF2TSW, cli.in, tmp.path().string()});
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        const std::string err = ReadFile(tmp / "err");
        EXPECT_EQ(ReadFile(tmp / "status"), c.reason.empty() ? "0\n" : "1\n") << c.what << err;
        if (c.reason.empty()) {
            EXPECT_EQ(err, "") << c.what;
            EXPECT_GT(std::stoul(ReadFile(tmp / "count")), 100000UL);
        } else {
            EXPECT_EQ(err, "qif2tsw: the statement could not be written to standard output: " +
                               c.reason + "\n")
                << c.what;
        }
        for (const char* name : {"err", "status", "count"}) {
            std::filesystem::remove(tmp / name);
        }
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << c.what;
    }
}
#endif

// A file of several accounts converts only for the account chosen, and says
// which it left out.
TEST(Qif2tsw, SeveralAccountsOneStatement) {
    Cli cli;
    WriteFile(cli.in,
              "!Account\r\nNCheque\r\nTBank\r\n^\r\n!Type:Bank\r\nD1/6/2024\r\nT-5.00\r\n^\r\n"
              "!Account\r\nNCard\r\nTCCard\r\n^\r\n!Type:CCard\r\nD2/6/2024\r\nT-7.00\r\n^\r\n"
              "D3/6/2024\r\nT-8.00\r\n^\r\n!Type:Invst\r\nD1/6/2024\r\nNBuyX\r\nT100\r\n^\r\n");
    const auto none = cli.Run({cli.in, cli.out});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("several accounts:\n  Cheque: 1 transaction, 20240601 to 20240601\n"
                            "  Card: 2 transactions, 20240602 to 20240603\n"
                            "A statement is for one account: choose one with --qif-account NAME."),
              std::string::npos)
        << none.err;
    EXPECT_FALSE(std::filesystem::exists(cli.out));

    const auto card = cli.Run({"--qif-account", "Card", cli.in, cli.out});
    EXPECT_EQ(card.status, 0) << card.err;
    EXPECT_EQ(card.out, "Wrote 2 transactions dated 20240602 to 20240603 to " + cli.out +
                            " (dates read day first); 0 records skipped for lack of a date or an "
                            "amount; 1 investment record skipped: a bank or card statement cannot "
                            "hold them; the transactions of the file's other accounts were left "
                            "out:\n  Cheque: 1 transaction, 20240601 to 20240601\n");
    const std::string tsw = ReadFile(cli.out);
    EXPECT_NE(tsw.find("<TRNAMT>-8.00</TRNAMT>"), std::string::npos);
    EXPECT_EQ(tsw.find("<TRNAMT>-5.00</TRNAMT>"), std::string::npos);

    const auto nobody = cli.Run({"--force", "--qif-account", "Savings", cli.in, cli.out});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_NE(nobody.err.find("no transactions of an account named 'Savings'"), std::string::npos)
        << nobody.err;
}

#ifndef _WIN32
// Two runs without --force to one new name, at once: one writes the
// statement, the other finds it there when it would put its own in place
// and keeps it.
TEST(Qif2tsw, RacingRunsNeverReplaceEachOther) {
    std::string qif = "!Type:Bank\r\n";
    for (int i = 0; i < 40000; ++i) {
        qif += "D1/6/2024\r\nT-" + std::to_string(i) + ".00\r\nPA payee\r\n^\r\n";
    }
    // Without --force neither may replace what the other wrote; with it,
    // each may replace only the statement that was there when it began.
    const struct {
        const char* force;
        bool existing;
        std::vector<std::string> loserSays;
    } cases[] = {
        {"--", false, {"now exists", "exists; use --force"}},
        {"--force", true, {"changed while this conversion ran"}},
    };
    for (const auto& c : cases) {
        Cli cli;
        const std::string run = "\"$0\" --acct-num 1 \"$4\" \"$1\" \"$2\" ";
        const std::string script =
            run + ">\"$3/a.out\" 2>&1 & a=$!; " + run +
            ">\"$3/b.out\" 2>&1 & b=$!; "
            "wait $a; echo $? >\"$3/a.status\"; wait $b; echo $? >\"$3/b.status\"";
        std::string a, b;
        // With --force a run that starts after the other has ended may
        // replace its statement, and both succeed: that is no race, so the
        // pair runs again until they overlap.
        for (int attempt = 0; attempt < 5; ++attempt) {
            WriteFile(cli.in, qif);
            std::filesystem::remove(cli.out);
            if (c.existing) {
                WriteFile(cli.out, "an earlier statement");
            }
            const auto r = RunCommand(
                "sh", {"-c", script, QIF2TSW, cli.in, cli.out, cli.dir.path().string(), c.force});
            ASSERT_EQ(r.status, 0) << r.err;
            a = ReadFile(cli.dir / "a.status");
            b = ReadFile(cli.dir / "b.status");
            if (!c.existing || a != "0\n" || b != "0\n") {
                break;
            }
        }
        EXPECT_EQ((a == "0\n") + (b == "0\n"), 1) << c.force << a << b;
        const std::string loser = ReadFile(cli.dir / (a == "0\n" ? "b.out" : "a.out"));
        EXPECT_TRUE(std::any_of(
            c.loserSays.begin(), c.loserSays.end(),
            [&loser](const std::string& words) { return loser.find(words) != std::string::npos; }))
            << c.force << ": " << loser;
        EXPECT_NE(ReadFile(cli.out).find("<TRNAMT>-39999.00</TRNAMT>"), std::string::npos);
    }
}
#endif

}  // namespace
}  // namespace qifimport
