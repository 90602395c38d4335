// SPDX-License-Identifier: GPL-3.0-or-later
// Generated QIF files: random records, tags, sections, line ends, encodings,
// dates and amounts.
// A conversion either fails, or succeeds with a body that parses again and
// holds exactly the complete records, in order, with their dates and amounts;
// and every spelling of one ledger gives its transactions the same FITIDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "common/windows1252.h"
#include "conversion/qif_file.h"
#include "tests/support/temp_dir.h"
#include "xmldoc/cdoxml.h"

namespace qifimport {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Line {
    std::string text;  // UTF-8
};

// What one account of a generated file must give.
struct ExpectedAccount {
    std::string name;                                 // "" before any account record
    std::vector<std::string> dates, amounts, payees;  // of its transactions
    std::vector<std::string> allDates;                // of its records with a date
    std::string start, end;
    bool dated = false;  // some record of it has a date
};

struct Expected {
    bool fails = false;
    std::vector<ExpectedAccount> accounts{1};
    std::size_t current = 0;  // the account records belong to now
    std::size_t investments = 0;
    // Every date is written month first with both numbers 12 or less, in
    // order read that way: a file whose dates read both ways.
    bool ambiguous = false;

    ExpectedAccount& Account(const std::string& name) {
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            if (accounts[i].name == name) {
                current = i;
                return accounts[i];
            }
        }
        accounts.push_back({name, {}, {}, {}, {}, {}, {}, false});
        current = accounts.size() - 1;
        return accounts.back();
    }
    // The accounts that hold transactions.
    std::vector<const ExpectedAccount*> WithTransactions() const {
        std::vector<const ExpectedAccount*> out;
        for (const auto& a : accounts) {
            if (!a.dates.empty()) {
                out.push_back(&a);
            }
        }
        return out;
    }
};

