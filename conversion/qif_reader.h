// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/text_lines.h"
#include "conversion/qif_fields.h"
#include "statement/records.h"

namespace qifimport {

/// The end of the file: every record has been read.
struct QifEnd {};

/// Why a QIF file cannot be converted, tied to the line that showed it.
struct QifError {
    std::size_t line = 0;
    std::string reason;
    /// The line as it may be shown (cut short, control characters escaped).
    std::string excerpt;
    /// The line is a date that is no date in the order it was read in but
    /// is one in the other order.
    bool dateReadsTheOtherWay = false;
};

/// What reading the next record gave: a transaction, the end, or an error.
using QifRead = std::variant<CQIFTx, QifEnd, QifError>;

/// A date line of the file, as written (without its "D").
struct QifDateLine {
    std::size_t line = 0;
    std::string text;
};

/// An amount line of the file: as it may be shown (its tag included), and
/// its amount read with either decimal mark.
struct QifAmountLine {
    std::size_t line = 0;
    std::string text;
    std::string withPoint;
    std::string withComma;
};

/// What the file's amounts show about its decimal mark (DecimalMarkOf).
struct DecimalMarkEvidence {
    /// Amounts that show a decimal point, and those that show a comma.
    std::size_t point = 0;
    std::size_t comma = 0;
    /// The first of each.
    QifAmountLine firstPoint;
    QifAmountLine firstComma;
    /// The first two amounts that read both ways ("1,250").
    std::vector<QifAmountLine> undecided;
};

/// Where a file that may be cut short ends: its last line, which has no
/// line end, inside a record without its "^".
struct QifCutShort {
    std::size_t line = 0;  ///< 0 when the file ends at a line end or a "^"
    std::string excerpt;
};

/// The longest field a QIF line may hold, in bytes: far more than any bank
/// writes, and a bound on what one line can make of a statement.
inline constexpr std::size_t kLongestQifField = 64 * 1024;

/// Whether a run of dates comes in order: rising, falling, or all alike.
struct DateTrend {
    std::string last;
    bool rising = true;
    bool falling = true;
    /// The earliest and the latest date (yyyymmdd), "" before any.
    std::string earliest;
    std::string latest;
    void Add(const std::string& date);
    bool inOrder() const { return rising || falling; }
};

/// An account a QIF file names in an "!Account" record: transactions that
/// follow belong to it until the next one. Transactions before any account
/// record belong to an account without a name.
struct QifAccount {
    std::string name;
    /// The account's QIF type ("Bank", "CCard", "Invst", ...), as written.
    std::string type;
    /// The type of the "!Type:" header its first transaction came under.
    std::string sectionType;
    /// The earliest and latest date of its records (yyyymmdd), "" before
    /// any; the date of a record dropped for lack of an amount counts too.
    std::string earliest;
    std::string latest;
    /// How its transactions' dates run, read day first and read month first
    /// (kept while every date reads both ways).
    DateTrend dayFirst;
    DateTrend monthFirst;
    /// A date of it reads differently day first and month first (5/3/2024,
    /// not 5/5/2024).
    bool readingsDiffer = false;
};

/// What the file held besides transactions, for words about a file that
/// holds none.
struct QifContents {
    std::size_t accountRecords = 0;  ///< records describing an account
    std::size_t listRecords = 0;     ///< categories, classes, payees, ...
    std::string firstListType;       ///< the type of the first list, as written
    bool severalListTypes = false;
    std::size_t headers = 0;  ///< "!" lines
};

/// Reads a QIF file record by record. A record ends at a "^" line, at a
/// header line ("!...") or at the end of the file; its lines are taken when
/// it ends, so a record that turns out to describe an account or a list
/// entry is skipped unread. Blank lines and a DOS end-of-file mark (0x1A)
/// are no records.
///
/// Sections: "!Type:" with a list type (Cat, Class, Memorized, Security,
/// Prices, Payee, Template, Budget, Tag) holds no transactions, and its
/// records are skipped up to the next header; "!Type:Invst" (and "Port")
/// holds investment records, which a bank or card statement cannot hold:
/// they are skipped and counted, as are records in a section of an account
/// whose type is an investment account's; any other "!Type:" holds
/// transactions. After "!Account", a record with a date (read either way)
/// is a transaction, unless its "T" line is an account's type ("Bank",
/// "CCard": no amount and no digit in it, or an investment type); any other
/// describes an account, which its "N" line names. A line whose field is
/// longer than kLongestQifField is an error. "!Option:" and "!Clear:" lines end a list
/// section and keep an account section; "!Option:MDY" and "!Option:DMY" set
/// the date order from there on.
class QifRecordReader {
  public:
    /// `mark` decides the amounts that read both ways ("1,250").
    QifRecordReader(std::string_view bytes, DateOrder order, DecimalMark mark = DecimalMark::Point);

