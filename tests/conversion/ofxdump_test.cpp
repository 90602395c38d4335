// SPDX-License-Identifier: GPL-3.0-or-later
// Statements read by a real OFX client: libofx's ofxdump must report no error
// and exactly the transactions of the QIF file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion/qif_file.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

std::string RunOfxdump(const std::filesystem::path& file) {
    const std::string command = "ofxdump '" + file.string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    pclose(pipe);
    return output;
}

std::vector<std::string> Values(const std::string& output, const std::string& label) {
    std::vector<std::string> values;
    for (std::size_t pos = output.find(label); pos != std::string::npos;
         pos = output.find(label, pos + 1)) {
        const auto start = pos + label.size();
        values.push_back(output.substr(start, output.find('\n', start) - start));
    }
    return values;
}

struct Expected {
    const char* sample;  // a file of samples/, or a name for `text`
    std::string text;    // the QIF file itself, when not a sample
    const char* acctType;
    std::vector<std::string> amounts;
    std::vector<std::string> types;
    std::vector<std::string> days;  // "Mar  1 ... 2024" as ofxdump prints dates
};

TEST(Ofxdump, ReadsTheStatementsOfTheSamples) {
    const Expected cases[] = {
        {"bank-cheque.qif",
         "",
         "CHECKING",
         {"-1250.00", "3412.56", "-86.40", "-19.99", "-1000.00", "-142.15", "12.75", "-54.30"},
         {"DEBIT", "CREDIT", "DEBIT", "DEBIT", "DEBIT", "DEBIT", "CREDIT", "DEBIT"},
         {"Mar  1", "Mar  2", "Mar  4", "Mar  7", "Mar 11", "Mar 15", "Mar 21", "Mar 28"}},
        {"credit-card.qif",
         "",
         "CREDIT",
         {"-45.90", "-129.00", "-8.50", "60.00", "-23.10"},
         {"CREDIT", "CREDIT", "CREDIT", "DEBIT", "CREDIT"},
         {"Mar  3", "Mar  5", "Mar  9", "Mar 17", "Mar 25"}},
        // Windows-1252 text with the five bytes the code page leaves
        // undefined, and a no-break space: libofx stops at such a byte, so
        // none may reach the body.
        {"undefined-bytes.qif",
         "!Type:Bank\r\nD1/3/2024\r\nT-1.00\r\nPCaf\xE9 \x81\x8D\r\n^\r\n"
         "D2/3/2024\r\nT-2.00\r\nP\x8F\x90\x9D Shop\r\nMa\xA0"
         "b\r\n^\r\n"
         "D3/3/2024\r\nT3.00\r\nPLast\r\n^\r\n",
         "CHECKING",
         {"-1.00", "-2.00", "3.00"},
         {"DEBIT", "DEBIT", "CREDIT"},
         {"Mar  1", "Mar  2", "Mar  3"}},
        // What real exporters write: an account list, a localised header,
        // grouped amounts, decomposed accents, a last record without "^".
        {"real-export.qif",
         "!Account\nNCheque\nTBank\nDMy account\n^\nNVisa\nTCCard\n^\n!Type:Banco\n"
         "D1/3/2024\nT-1\xE2\x80\xAF"
         "234.50\nPCafe\xCC\x81 \xC5\x81\xC3\xB3"
         "dz\n^\n"
         "D2/3/2024\nT2'000\nPPay   \nM   \n",
         "CHECKING",
         {"-1234.50", "2000.00"},
         {"DEBIT", "CREDIT"},
         {"Mar  1", "Mar  2"}},
        {"utf-16.qif",
         std::string("\xFF\xFE!\0T\0y\0p\0e\0:\0B\0a\0n\0k\0\n\0D\0"
                     "1\0/\0"
                     "3\0/\0"
                     "2\0"
                     "0\0"
                     "2\0"
                     "4\0\n\0T\0"
                     "5\0\n\0P\0\xE9\0\n\0^\0\n\0",
                     56),
         "CHECKING",
         {"5.00"},
         {"CREDIT"},
         {"Mar  1"}},
        // No transactions: the period is the day of the statement, never an
        // empty date ("Unable to convert time").
        {"categories-only.qif", "!Type:Cat\r\nNFood\r\n^\r\n", "CHECKING", {}, {}, {}},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        CAcctInfo account{"Demo", c.acctType, "AUD", "12345678", "062000", "B1"};
        CQIFFile reader;
        std::filesystem::path qif =
            std::filesystem::path(QIFIMPORT_SOURCE_DIR) / "samples" / c.sample;
        if (!c.text.empty()) {
            qif = dir / c.sample;
            testing::WriteFile(qif, c.text);
        }
        ASSERT_TRUE(reader.OpenFile(qif));
        ASSERT_TRUE(reader.ConvertQIFtoTSW(dir / "out.tsw", account));

        const std::string output = RunOfxdump(dir / "out.tsw");
        ASSERT_NE(output.find("ofx_proc_statement"), std::string::npos) << output;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
        EXPECT_EQ(output.find("Unable to convert time"), std::string::npos) << output;
        std::vector<std::string> amounts;
        for (const auto& a : Values(output, "Total money amount: ")) {
            amounts.push_back(a);
        }
        EXPECT_EQ(amounts, c.amounts) << c.sample;
        std::vector<std::string> types;
        for (const auto& t : Values(output, "Transaction type: ")) {
            types.push_back(t.substr(0, t.find(':')));
        }
        EXPECT_EQ(types, c.types) << c.sample;
        const auto posted = Values(output, "Date posted: ");
        ASSERT_EQ(posted.size(), c.days.size());
        for (std::size_t i = 0; i < posted.size(); ++i) {
            EXPECT_NE(posted[i].find(c.days[i]), std::string::npos) << posted[i];
            EXPECT_NE(posted[i].find("2024"), std::string::npos) << posted[i];
        }
        EXPECT_FALSE(Values(output, "Start date of this statement: ").empty()) << output;
        const auto accounts = Values(output, "Account ID:");
        ASSERT_FALSE(accounts.empty()) << c.sample;
        EXPECT_NE(accounts[0].find("12345678"), std::string::npos);
    }
}

}  // namespace
}  // namespace qifimport