class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Builds one file; its lines as UTF-8 text and what converting it must give.
    std::vector<std::string> File(Expected& expected, bool& windows1252) {
        windows1252 = Chance(0.3);
        expected.ambiguous = Chance(0.15);
        comma_ = Chance(0.25);
        std::vector<std::string> lines;
        if (Chance(0.7)) {
            lines.push_back(TransactionHeader());
        }
        const int records = Pick(0, 25);
        for (int r = 0; r < records; ++r) {
            if (Chance(0.08)) {
                SkippedBlock(lines, expected);
            }
            if (Chance(0.04)) {
                InvestmentBlock(lines, expected);
            }
            const bool last = r + 1 == records;
            std::vector<std::string> fields;
            std::optional<std::string> date, amount;
            std::string payee;
            if (Chance(0.93)) {
                std::string text;
                date = expected.ambiguous ? AmbiguousDate(text) : Date(text, expected.fails);
                fields.push_back("D" + text);
            }
            if (Chance(0.93)) {
                std::string text;
                amount = Amount(text, expected.fails, windows1252);
                fields.push_back(Chance(0.5) ? "T" + text : "U" + text);
            }
            if (Chance(0.8)) {
                payee = Text(windows1252, Pick(0, 45));
                fields.push_back("P" + payee);
            }
            if (Chance(0.5)) {
                fields.push_back("M" + Text(windows1252, Pick(0, 60)));
            }
            if (Chance(0.3)) {
                fields.push_back("N" + std::to_string(Pick(1, 999999)));
            }
            for (const char* other : {"LGroceries", "C*", "AStreet 1", "SSplit", "$1.00", ""}) {
                if (Chance(0.1)) {
                    fields.push_back(other);
                }
            }
            std::shuffle(fields.begin(), fields.end(), random_);
            lines.insert(lines.end(), fields.begin(), fields.end());
            // The end of the file ends the last record, "^" or not.
            if (!last || Chance(0.6)) {
                lines.push_back("^");
            }
            ExpectedAccount& account = expected.accounts[expected.current];
            if (date) {
                account.start = account.start.empty() ? *date : std::min(account.start, *date);
                account.end = std::max(account.end, *date);
                account.dated = true;
                account.allDates.push_back(*date);
            }
            if (date && amount && !amount->empty()) {
                account.dates.push_back(*date);
                account.amounts.push_back(*amount);
                account.payees.push_back(payee);
            }
        }
        return lines;
    }

    // A header of a section that holds transactions, known, localised or unknown.
    std::string TransactionHeader() {
        static const char* headers[] = {"!Type:Bank",   "!Type:CCard",       "!Type:Banco",
                                        "!type: cash ", "!Type:Credit Card", "!Type:Oth A"};
        return headers[Pick(0, 5)];
    }

    // An account list or a list section, whose records are skipped unread
    // (their "D" and "T" lines are no dates or amounts), then transactions
    // again: of the account the list named last.
    void SkippedBlock(std::vector<std::string>& lines, Expected& expected) {
        if (Chance(0.5)) {
            if (Chance(0.5)) {
                lines.push_back("!Option:AutoSwitch");
            }
            lines.push_back("!Account");
            for (int a = Pick(1, 3); a > 0; --a) {
                const std::string name = "Account " + std::to_string(a);
                lines.push_back("N" + name);
                lines.push_back(Chance(0.5) ? "TBank" : "TCCard");
                if (Chance(0.5)) {
                    lines.push_back("DMy account, opened 2/30/2008");
                }
                if (Chance(0.3)) {
                    lines.push_back("L5000.00");
                }
                lines.push_back("^");
                expected.Account(name);
            }
            if (Chance(0.5)) {
                lines.push_back("!Clear:AutoSwitch");
            }
        } else {
            static const char* lists[] = {"!Type:Cat",      "!Type:Memorized", "!Type:Class",
                                          "!Type:Security", "!Type:Prices",    "!Type:Tag"};
            lines.push_back(lists[Pick(0, 5)]);
            for (int e = Pick(1, 3); e > 0; --e) {
                lines.push_back("NFood");
                lines.push_back("DFood and drink");
                lines.push_back("T12.00CX");
                lines.push_back("^");
            }
        }
        lines.push_back(TransactionHeader());
    }

    // Investment records, which QIF writes with a positive total whether
    // shares are bought or sold: none of them may reach the statement.
    // Sometimes in an investment account of their own, whose records stay
    // investments whatever section follows.
    void InvestmentBlock(std::vector<std::string>& lines, Expected& expected) {
        const std::size_t before = expected.current;
        // The first account has no record that could name it again.
        const bool ownAccount = Chance(0.5) && !expected.accounts[before].name.empty();
        if (ownAccount) {
            lines.insert(lines.end(), {"!Account", "NBroker", "TInvst", "^"});
            expected.Account("Broker");
        }
        lines.push_back(Chance(0.5) ? "!Type:Invst" : "!Type:invst ");
        static const char* actions[] = {"BuyX", "SellX", "ShrsIn", "ReinvDiv", "Div"};
        for (int r = Pick(1, 4); r > 0; --r) {
            lines.push_back("D1/2/2003");
            lines.push_back(std::string("N") + actions[Pick(0, 4)]);
            lines.push_back("YACME");
            lines.push_back("I12.50");
            lines.push_back("Q10");
            lines.push_back("T125.00");
            lines.push_back("^");
            ++expected.investments;
        }
        if (ownAccount) {
            // Back to the account of the transactions before.
            const std::string name = expected.accounts[before].name;
            lines.insert(lines.end(), {"!Account", "N" + name, "TBank", "^"});
            expected.Account(name);
        }
        lines.push_back(TransactionHeader());
    }

    // Joins lines with a random mix of line ends, the last one maybe without.
    std::string Join(const std::vector<std::string>& lines, bool windows1252) {
        static const char* ends[] = {"\r\n", "\n", "\r"};
        const bool mixed = Chance(0.3);
        const char* fileEnd = ends[Pick(0, 2)];
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += windows1252 ? ToWindows1252(lines[i]) : lines[i];
            if (i + 1 < lines.size() || Chance(0.7)) {
                text += mixed ? ends[Pick(0, 2)] : fileEnd;
            }
        }
        if (!windows1252 && Chance(0.2)) {
            text.insert(0, "\xEF\xBB\xBF");
        }
        return text;
    }

  private:
    bool Chance(double p) { return std::uniform_real_distribution<>(0, 1)(random_) < p; }
    int Pick(int low, int high) { return std::uniform_int_distribution<>(low, high)(random_); }

    static std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

    // A date line's text and, for a real date, its yyyymmdd; marks an invalid one.
    std::optional<std::string> Date(std::string& text, bool& fails) {
        if (Chance(0.015)) {
            static const char* bad[] = {"31/04/2008", "29/02/2007", "13/13/2008", "1/1/8",
                                        "abc",        "2008315",    "12/31/2008", ""};
            text = bad[Pick(0, 7)];
            fails = true;
            return std::nullopt;
        }
        const int format = Pick(0, 6);
        const bool apostrophe = format == 4;
        const int year = format == 1  ? Pick(1970, 2069)
                         : apostrophe ? Pick(2000, 2099)
                                      : Pick(1900, 2099);
        const int month = Pick(1, 12);
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int day = Pick(1, days[month - 1] + (month == 2 && leap));
        const std::string d = std::to_string(day), m = std::to_string(month);
        const std::string y = std::to_string(year);
        switch (format) {
            case 0:
                text = d + "/" + m + "/" + y;
                break;
            case 1:
                text = Two(day) + "/" + Two(month) + "/" + y.substr(2);
                break;
            case 2:
                text = d + "." + m + "." + y;
                break;
            case 3:
                text = Two(day) + "-" + Two(month) + "-" + y;
                break;
            case 4:
                text = " " + d + "/" + m + "'" + std::to_string(year - 2000);
                break;
            case 5:
                text = y + "-" + Two(month) + "-" + Two(day);
                break;
            default:
                text = y + Two(month) + Two(day);
                break;
        }
        return y + Two(month) + Two(day);
    }

    // A date written month first whose numbers are 12 or less, later than
    // the one before; its yyyymmdd read month first.
    std::optional<std::string> AmbiguousDate(std::string& text) {
        if (ambiguousMonth_ == 0 || (ambiguousMonth_ < 12 && Chance(0.3))) {
            ambiguousMonth_ = std::min(12, ambiguousMonth_ + Pick(1, 2));
            ambiguousDay_ = 1;
        }
        ambiguousDay_ = std::min(12, ambiguousDay_ + Pick(0, 3));
        text = std::to_string(ambiguousMonth_) + "/" + std::to_string(ambiguousDay_) + "/2024";
        return "2024" + Two(ambiguousMonth_) + Two(ambiguousDay_);
    }

    // An amount line's text and its cleaned form; marks an invalid one.
    std::optional<std::string> Amount(std::string& text, bool& fails, bool windows1252) {
        if (Chance(0.015)) {
            static const char* bad[] = {"12.00CX", "1e5", "--5", "12.50-", "abc"};
            text = bad[Pick(0, 4)];
            fails = true;
            return std::nullopt;
        }
        if (Chance(0.03)) {
            text = Chance(0.5) ? "" : "  ";
            return std::string();
        }
        const std::string sign = Chance(0.6) ? "-" : "";
        const int whole = Pick(0, 99999);
        const std::string cents = Two(Pick(0, 99));
        const std::string plain = std::to_string(whole);
        // A file writes one decimal mark; whatever it is, the statement's
        // amounts have a point.
        const std::string mark = comma_ ? "," : ".";
        // Thousands separators exporters write: the other mark, no-break
        // space, thin space, narrow no-break space and apostrophes.
        const char* separators[] = {comma_ ? "." : ",", "\xC2\xA0",     "'",
                                    "\xE2\x80\x99",     "\xE2\x80\x89", "\xE2\x80\xAF"};
        std::string grouped = plain;
        if (plain.size() > 3) {
            grouped.insert(plain.size() - 3, separators[Pick(0, windows1252 ? 3 : 5)]);
        }
        switch (Pick(0, 4)) {
            case 0:
                text = sign + plain + mark + cents;
                break;
            case 1:
                text = sign + grouped + mark + cents;
                break;
            case 2:
                text = sign + "$" + plain + mark + cents;
                break;
            default:
                text = " " + sign + plain + " ";
                return sign + plain;
        }
        return sign + plain + "." + cents;
    }

    std::string Text(bool windows1252, int length) {
        static const char* common[] = {
            "a",        "Z",           " ",  "&",    "<", ">",        "'",
            "\"",       "0",           "\t", "\x01", "",  "\xC3\xA9", "\xE2\x82\xAC",
            "\xC3\xBC", "\xE2\x80\x9C"};
        static const char* unicodeOnly[] = {"\xC5\x81", "\xE4\xB8\xAD", "\xF0\x9F\x92\xB0"};
        std::string text;
        for (int i = 0; i < length; ++i) {
            if (!windows1252 && Chance(0.05)) {
                text += unicodeOnly[Pick(0, 2)];
            } else {
                // Control characters are rare in a bank's text; a file full
                // of them is no text file and is refused.
                int k = Pick(0, 15);
                if ((k == 10 || k == 11) && !Chance(0.02)) {
                    k = 0;
                }
                text += k == 11 ? std::string("\0", 1) : std::string(common[k]);
            }
        }
        return text;
    }

    static std::string ToWindows1252(const std::string& utf8Text) {
        std::string out;
        for (std::size_t pos = 0; pos < utf8Text.size();) {
            const auto d = utf8::DecodeAt(utf8Text, pos);
            out.push_back(static_cast<char>(cp1252::FromUnicode(d.codePoint)));
            pos += d.length;
        }
        return out;
    }

    std::mt19937 random_;
    int ambiguousMonth_ = 0;
    int ambiguousDay_ = 0;
    bool comma_ = false;
};