    /// The next transaction (a record with a date and an amount), the end
    /// of the file, or the error of the first line that is not valid QIF.
    QifRead Next();

    /// The account (an index into accounts()) of the transaction Next gave last.
    std::size_t account() const { return account_; }
    /// The first line of the record Next gave last.
    std::size_t transactionLine() const { return transactionLine_; }
    /// The accounts seen so far; the first is the one without a name.
    const std::vector<QifAccount>& accounts() const { return accounts_; }

    /// Records of transaction sections dropped for lack of a date or an amount.
    std::size_t droppedRecords() const { return dropped_; }
    /// Investment records skipped.
    std::size_t investmentRecords() const { return investments_; }
    const QifContents& contents() const { return contents_; }
    /// True once an "!Option:MDY" or "!Option:DMY" line was read.
    bool sawDateOption() const { return sawDateOption_; }
    /// True while every date of a transaction record read so far (those of
    /// records dropped for lack of an amount too) is a date read day first
    /// and read month first alike.
    bool datesReadBothWays() const { return bothWays_; }
    /// What the amounts read so far show about the decimal mark.
    const DecimalMarkEvidence& decimalMarks() const { return marks_; }
    /// Where the file ends inside a record, once the end is read.
    const QifCutShort& cutShort() const { return cutShort_; }
    /// The date lines of the first two transaction records.
    const std::vector<QifDateLine>& firstDates() const { return firstDates_; }

  private:
    enum class Section { Transactions, Investments, List, Accounts };
    struct Line {
        char tag;
        std::string value;
        std::size_t number;
    };

    void Header(std::string_view header);
    // Takes the lines of the record that just ended; true when it gave a
    // transaction or an error.
    bool EndRecord(QifRead& result);
    bool IsTransactionInAccountList() const;
    void DescribeAccount();
    bool InInvestmentAccount() const;
    // The record as a transaction, or the error of its first bad line.
    QifRead ReadTransaction();
    void NoteDate(const std::string& date);
    void NoteBothReadings(std::string_view text);
    void NoteAmount(const Line& line);

    TextLines lines_;
    DateOrder order_;
    DecimalMark mark_;
    Section section_ = Section::Transactions;
    std::vector<Line> record_;
    bool ended_ = false;
    std::size_t dropped_ = 0;
    std::size_t investments_ = 0;
    std::vector<QifAccount> accounts_;
    std::size_t current_ = 0;  // the account records now belong to
    std::size_t account_ = 0;
    std::size_t transactionLine_ = 0;
    QifContents contents_;
    std::string listType_;
    std::string sectionType_;
    bool sawDateOption_ = false;
    bool bothWays_ = true;
    DecimalMarkEvidence marks_;
    QifCutShort cutShort_;
    std::vector<QifDateLine> firstDates_;
    // The date line of the record being read.
    std::string dateText_;
    std::size_t dateLine_ = 0;
};

/// Why the bytes cannot be a QIF file at all, before any line is read.
enum class NotQif {
    None,               ///< they may be QIF
    Utf16WithoutMark,   ///< UTF-16 text without the byte order mark that tells it
    NulBytes,           ///< full of NUL bytes: no text file at all
    ControlCharacters,  ///< full of control bytes: a program, an image, an archive
    Ofx,                ///< an OFX file, which needs no converting
    WebPage,            ///< a web page saved instead of the download
    Markup,             ///< XML or other markup
};

/// At most how many records the bytes hold: each ends in a line that is
/// "^" (or at a header or the end), and no record is shorter than 8 bytes.
/// Enough room for the transactions of a file, asked for once.
std::size_t MostRecords(std::string_view bytes);

/// What the bytes are when they cannot be QIF: NUL bytes or other control
/// bytes, UTF-16 text without its byte order mark, markup, an OFX file.
NotQif WhyNotQif(std::string_view bytes);

/// Why such bytes are refused, and what to do, in words for the user;
/// empty for NotQif::None.
std::string NotQifWords(NotQif why);

/// True for the start of an OFX file: its SGML header ("OFXHEADER:") or
/// its XML processing instruction or root ("<?OFX", "<OFX>").
bool LooksLikeOfx(std::string_view bytes);

/// True for the QIF types of investment accounts (Invst, Port, 401(k),
/// 403(b)), whatever the letter case.
bool IsInvestmentType(std::string_view type);

}  // namespace qifimport
