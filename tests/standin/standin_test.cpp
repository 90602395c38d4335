// The stand-in for the accounting product: its account list, what it
// imports and refuses, its journal, and its registration.
#include "tools/tallystone-standin/standin.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/account_list.h"
#include "conversion/qif_file.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace standin {
namespace {

using qifimport::testing::ReadFile;
using qifimport::testing::TempDir;
using qifimport::testing::WriteFile;

TEST(StandinAccounts, ListIsReadByTheImportUtility) {
    TempDir dir;
    WriteFile(dir / "olacclst.dat", AccountListText());
    const auto names = qifimport::ReadAccountNames(dir / "olacclst.dat");
    EXPECT_TRUE(names.complete);
    EXPECT_EQ(names.names,
              (std::vector<std::string>{"Cheque Account", "Savings Account", "Visa Card"}));
    qifimport::CAcctInfo card;
    ASSERT_TRUE(qifimport::ReadAcctInfo(dir / "olacclst.dat", "Visa Card", card));
    EXPECT_EQ(card.AcctType, "CREDIT");
    EXPECT_FALSE(card.BID.empty());
}

// The list lies in a folder every user may write to: a link planted at its
// name is replaced, never followed, and the list is the user's own.
TEST(StandinAccounts, WritingTheListNeverFollowsAPlantedLink) {
    namespace fs = std::filesystem;
    TempDir dir;
    WriteFile(dir / "precious.txt", "precious");
    fs::create_symlink(dir / "precious.txt", dir / "olacclst.dat");
    std::string error;
    ASSERT_TRUE(WriteAccountList(dir / "olacclst.dat", error)) << error;
    EXPECT_EQ(ReadFile(dir / "precious.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "olacclst.dat"));
    EXPECT_EQ(ReadFile(dir / "olacclst.dat"), AccountListText());
    EXPECT_EQ(fs::status(dir / "olacclst.dat").permissions() &
                  (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    EXPECT_TRUE(qifimport::ReadAccountNames(dir / "olacclst.dat").complete);
    EXPECT_FALSE(WriteAccountList(dir / "missing" / "olacclst.dat", error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A statement written by the utility itself for one of the demo accounts.
std::filesystem::path Convert(const TempDir& dir, const std::string& accountName,
                              const std::string& qif) {
    WriteFile(dir / "olacclst.dat", AccountListText());
    qifimport::CAcctInfo account;
    EXPECT_TRUE(qifimport::ReadAcctInfo(dir / "olacclst.dat", accountName, account));
    WriteFile(dir / "in.qif", qif);
    qifimport::CQIFFile reader;
    EXPECT_TRUE(reader.OpenFile(dir / "in.qif"));
    EXPECT_TRUE(reader.ConvertQIFtoTSW(dir / "out.tsw", account));
    return dir / "out.tsw";
}

const std::string kQif =
    "!Type:Bank\r\nD1/6/2024\r\nT-5.00\r\nPCaf\xC3\xA9 \xE2\x82\xAC\r\n^\r\n"
    "D2/6/2024\r\nT7.25\r\nMRefund\r\n^\r\n";

TEST(StandinImport, ReadsStatementsOfItsAccounts) {
    for (const char* name : {"Cheque Account", "Savings Account", "Visa Card"}) {
        TempDir dir;
        const Statement s = ReadStatement(Convert(dir, name, kQif));
        ASSERT_EQ(s.error, "") << name;
        ASSERT_NE(s.account, nullptr);
        EXPECT_EQ(s.account->name, name);
        ASSERT_EQ(s.transactions.size(), 2U);
        EXPECT_EQ(s.transactions[0].date, "20240601");
        EXPECT_EQ(s.transactions[0].amount, "-5.00");
        EXPECT_EQ(s.transactions[0].name, "Caf\xC3\xA9 \xE2\x82\xAC");
        EXPECT_EQ(s.transactions[1].fitid.size(), 32U);
        EXPECT_EQ(s.transactions[1].memo, "Refund");
    }
}

TEST(StandinImport, RefusesWhatItCannotImport) {
    TempDir dir;
    const std::string good = ReadFile(Convert(dir, "Cheque Account", kQif));
    const std::string body = good.substr(150);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    std::string otherBank = good;
    otherBank.replace(otherBank.find("<BANKID>062000"), 14, "<BANKID>999999");
    std::string otherNumber = good;
    otherNumber.replace(otherNumber.find("<ACCTID>12345678"), 16, "<ACCTID>11111111");
    std::string header = good;
    header.replace(0, 15, "OFXHEADER:100\r\n ");
    const Case cases[] = {
        {"no header", body, "does not begin with the OFX 1.02 header"},
        {"header without blanks", header, "does not begin with the OFX 1.02 header"},
        {"empty", "", "does not begin with the OFX 1.02 header"},
        {"cut short", good.substr(0, good.size() / 2), "cannot be read"},
        {"another bank", otherBank, "is for account 12345678 at bank 999999"},
        {"another account", otherNumber, "is for account 11111111"},
        {"no statement", good.substr(0, 150) + "<OFX><SIGNONMSGSRSV1/></OFX>",
         "holds no bank or credit-card statement"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "bad.tsw", c.bytes);
        const Statement s = ReadStatement(dir / "bad.tsw");
        EXPECT_NE(s.error.find(c.says), std::string::npos) << c.what << ": " << s.error;
    }
    EXPECT_NE(ReadStatement(dir / "missing.tsw").error.find("cannot be read"), std::string::npos);
}

TEST(StandinImport, JournalGetsOneLinePerTransaction) {
    TempDir dir;
    const auto tsw = Convert(dir, "Visa Card", kQif);
    const Statement s = ReadStatement(tsw);
    std::string error;
    const auto journal = JournalPath(dir / "data");
    ASSERT_TRUE(AppendToJournal(journal, s, tsw, error)) << error;
    ASSERT_TRUE(AppendToJournal(journal, s, tsw, error)) << error;
    const std::string line0 =
        "Visa Card\t20240601\t-5.00\tCREDIT\t" + s.transactions[0].fitid + "\tCaf\xC3\xA9 \xE2\x82\xAC\t\t" + tsw.string() + "\n";
    const std::string line1 =
        "Visa Card\t20240602\t7.25\tDEBIT\t" + s.transactions[1].fitid + "\tRefund\tRefund\t" + tsw.string() + "\n";
    EXPECT_EQ(ReadFile(journal), line0 + line1 + line0 + line1);
    EXPECT_FALSE(AppendToJournal("/proc/no/journal.txt", s, tsw, error));
}

// The program itself, without a display: its answers go to the terminal.
TEST(StandinProgram, ImportsOrRefusesWithItsExitStatus) {
    TempDir dir;
    const auto good = Convert(dir, "Savings Account", kQif);
    WriteFile(dir / "bad.tsw", "OFXHEADER:100\r\n<OFX/>");
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=" +
                            qifimport::testing::ShellQuote((dir / "data").string()) + " ";
    const auto run = [&](const std::string& args) {
        return std::system((env + qifimport::testing::ShellQuote(STANDIN) + " " + args + " >" +
                            (dir / "out").string() + " 2>" + (dir / "err").string())
                               .c_str());
    };
    const auto journal = JournalPath(dir / "data");

    EXPECT_NE(run(qifimport::testing::ShellQuote((dir / "bad.tsw").string())), 0);
    EXPECT_NE(ReadFile(dir / "err").find("Nothing was imported."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_NE(run(qifimport::testing::ShellQuote((dir / "none.tsw").string())), 0);
    EXPECT_FALSE(std::filesystem::exists(journal));

    EXPECT_EQ(run(qifimport::testing::ShellQuote(good.string())), 0);
    EXPECT_EQ(ReadFile(dir / "out"),
              "Imported 2 transactions into Savings Account from out.tsw.\n");
    EXPECT_NE(ReadFile(journal).find("Savings Account\t20240601\t-5.00\tDEBIT"), std::string::npos);

    EXPECT_EQ(
        run("--write-account-list " + qifimport::testing::ShellQuote((dir / "list").string())), 0);
    EXPECT_EQ(ReadFile(dir / "list"), AccountListText());
    EXPECT_NE(run("--no-such-option"), 0);
}

TEST(StandinRegistration, RegistersAndUnregistersExactlyItsOwn) {
    TempDir dir;
    const auto data = dir / "data";
    const auto config = dir / "config";
    std::filesystem::create_directories(config);
    WriteFile(config / "mimeapps.list",
              "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\n"
              "text/plain=editor.desktop;\n");
    std::string error;
    const std::filesystem::path exe = "/opt/tally stone/tallystone-standin";
    ASSERT_TRUE(Register(exe, data, config, error)) << error;
    const std::string once = ReadFile(config / "mimeapps.list");
    ASSERT_TRUE(Register(exe, data, config, error)) << error;
    EXPECT_EQ(ReadFile(config / "mimeapps.list"), once);
    EXPECT_NE(once.find("application/x-tallystone-statement=tallystone-standin.desktop"),
              std::string::npos);
    EXPECT_NE(once.find("text/plain=editor.desktop"), std::string::npos);
    const std::string desktop = ReadFile(data / "applications" / "tallystone-standin.desktop");
    EXPECT_NE(desktop.find("Exec=\"/opt/tally stone/tallystone-standin\" %f\n"), std::string::npos);
    EXPECT_NE(desktop.find("MimeType=application/x-tallystone-statement;\n"), std::string::npos);
    EXPECT_NE(ReadFile(data / "mime" / "packages" / "tallystone-standin.xml")
                  .find("<glob pattern=\"*.tsw\"/>"),
              std::string::npos);
    // The same files as the package installs, bar the program's path.
    const std::filesystem::path installed = QIFIMPORT_SOURCE_DIR "/tools/tallystone-standin";
    EXPECT_EQ(ReadFile(data / "mime" / "packages" / "tallystone-standin.xml"),
              ReadFile(installed / "tallystone-standin.xml"));
    std::string system = ReadFile(installed / "tallystone-standin.desktop");
    system.replace(system.find("Exec=tallystone-standin"), 23,
                   "Exec=\"/opt/tally stone/tallystone-standin\"");
    EXPECT_EQ(desktop, system);
    // The compiled database knows the type by its glob.
    EXPECT_NE(ReadFile(data / "mime" / "globs2").find("application/x-tallystone-statement:*.tsw"),
              std::string::npos);

    ASSERT_TRUE(Unregister(data, config, error)) << error;
    ASSERT_TRUE(Unregister(data, config, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(data / "applications" / "tallystone-standin.desktop"));
    EXPECT_FALSE(std::filesystem::exists(data / "mime" / "packages" / "tallystone-standin.xml"));
    EXPECT_EQ(ReadFile(data / "mime" / "globs2").find("tallystone"), std::string::npos);
    const std::string after = ReadFile(config / "mimeapps.list");
    EXPECT_EQ(after.find("tallystone"), std::string::npos);
    EXPECT_NE(after.find("text/plain=editor.desktop"), std::string::npos);
}

TEST(StandinRegistration, UnregisterKeepsOtherDefaultsForTheType) {
    TempDir dir;
    std::filesystem::create_directories(dir / "config");
    WriteFile(dir / "config" / "mimeapps.list",
              "[Default Applications]\napplication/x-tallystone-statement=other.desktop;"
              "tallystone-standin.desktop;\n");
    std::string error;
    ASSERT_TRUE(Unregister(dir / "data", dir / "config", error)) << error;
    EXPECT_NE(ReadFile(dir / "config" / "mimeapps.list")
                  .find("application/x-tallystone-statement=other.desktop;"),
              std::string::npos);
}

}  // namespace
}  // namespace standin