std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += utf8::DecodeAt(text, pos).length) {
        ++count;
    }
    return count;
}

bool IsPlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

TEST(Property, ConversionKeepsEveryCompleteRecordInOrder) {
    TempDir dir;
    // The Windows build's byte comparison converts the same files.
    const char* keep = std::getenv("QIFIMPORT_PROPERTY_FILES");
    int succeeded = 0;
    int severalAccounts = 0, investments = 0, readMonthFirst = 0, bothWaysAsked = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Generator generator(seed);
        Expected expected;
        bool windows1252 = false;
        const auto lines = generator.File(expected, windows1252);
        // A file without a header and without a dated record is no QIF file.
        const bool anyHeader = std::any_of(lines.begin(), lines.end(),
                                           [](const std::string& l) { return l[0] == '!'; });
        const bool anyDate = std::any_of(expected.accounts.begin(), expected.accounts.end(),
                                         [](const ExpectedAccount& a) { return a.dated; });
        const bool anyRecord = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return !l.empty() && l != "^";
        });
        expected.fails = expected.fails || (!anyHeader && !anyDate && anyRecord);
        WriteFile(dir / "in.qif", generator.Join(lines, windows1252));
        if (keep != nullptr) {
            std::filesystem::copy_file(
                dir / "in.qif",
                std::filesystem::path(keep) / ("property-" + std::to_string(seed) + ".qif"),
                std::filesystem::copy_options::overwrite_existing);
        }
        const bool credit = seed % 2 == 0;
        CAcctInfo account{"A", credit ? "CREDIT" : "CHECKING", "AUD", "1", "2", "3"};
        // A file of several accounts is not converted until one is chosen.
        const auto held = expected.WithTransactions();
        const ExpectedAccount* chosen = held.empty() ? &expected.accounts[0] : held[0];
        const bool fromFile = seed % 3 == 0;
        CQIFFile reader;
        reader.SetDateOrder(fromFile ? DateOrderSetting::FromFile : DateOrderSetting::DayFirst);
        ASSERT_TRUE(reader.OpenFile(dir / "in.qif"));
        const std::string before = ReadFile(dir / "out.tsw");
        bool ok = reader.ConvertQIFtoTSW(dir / "out.tsw", account);
        if (!expected.fails && held.size() > 1) {
            ASSERT_EQ(reader.Report().status, ConversionStatus::SeveralAccounts) << "seed " << seed;
            ASSERT_EQ(reader.Report().accounts.size(), held.size()) << "seed " << seed;
            EXPECT_EQ(ReadFile(dir / "out.tsw"), before) << "seed " << seed;
            const auto& pick = reader.Report().accounts[seed % held.size()];
            chosen = held[seed % held.size()];
            ASSERT_EQ(pick.name, chosen->name) << "seed " << seed;
            ASSERT_EQ(pick.transactions, chosen->dates.size()) << "seed " << seed;
            reader.SetQifAccount(pick.id);
            ++severalAccounts;
            ok = reader.ConvertQIFtoTSW(dir / "out.tsw", account);
        }
        if (!expected.fails && fromFile &&
            reader.Report().dateQuestion == DateQuestion::InOrderBothWays && !ok) {
            // Dates in order read either way, over periods alike: auto
            // leaves the order to the user, who here says day first.
            const auto& r = reader.Report();
            ASSERT_EQ(r.status, ConversionStatus::DateOrderQuestion) << "seed " << seed;
            EXPECT_EQ(ReadFile(dir / "out.tsw"), before) << "seed " << seed;
            const long day = DaysBetween(r.dayFirstPeriod.start, r.dayFirstPeriod.end);
            const long month = DaysBetween(r.monthFirstPeriod.start, r.monthFirstPeriod.end);
            EXPECT_GT(std::min(day, month) * 3, std::max(day, month)) << "seed " << seed;
            reader.SetDateOrder(DateOrderSetting::DayFirst);
            ++bothWaysAsked;
            ok = reader.ConvertQIFtoTSW(dir / "out.tsw", account);
        }
        ASSERT_EQ(ok, !expected.fails) << "seed " << seed << ": " << reader.Report().failureReason;
        if (!ok) {
            EXPECT_EQ(ReadFile(dir / "out.tsw"), before) << "seed " << seed;
            continue;
        }
        EXPECT_EQ(reader.Report().investmentRecords, expected.investments) << "seed " << seed;
        investments += expected.investments > 0 ? 1 : 0;
        readMonthFirst += reader.Report().dateOrder == DateOrder::MonthFirst ? 1 : 0;
        // Dates that read both ways are read month first only from the
        // file, and only when day first they would not come in order.
        std::vector<std::string> dates = chosen->dates;
        std::string start = chosen->start, end = chosen->end;
        if (expected.ambiguous) {
            const auto swap = [](const std::string& d) {
                return d.substr(0, 4) + d.substr(6, 2) + d.substr(4, 2);
            };
            std::vector<std::string> dayFirst;
            std::transform(dates.begin(), dates.end(), std::back_inserter(dayFirst), swap);
            const bool dayFirstInOrder = std::is_sorted(dayFirst.begin(), dayFirst.end()) ||
                                         std::is_sorted(dayFirst.rbegin(), dayFirst.rend());
            // In order both ways, auto reads them month first (as they
            // were written) where that period is at most a third of the other.
            const auto span = [](const std::vector<std::string>& d) {
                return d.empty() ? 0L
                                 : DaysBetween(*std::min_element(d.begin(), d.end()),
                                               *std::max_element(d.begin(), d.end()));
            };
            const bool monthFirstShorter = dayFirstInOrder && span(dates) * 3 <= span(dayFirst) &&
                                           span(dates) < span(dayFirst);
            if (!fromFile || (dayFirstInOrder && !monthFirstShorter)) {
                dates = dayFirst;
                std::vector<std::string> all;
                std::transform(chosen->allDates.begin(), chosen->allDates.end(),
                               std::back_inserter(all), swap);
                start = all.empty() ? "" : *std::min_element(all.begin(), all.end());
                end = all.empty() ? "" : *std::max_element(all.begin(), all.end());
            }
        }
        ++succeeded;
        const std::string file = ReadFile(dir / "out.tsw");
        ASSERT_EQ(file.find("&#"), std::string::npos) << "seed " << seed;
        CDoXML body;
        body.Initialize(CDoXML::pavBestAvailable);
        ASSERT_TRUE(body.OpenFromString("<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
                                        file.substr(150)))
            << "seed " << seed;
        const std::string list = std::string(credit ? "/OFX/CREDITCARDMSGSRSV1/CCSTMTTRNRS/CCSTMTRS"
                                                    : "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS") +
                                 "/BANKTRANLIST";
        ASSERT_EQ(body.NodeCount(list + "/STMTTRN"), static_cast<std::int32_t>(dates.size()))
            << "seed " << seed;
        // Without a date the period is the day the statement was made.
        const auto made = body.ReadNode("/OFX/SIGNONMSGSRSV1/SONRS/DTSERVER");
        EXPECT_EQ(body.ReadNode(list + "/DTSTART"), start.empty() ? made : start)
            << "seed " << seed;
        EXPECT_EQ(body.ReadNode(list + "/DTEND"), end.empty() ? made : end) << "seed " << seed;
        std::set<std::string> fitids;
        for (std::size_t i = 0; i < dates.size(); ++i) {
            const std::string item = list + "/STMTTRN[" + std::to_string(i) + "]";
            const std::string fitid = body.ReadNode(item + "/FITID").value_or("");
            EXPECT_EQ(fitid.size(), 32U) << "seed " << seed;
            EXPECT_TRUE(fitids.insert(fitid).second) << "seed " << seed << ": " << fitid;
            EXPECT_EQ(body.ReadNode(item + "/DTPOSTED"), dates[i]) << "seed " << seed;
            EXPECT_EQ(body.ReadNode(item + "/TRNAMT"), chosen->amounts[i]) << "seed " << seed;
            const std::string name = body.ReadNode(item + "/NAME").value_or("(none)");
            EXPECT_LE(Characters(name), 32U) << "seed " << seed;
            const std::string& payee = chosen->payees[i];
            // A payee of blanks gives way to the memo or the fallback.
            if (payee.find_first_not_of(" \t") != std::string::npos && IsPlainAscii(payee)) {
                EXPECT_EQ(name, payee.substr(0, 32)) << "seed " << seed;
            }
        }
    }
    // The generator makes most files convertible, and every kind of file
    // often enough.
    EXPECT_GT(succeeded, 200);
    EXPECT_GT(severalAccounts, 10);
    EXPECT_GT(investments, 10);
    EXPECT_GT(readMonthFirst, 5);
    EXPECT_LT(bothWaysAsked, readMonthFirst);  // a rare corner, not what most files give
}

