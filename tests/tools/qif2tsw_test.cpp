// The command-line converter: exit statuses, messages and the options that
// choose the account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    testing::CommandResult Run(std::vector<std::string> args) const {
        return RunCommand(QIF2TSW, args);
    }
};

TEST(Qif2tsw, WritesAndSummarises) {
    Cli cli;
    const auto r = cli.Run({"--account-list", cli.list, "--account", "Cheque", cli.in, cli.out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote 2 transactions dated 20240601 to 20240630 to " + cli.out +
                         "; 1 record skipped for lack of a date or an amount.\n");
    const std::string tsw = ReadFile(cli.out);
    EXPECT_EQ(tsw.rfind("OFXHEADER: 100\r\n", 0), 0U);
    EXPECT_NE(tsw.find("<ACCTID>111</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE>"), std::string::npos);
    EXPECT_NE(tsw.find("<TLYS.BID>B1</TLYS.BID>"), std::string::npos);
}

TEST(Qif2tsw, OptionsOverrideTheAccountList) {
    Cli cli;
    const auto r = cli.Run({"-q", "--account-list", cli.list, "--account", " Cheque ",
                            "--acct-type", "CREDIT", "--acct-num", "999", cli.in, cli.out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string tsw = ReadFile(cli.out);
    EXPECT_NE(tsw.find("<CCACCTFROM><ACCTID>999</ACCTID></CCACCTFROM>"), std::string::npos);
}

TEST(Qif2tsw, FailedConversionExplainsWhere) {
    Cli cli;
    WriteFile(cli.in, "D1/6/2024\r\nT1\r\n^\r\nD31/04/2008\r\n");
    const auto r = cli.Run({cli.in, cli.out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Errors were encountered whilst attempting to convert: " + cli.in +
                         ". Please ensure that this file is a valid QIF file.\n"
                         "line 4: 'D31/04/2008' is not a date\n");
    EXPECT_FALSE(std::filesystem::exists(cli.out));

    const auto missing = cli.Run({(cli.dir / "none.qif").string(), cli.out});
    EXPECT_EQ(missing.status, 1);
    const auto folder = cli.Run({cli.in, (cli.dir / "nope" / "x.tsw").string()});
    EXPECT_EQ(folder.status, 1);
}

TEST(Qif2tsw, UsageErrors) {
    Cli cli;
    struct Case {
        std::vector<std::string> args;
        std::string errContains;
    };
    WriteFile(cli.out, "keep me");
    const Case cases[] = {
        {{}, "give one INPUT.qif and one OUTPUT.tsw"},
        {{cli.in}, "give one INPUT.qif"},
        {{"--bogus", cli.in, cli.out}, "unknown option --bogus"},
        {{cli.in, "--account"}, "--account needs a value"},
        {{cli.in, cli.out}, "exists; use --force"},
        {{"--account-list", cli.list, "--account", "Savings", cli.in, cli.out},
         "no account named 'Savings' in " + cli.list + "; it lists:\n  Cheque\n  Visa"},
    };
    for (const auto& c : cases) {
        const auto r = cli.Run(c.args);
        EXPECT_EQ(r.status, 2) << c.errContains;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(cli.out), "keep me");
    EXPECT_EQ(cli.Run({"--force", cli.in, cli.out}).status, 0);
    EXPECT_EQ(cli.Run({"--help"}).status, 0);
    EXPECT_EQ(cli.Run({"--version"}).out.rfind("qif2tsw ", 0), 0U);
}

}  // namespace
}  // namespace qifimport
