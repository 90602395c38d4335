// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "csv/csv_reader.h"

namespace qifimport {
namespace {

// One transaction of a random ledger.
struct Entry {
    // Days stop at 28, so every random month and year gives a valid date.
    int year, month, day;
    std::int64_t cents;  // never 0: a row of amount 0 is a notice
    std::string payee, memo;
};

// A random layout: how a bank might write the same ledger.
struct Layout {
    char delimiter;
    char decimal;
    char group;  // 0 for none
    CsvAmountKind kind;
    CsvDateOrder order;
    char dateSeparator;
    bool header;
    // The number of title lines written before the header, which the profile must skip.
    std::size_t preamble;
    const char* lineEnd;
    CsvEncoding encoding;
    // Quote every cell, not only those that need it.
    bool quoteAll;
};

// The payees hold a semicolon, a comma, double quotes and a non-ASCII letter, so quoting, escaping
// and encoding are all exercised.
const char* const kPayees[] = {"Corner Caf\xC3\xA9", "Salary; March", "Rent \"April\"",
                               "Shop, Main St",      "ATM",           "Electricity Co"};

// Each ledger has 1 to 30 entries, with years 2000 to 2029 (always four digits) and amounts of
// 0.01 to 5000.00 with a random sign. About one memo in three is empty.
std::vector<Entry> RandomLedger(std::mt19937& random) {
    std::vector<Entry> ledger(1 + random() % 30);
    for (Entry& e : ledger) {
        e.year = 2000 + static_cast<int>(random() % 30);
        e.month = 1 + static_cast<int>(random() % 12);
        e.day = 1 + static_cast<int>(random() % 28);
        e.cents = static_cast<std::int64_t>(random() % 500000) + 1;
        e.cents = random() % 2 == 0 ? -e.cents : e.cents;
        e.payee = kPayees[random() % std::size(kPayees)];
        e.memo = random() % 3 == 0 ? std::string() : "memo " + std::to_string(random() % 100);
    }
    return ledger;
}

// The thousands mark is none, the decimal mark's opposite, or an apostrophe, so it never equals
// the decimal mark. The casts need the amount kind and date order enums to have the values 0 to 2.
Layout RandomLayout(std::mt19937& random) {
    Layout l{};
    l.delimiter = ";,\t|"[random() % 4];
    l.decimal = random() % 2 == 0 ? '.' : ',';
    const char groups[] = {'\0', l.decimal == '.' ? ',' : '.', '\''};
    l.group = groups[random() % 3];
    l.kind = static_cast<CsvAmountKind>(random() % 3);
    l.order = static_cast<CsvDateOrder>(random() % 3);
    l.dateSeparator = "./-"[random() % 3];
    // A header three times in four, and zero to three preamble lines.
    l.header = random() % 4 != 0;
    l.preamble = random() % 4;
    l.lineEnd = random() % 2 == 0 ? "\r\n" : "\n";
    const CsvEncoding encodings[] = {CsvEncoding::Utf8, CsvEncoding::Utf8Bom,
                                     CsvEncoding::Windows1252, CsvEncoding::Utf16Le};
    l.encoding = encodings[random() % 4];
    l.quoteAll = random() % 2 == 0;
    return l;
}

// Zero-pads to two digits: 7 becomes "07", 12 stays "12".
std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Day and month always have two digits and the year four; Ymd leaves the switch and uses the
// shared return.
std::string DateText(const Entry& e, const Layout& l) {
    const std::string y = std::to_string(e.year), m = Two(e.month), d = Two(e.day);
    const char s = l.dateSeparator;
    switch (l.order) {
        case CsvDateOrder::Dmy:
            return d + s + m + s + y;
        case CsvDateOrder::Mdy:
            return m + s + d + s + y;
        case CsvDateOrder::Ymd:
            break;
    }
    return y + s + m + s + d;
}

// The unsigned amount with its decimal mark and, maybe, grouped thousands.
std::string AmountText(std::int64_t cents, const Layout& l) {
    const std::string whole = std::to_string((cents < 0 ? -cents : cents) / 100);
    std::string grouped;
    // Works on the absolute value, and Row adds the sign. A mark goes before each digit that has a
    // multiple of three digits after it. For example, -500000 cents gives whole "5000", a mark
    // before index 1, and with an apostrophe and ',' the result "5'000,00".
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (l.group != '\0' && i > 0 && (whole.size() - i) % 3 == 0) {
            grouped += l.group;
        }
        grouped += whole[i];
    }
    return grouped + l.decimal + Two(static_cast<int>((cents < 0 ? -cents : cents) % 100));
}

// Quotes the cell when told to, or when the text holds the delimiter or a double quote, and
// doubles inner quotes. Rent "April" becomes "Rent ""April""".
std::string Cell(const std::string& text, const Layout& l) {
    const bool quote =
        l.quoteAll || text.find_first_of(std::string(1, l.delimiter) + "\"") != std::string::npos;
    if (!quote) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

// The cells of one row: date, payee, memo, then the money.
std::vector<std::string> Row(const Entry& e, const Layout& l) {
    // Columns 0 to 2 hold date, payee and memo, matching ProfileOf; the money starts at column 3.
    std::vector<std::string> cells = {DateText(e, l), e.payee, e.memo};
    const std::string amount = AmountText(e.cents, l);
    // Signed writes one column, with '-' for money out. OutIn puts out in column 3 and in in
    // column 4, leaving the other empty. WithDirection puts the amount in 3 and "D" or "K" in 4.
    switch (l.kind) {
        case CsvAmountKind::Signed:
            cells.push_back((e.cents < 0 ? "-" : "") + amount);
            break;
        case CsvAmountKind::OutIn:
            cells.push_back(e.cents < 0 ? amount : "");
            cells.push_back(e.cents < 0 ? "" : amount);
            break;
        case CsvAmountKind::WithDirection:
            cells.push_back(amount);
            cells.push_back(e.cents < 0 ? "D" : "K");
            break;
    }
    return cells;
}

// The text in the layout's encoding (the texts use no letter beyond
// Latin-1).
std::string Encoded(const std::string& utf8, CsvEncoding encoding) {
    // UTF-8 passes through as is; with a BOM only the three mark bytes are put in front.
    if (encoding == CsvEncoding::Utf8) {
        return utf8;
    }
    if (encoding == CsvEncoding::Utf8Bom) {
        return "\xEF\xBB\xBF" + utf8;
    }
    // Any byte other than a C3 lead is copied unchanged, so the texts must keep to ASCII and
    // characters whose UTF-8 begins with C3.
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned c = static_cast<unsigned char>(utf8[i]);
        // A C3 lead byte and the byte after it become one byte: C0 OR the low six bits of the
        // second byte, so C3 89 gives C9.
        if (c == 0xC3) {
            c = 0xC0U | (static_cast<unsigned char>(utf8[++i]) & 0x3FU);
        }
        out += static_cast<char>(c);
        // UTF-16LE adds a zero high byte after each single-byte character.
        if (encoding == CsvEncoding::Utf16Le) {
            out += '\0';
        }
    }
    return out;
}

// Writes the preamble lines, then the header if there is one, then one line per entry, all with
// the layout's line end; the whole text is encoded at the end.
std::string FileOf(const std::vector<Entry>& ledger, const Layout& l) {
    std::string text;
    for (std::size_t i = 0; i < l.preamble; ++i) {
        text += "Statement of account " + std::to_string(i) + l.lineEnd;
    }
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            text += (i > 0 ? std::string(1, l.delimiter) : std::string()) + Cell(cells[i], l);
        }
        text += l.lineEnd;
    };
    if (l.header) {
        // The header names follow the amount kind: "Amount" for signed, "Out" and "In", or
        // "Amount" and "Direction".
        std::vector<std::string> names = {"Date", "Payee", "Memo", "Amount"};
        if (l.kind != CsvAmountKind::Signed) {
            names.back() = l.kind == CsvAmountKind::OutIn ? "Out" : "Amount";
            names.emplace_back(l.kind == CsvAmountKind::OutIn ? "In" : "Direction");
        }
        line(names);
    }
    for (const Entry& e : ledger) {
        line(Row(e, l));
    }
    return Encoded(text, l.encoding);
}