// One transaction of a ledger, before it is spelt.
struct LedgerEntry {
    int day = 1, month = 1, year = 2024;
    std::int64_t cents = 0;
    std::vector<std::string> payee, memo;  // words of lower-case letters
    std::string num;
};

// Writes one ledger in many spellings: the amount's form and decimal mark,
// the case of each letter, the blanks between and around words, composed
// or decomposed accents, line ends and the file's encoding.
class Speller {
  public:
    explicit Speller(unsigned seed) : random_(seed) {}

    std::vector<LedgerEntry> Ledger() {
        std::vector<LedgerEntry> ledger;
        for (int i = Pick(1, 12); i > 0; --i) {
            if (!ledger.empty() && Chance(0.15)) {
                ledger.push_back(
                    ledger[static_cast<std::size_t>(Pick(0, static_cast<int>(ledger.size()) - 1))]);
                continue;
            }
            LedgerEntry e;
            e.day = Pick(1, 28);
            e.month = Pick(1, 12);
            e.cents = (Chance(0.6) ? -1 : 1) * (Chance(0.3) ? 100 * Pick(0, 99) : Pick(0, 9999999));
            e.payee = Words(Pick(1, 4));
            e.memo = Chance(0.5) ? Words(Pick(1, 3)) : std::vector<std::string>{};
            e.num = Chance(0.3) ? std::to_string(Pick(1, 99999)) : "";
            ledger.push_back(e);
        }
        return ledger;
    }

    // The ledger as the bytes of one QIF file.
    std::string File(const std::vector<LedgerEntry>& ledger) {
        encoding_ = Pick(0, 3);  // UTF-8, Windows-1252, UTF-16 LE, UTF-16 BE
        const bool comma = Chance(0.5);
        const std::string end = Chance(0.5) ? "\r\n" : "\n";
        std::string text = encoding_ == 0 && Chance(0.3) ? "\xEF\xBB\xBF" : "";
        text += Encoded("!Type:Bank") + Encoded(end);
        for (const auto& e : ledger) {
            std::vector<std::string> lines = {"D" + Date(e), "T" + Amount(e.cents, comma),
                                              "P" + Spelt(e.payee)};
            if (!e.memo.empty()) {
                lines.push_back("M" + Spelt(e.memo));
            }
            if (!e.num.empty()) {
                lines.push_back("N" + Blanks(0, 2) + e.num + Blanks(0, 2));
            }
            lines.push_back("^");
            for (const auto& line : lines) {
                text += Encoded(line) + Encoded(end);
            }
        }
        if (encoding_ >= 2) {
            text.insert(0, encoding_ == 2 ? "\xFF\xFE" : "\xFE\xFF");
        }
        return text;
    }

  private:
    bool Chance(double p) { return std::uniform_real_distribution<>(0, 1)(random_) < p; }
    int Pick(int low, int high) { return std::uniform_int_distribution<>(low, high)(random_); }