// Mirrors Row: date 0, payee 1, memo 2, money from 3. The out/in and direction columns are set
// whatever the kind, so one profile shape serves all three; "D" and "K" match Row.
CsvProfile ProfileOf(const Layout& l) {
    CsvProfile p;
    p.name = "generated";
    p.encoding = l.encoding;
    p.delimiter = l.delimiter;
    p.skipTop = l.preamble;
    p.hasHeader = l.header;
    p.dateColumn = 0;
    p.dateOrder = l.order;
    p.payeeColumn = 1;
    p.memoColumns = {2};
    p.amountKind = l.kind;
    p.amountColumn = 3;
    p.outColumn = 3;
    p.inColumn = 4;
    p.directionColumn = 4;
    p.outValues = {"D"};
    p.inValues = {"K"};
    p.decimalMark = l.decimal;
    return p;
}

// Random ledgers written in random layouts read back, through the profile
// of their layout, as the ledger: every date, amount, payee and memo, in
// order; and two layouts of one ledger give the same FITIDs.
TEST(CsvProperty, EveryLayoutReadsBackAsItsLedger) {
    // Fixed seeds keep the test repeatable, and every failure names its seed.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const std::vector<Entry> ledger = RandomLedger(random);
        std::vector<std::string> firstIds;
        // Two layouts per ledger, both drawn from the same generator after the ledger.
        for (int layouts = 0; layouts < 2; ++layouts) {
            const Layout layout = RandomLayout(random);
            // No date-order answer is passed; the profile already carries the layout's order.
            const CsvRead read = ReadCsv(FileOf(ledger, layout), ProfileOf(layout), {}, 2026);
            ASSERT_EQ(read.status, CsvRead::Status::Read)
                << "seed " << seed << ": " << CsvFaultWords(read);
            const auto& txs = read.statement.transactions;
            ASSERT_EQ(txs.size(), ledger.size()) << "seed " << seed;
            std::vector<std::string> ids;
            for (std::size_t i = 0; i < txs.size(); ++i) {
                const Entry& e = ledger[i];
                // sDate gives YYYYMMDD and MinorUnits gives the signed amount in cents as text, so
                // both compare directly with the entry.
                EXPECT_EQ(txs[i].tx.sDate(), std::to_string(e.year) + Two(e.month) + Two(e.day))
                    << "seed " << seed;
                EXPECT_EQ(txs[i].amount.MinorUnits(), std::to_string(e.cents)) << "seed " << seed;
                EXPECT_EQ(txs[i].tx.sPayee(), e.payee) << "seed " << seed;
                EXPECT_EQ(txs[i].tx.sMemo(), e.memo) << "seed " << seed;
                ids.push_back(txs[i].fitid);
            }
            // The second layout's FITIDs must equal the first's. Ids therefore may not depend on
            // the delimiter, encoding, marks, quoting, header, preamble or amount columns.
            if (layouts == 0) {
                firstIds = ids;
            } else {
                EXPECT_EQ(ids, firstIds) << "seed " << seed;
            }
        }
    }
}

}  // namespace
}  // namespace qifimport