    // Letters in both cases of Windows-1252 (UTF-8): lower, upper.
    static constexpr std::pair<const char*, const char*> kLetters[] = {
        {"a", "A"},
        {"k", "K"},
        {"m", "M"},
        {"z", "Z"},
        {"\xC3\xA9", "\xC3\x89"},  // é É
        {"\xC3\xBC", "\xC3\x9C"},  // ü Ü
        {"\xC5\xA1", "\xC5\xA0"},  // š Š
        {"\xC3\xBF", "\xC5\xB8"},  // ÿ Ÿ
        {"\xC3\x9F", "SS"},        // ß, whose capitals are SS
    };

    std::vector<std::string> Words(int count) {
        std::vector<std::string> words;
        for (int w = 0; w < count; ++w) {
            std::string word;
            for (int i = Pick(1, 6); i > 0; --i) {
                word += kLetters[static_cast<std::size_t>(
                                     Pick(0, static_cast<int>(std::size(kLetters)) - 1))]
                            .first;
            }
            words.push_back(word);
        }
        return words;
    }

    std::string Blanks(int low, int high) {
        static const char* blanks[] = {" ", "\t", "\xC2\xA0"};
        std::string out;
        for (int i = Pick(low, high); i > 0; --i) {
            out += blanks[Pick(0, 2)];
        }
        return out;
    }

    // The words with each letter in either case and any blanks; retried
    // while a Windows-1252 spelling would happen to be UTF-8 as well, which
    // a reader rightly takes as UTF-8.
    std::string Spelt(const std::vector<std::string>& words) {
        for (;;) {
            std::string out = Chance(0.3) ? Blanks(1, 2) : "";
            for (std::size_t w = 0; w < words.size(); ++w) {
                out += w == 0 ? "" : Blanks(1, 3);
                for (std::size_t pos = 0; pos < words[w].size();) {
                    const auto length = utf8::DecodeAt(words[w], pos).length;
                    const std::string letter = words[w].substr(pos, length);
                    pos += length;
                    for (const auto& [lower, upper] : kLetters) {
                        if (letter == lower) {
                            out += Chance(0.5) ? upper : letter;
                        }
                    }
                    // A decomposed é: e and the combining acute.
                    if (encoding_ != 1 && out.size() >= 2 &&
                        out.substr(out.size() - 2) == "\xC3\xA9" && Chance(0.5)) {
                        out.replace(out.size() - 2, 2, "e\xCC\x81");
                    }
                }
            }
            out += Chance(0.3) ? Blanks(1, 2) : "";
            const std::string bytes = Encoded(out);
            if (encoding_ != 1 || !utf8::IsValid(bytes) || IsPlainAscii(out)) {
                return out;
            }
        }
    }

    std::string Date(const LedgerEntry& e) {
        const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
        return Chance(0.5) ? std::to_string(e.day) + "/" + std::to_string(e.month) + "/" +
                                 std::to_string(e.year)
                           : two(e.day) + "/" + two(e.month) + "/" + std::to_string(e.year);
    }

    // The amount in one of its forms, with the file's decimal mark shown
    // wherever a separator stands: -5, -5.00, +5.00, 1,234.56, 1.234,56.
    std::string Amount(std::int64_t cents, bool comma) {
        const std::string sign = cents < 0 ? "-" : (Chance(0.3) ? "+" : "");
        const std::int64_t magnitude = cents < 0 ? -cents : cents;
        std::string whole = std::to_string(magnitude / 100);
        const std::string fraction =
            (magnitude % 100 < 10 ? "0" : "") + std::to_string(magnitude % 100);
        if (magnitude % 100 == 0 && Chance(0.4)) {
            return sign + whole;
        }
        if (whole.size() > 3 && Chance(0.5)) {
            whole.insert(whole.size() - 3, comma ? "." : ",");
        }
        return (Chance(0.2) ? " " : "") + sign + whole + (comma ? "," : ".") + fraction;
    }

    // UTF-8 text in the file's encoding.
    std::string Encoded(const std::string& text) const {
        if (encoding_ == 0) {
            return text;
        }
        std::string out;
        for (std::size_t pos = 0; pos < text.size();) {
            const auto d = utf8::DecodeAt(text, pos);
            pos += d.length;
            if (encoding_ == 1) {
                out.push_back(static_cast<char>(cp1252::FromUnicode(d.codePoint)));
                continue;
            }
            const auto high = static_cast<char>(d.codePoint >> 8U);
            const auto low = static_cast<char>(d.codePoint & 0xFFU);
            out += encoding_ == 2 ? std::string{low, high} : std::string{high, low};
        }
        return out;
    }

    std::mt19937 random_;
    int encoding_ = 0;
};

// The FITIDs of a statement file, in order.
std::vector<std::string> FitidsOf(const std::string& file) {
    std::vector<std::string> ids;
    for (std::size_t pos = file.find("<FITID>"); pos != std::string::npos;
         pos = file.find("<FITID>", pos)) {
        pos += 7;
        ids.push_back(file.substr(pos, file.find('<', pos) - pos));
    }
    return ids;
}

TEST(Property, EverySpellingOfALedgerGetsTheSameFitids) {
    TempDir dir;
    const CAcctInfo account{"A", "CHECKING", "AUD", "1", "2", "3"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Speller speller(seed);
        const auto ledger = speller.Ledger();
        std::vector<std::string> first;
        for (int spelling = 0; spelling < 6; ++spelling) {
            const std::string bytes = speller.File(ledger);
            WriteFile(dir / "in.qif", bytes);
            CQIFFile reader;
            reader.SetDateOrder(DateOrderSetting::DayFirst);
            ASSERT_TRUE(reader.OpenFile(dir / "in.qif"));
            std::filesystem::remove(dir / "out.tsw");
            ASSERT_TRUE(reader.ConvertQIFtoTSW(dir / "out.tsw", account))
                << "seed " << seed << ": " << reader.Report().failureReason;
            const auto ids = FitidsOf(ReadFile(dir / "out.tsw"));
            ASSERT_EQ(ids.size(), ledger.size()) << "seed " << seed;
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size())
                << "seed " << seed;
            if (spelling == 0) {
                first = ids;
            } else {
                EXPECT_EQ(ids, first) << "seed " << seed << ", spelling " << spelling;
            }
        }
    }
}

}  // namespace
}  // namespace qifimport
