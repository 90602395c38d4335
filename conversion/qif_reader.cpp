// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/qif_reader.h"

#include <algorithm>

#include <cctype>

#include "common/text.h"

namespace qifimport {

namespace {

// Compares byte by byte after a length check, so strings of different lengths are unequal at once;
// each byte is cast to unsigned char because std::tolower is undefined for negative char values
// other than EOF.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    // The length check comes first because substr would otherwise take the whole text, and a
    // shorter text would then be compared against the longer prefix.
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsAnyOf(std::string_view type, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // The type is trimmed for each name, so " Invst " and "invst" both match "Invst".
        if (EqualsNoCase(TrimBlanks(type), name)) {
            return true;
        }
    }
    return false;
}

// Types whose records are list entries, not transactions.
bool IsListType(std::string_view type) {
    // Matching goes through IsAnyOf, so "!Type:cat " counts as a list too.
    return IsAnyOf(type, {"Cat", "Class", "Memorized", "Security", "Prices", "Payee", "Template",
                          "Budget", "Tag"});
}

// A line that holds nothing: blanks, or the end-of-file mark DOS programs
// put after the text.
bool IsEmptyLine(std::string_view line) {
    // An empty or all-blank line has nothing left after trimming, so the loop never runs and the
    // line counts as empty; "^\x1A" is not empty.
    for (const char c : TrimBlanks(line)) {
        if (c != '\x1A') {
            return false;
        }
    }
    return true;
}

// A "T" line of an account list's record that gives the account's type,
// not an amount: no amount, and no digit that would make it a mistyped one
// ("12.00CX"), or an investment type such as "401(k)".
bool IsAccountType(std::string_view value) {
    // Investment types come first because "401(k)" holds digits and would fail the test below.
    if (IsInvestmentType(value)) {
        return true;
    }
    const auto amount = CleanQifAmount(value);
    // "Bank" or "CCard" gives no amount and no digit, so it is a type; "-12.00" gives an amount
    // and "12.00CX" holds digits, so neither is a type.
    return !amount && value.find_first_of("0123456789") == std::string_view::npos;
}

QifError Error(std::size_t line, std::string_view text, const std::string& what) {
    QifError error;
    error.line = line;
    error.excerpt = PrintableExcerpt(text);
    // The reason quotes the excerpt before the words, e.g. 'Dabc' is not a date.
    error.reason = "'" + error.excerpt + "' " + what;
    return error;
}

}  // namespace

bool IsInvestmentType(std::string_view type) {
    return IsAnyOf(type, {"Invst", "Port", "401(k)", "403(b)", "401(k)/403(b)"});
}

void DateTrend::Add(const std::string& date) {
    if (!last.empty()) {
        // The dates are compared as strings, which orders yyyymmdd text by date. Equal dates keep
        // both flags: 20240105 then 20240103 leaves falling true and clears rising for good.
        rising = rising && date >= last;
        falling = falling && date <= last;
    }
    // The first date only sets last and the bounds, since there is nothing yet to compare it with.
    last = date;
    if (earliest.empty() || date < earliest) {
        earliest = date;
    }
    if (latest.empty() || date > latest) {
        latest = date;
    }
}

QifRecordReader::QifRecordReader(std::string_view bytes, DateOrder order, DecimalMark mark)
    : lines_(bytes), order_(order), mark_(mark), accounts_(1) {}

QifRead QifRecordReader::Next() {
    QifRead result = QifEnd{};
    // Each pass reads one line; lines gather in record_ until a "^", a header or the end closes
    // the record. ended_ makes every later call return QifEnd at once.
    while (!ended_) {
        std::string_view line;
        if (!lines_.Next(line)) {
            ended_ = true;
            // List sections keep only a placeholder line, so a list entry left open at the end is
            // not reported as cut short.
            if (!record_.empty() && section_ != Section::List && !lines_.lineEnded()) {
                const Line& last = record_.back();
                cutShort_ = {last.number, PrintableExcerpt(std::string(1, last.tag) + last.value)};
            }
            // The last record may still give a transaction or an error; if it gives neither, the
            // loop ends with QifEnd.
            if (EndRecord(result)) {
                return result;
            }
            break;
        }
        if (IsEmptyLine(line)) {
            continue;
        }
        // The +1 is the tag byte: a line of 65537 bytes (tag and a 64 KiB field) is taken, one of
        // 65538 is refused, and reading stops there.
        if (line.size() > kLongestQifField + 1) {
            // Kept whole, it would make a statement that no reader takes.
            ended_ = true;
            return Error(lines_.number(), line,
                         "is longer than 64 KiB (" + std::to_string(line.size()) +
                             " bytes), more than any field of a bank's file holds");
        }
        if (line.front() == '!') {
            // A header ends the record before it, then changes the section.
            const bool gave = EndRecord(result);
            ++contents_.headers;
            Header(line.substr(1));
            if (gave) {
                return result;
            }
            continue;
        }
        if (line.front() == '^') {
            // Anything after the "^" on its line is ignored.
            if (EndRecord(result)) {
                return result;
            }
            continue;
        }
        if (section_ == Section::List) {
            // Only one placeholder is kept per entry, so a long list grows no memory; EndRecord
            // counts it as one list record.
            if (record_.empty()) {
                // One entry of the list: counted once, at its first line.
                record_.push_back({'^', {}, lines_.number()});
            }
            continue;
        }
        // The tag is the first byte and the value the rest, untrimmed.
        record_.push_back({line.front(), std::string(line.substr(1)), lines_.number()});
    }
    return QifEnd{};
}

void QifRecordReader::Header(std::string_view text) {
    const std::string_view header = TrimBlanks(text);
    if (StartsNoCase(header, "Type:")) {
        // The five bytes skipped are "Type:".
        const std::string_view type = TrimBlanks(header.substr(5));
        if (IsListType(type)) {
            section_ = Section::List;
            // A second list type different from the last one, case ignored, marks several types:
            // "Cat" then "cat" does not, "Cat" then "Class" does.
            contents_.severalListTypes = contents_.severalListTypes ||
                                         (!listType_.empty() && !EqualsNoCase(listType_, type));
            listType_ = std::string(type);
        } else {
            // sectionType_ changes only for transaction and investment sections, so a list in
            // between leaves it as it was.
            section_ = IsInvestmentType(type) ? Section::Investments : Section::Transactions;
            sectionType_ = std::string(type);
        }
        return;
    }
    if (EqualsNoCase(header, "Account")) {
        section_ = Section::Accounts;
        return;
    }
    if (EqualsNoCase(header, "Option:MDY")) {
        order_ = DateOrder::MonthFirst;
        sawDateOption_ = true;
    } else if (EqualsNoCase(header, "Option:DMY")) {
        order_ = DateOrder::DayFirst;
        sawDateOption_ = true;
    }
    // Options and anything else end a list; an account list goes on.
    if (section_ == Section::List) {
        // Only a list section is left here; an account, investment or transaction section stays as
        // it is.
        section_ = Section::Transactions;
    }
}

// A record of an account list that holds a date is a transaction written
// without its own header, with or without an amount; an account's record
// has a description where a transaction has its date, which may read as a
// date too ("2/5/92"), and its type where a transaction has its amount.
bool QifRecordReader::IsTransactionInAccountList() const {
    bool dated = false;
    bool typed = false;
    for (const auto& l : record_) {
        if (l.tag == 'D') {
            // Either reading order is tried, since the file's order may not be known yet. With
            // "D2/5/92" and "TBank" the record describes an account; with "D2/5/92" and "T-12.00"
            // it is a transaction.
            dated = dated || ParseQifDate(l.value, DateOrder::DayFirst) ||
                    ParseQifDate(l.value, DateOrder::MonthFirst);
        } else if (l.tag == 'T') {
            typed = typed || IsAccountType(l.value);
        }
    }
    return dated && !typed;
}

void QifRecordReader::DescribeAccount() {
    ++contents_.accountRecords;
    std::string name;
    std::string type;
    for (const auto& l : record_) {
        if (l.tag == 'N') {
            // With several "N" or "T" lines, the last of each wins.
            name = std::string(TrimBlanks(l.value));
        } else if (l.tag == 'T') {
            type = std::string(TrimBlanks(l.value));
        }
    }
    for (std::size_t i = 0; i < accounts_.size(); ++i) {
        // Names match exactly, letter case included. A record without an "N" line has the empty
        // name and so selects the unnamed first account.
        if (accounts_[i].name == name) {
            current_ = i;
            // A repeat record without a type keeps the type already known.
            if (!type.empty()) {
                accounts_[i].type = std::move(type);
            }
            return;
        }
    }
    QifAccount account;
    account.name = std::move(name);
    account.type = std::move(type);
    accounts_.push_back(std::move(account));
    current_ = accounts_.size() - 1;
}

bool QifRecordReader::InInvestmentAccount() const {
    return IsInvestmentType(accounts_[current_].type);
}

void QifRecordReader::NoteDate(const std::string& date) {
    QifAccount& account = accounts_[current_];
    // Dates are yyyymmdd text, so string order is date order. NoteDate runs before the amount is
    // checked, so a record dropped for lack of an amount still widens the range.
    if (account.earliest.empty() || date < account.earliest) {
        account.earliest = date;
    }
    if (account.latest.empty() || date > account.latest) {
        account.latest = date;
    }
}

void QifRecordReader::NoteBothReadings(std::string_view text) {
    if (!bothWays_) {
        return;
    }
    auto dayFirst = ParseQifDate(text, DateOrder::DayFirst);
    auto monthFirst = ParseQifDate(text, DateOrder::MonthFirst);
    // One date that fails either reading ends the two-way tracking for the rest of the file;
    // "13/02/2024" does so, as no month 13 exists.
    if (!dayFirst || !monthFirst) {
        bothWays_ = false;
        return;
    }
    // Once set, readingsDiffer stays set: "5/3/2024" reads differently each way, "5/5/2024" does
    // not.
    accounts_[current_].readingsDiffer =
        accounts_[current_].readingsDiffer || *dayFirst != *monthFirst;
    accounts_[current_].dayFirst.Add(*dayFirst);
    accounts_[current_].monthFirst.Add(*monthFirst);
}

void QifRecordReader::NoteAmount(const Line& line) {
    const auto mark = DecimalMarkOf(line.value);
    // The excerpt and both readings are built only when a line is kept as evidence.
    const auto shown = [&line] {
        return QifAmountLine{line.number, PrintableExcerpt(std::string(1, line.tag) + line.value),
                             CleanQifAmount(line.value, DecimalMark::Point).value_or(""),
                             CleanQifAmount(line.value, DecimalMark::Comma).value_or("")};
    };
    if (!mark) {
        // An amount without a telling mark is kept only while fewer than two are held, and only if
        // its two readings differ, as for "1,250".
        if (marks_.undecided.size() < 2) {
            QifAmountLine amount = shown();
            if (amount.withPoint != amount.withComma) {
                marks_.undecided.push_back(std::move(amount));
            }
        }
        return;
    }
    const bool point = *mark == DecimalMark::Point;
    // The post-increment tests the old count, so only the first amount showing each mark is kept
    // as an example.
    if ((point ? marks_.point : marks_.comma)++ == 0) {
        (point ? marks_.firstPoint : marks_.firstComma) = shown();
    }
}

QifRead QifRecordReader::ReadTransaction() {
    CQIFTx transaction;
    // Cleared so that a record without a "D" line neither reuses the last record's date nor feeds
    // it to NoteBothReadings.
    dateText_.clear();
    for (auto& l : record_) {
        // Built per line, so the error names the line that failed, with its tag before its value.
        const auto fail = [&](const char* what) {
            return Error(l.number, std::string(1, l.tag) + l.value, std::string("is not ") + what);
        };
        switch (l.tag) {
            case 'D': {
                auto date = ParseQifDate(l.value, order_);
                if (!date) {
                    QifError error = fail("a date");
                    // The other order is tried only to word the error: "13/02/2024" read month
                    // first fails but reads day first.
                    const DateOrder other =
                        order_ == DateOrder::DayFirst ? DateOrder::MonthFirst : DateOrder::DayFirst;
                    error.dateReadsTheOtherWay = ParseQifDate(l.value, other).has_value();
                    return error;
                }
                NoteDate(*date);
                dateText_ = l.value;
                dateLine_ = l.number;
                transaction.set_sDate(std::move(*date));
                break;
            }
            case 'T':
            // "T" and "U" both set the amount, so whichever comes last in the record wins.
            case 'U': {
                auto amount = CleanQifAmount(l.value, mark_);
                if (!amount) {
                    return fail("an amount");
                }
                NoteAmount(l);
                transaction.set_sAmount(std::move(*amount));
                break;
            }
            case 'P':
                // Moving the value out is harmless: after this, EndRecord reads only the first
                // line's number before clearing the record.
                transaction.set_sPayee(std::move(l.value));
                break;
            case 'M':
                transaction.set_sMemo(std::move(l.value));
                break;
            case 'N':
                transaction.set_sNum(std::move(l.value));
                break;
            default:
                // Categories, cleared status, addresses, splits and anything
                // unknown are not carried.
                break;
        }
    }
    return transaction;
}

bool QifRecordReader::EndRecord(QifRead& result) {
    // Only a "^", a header or the end with no lines collected gets here, and that gives nothing.
    if (record_.empty()) {
        return false;
    }
    // The checks run in this order: list entries, account descriptions, investment records, then
    // transactions. An account-list record that holds a transaction falls through to the later
    // checks.
    if (section_ == Section::List) {
        record_.clear();
        ++contents_.listRecords;
        if (contents_.firstListType.empty()) {
            contents_.firstListType = listType_;
        }
        return false;
    }
    if (section_ == Section::Accounts && !IsTransactionInAccountList()) {
        DescribeAccount();
        record_.clear();
        return false;
    }
    // A transaction section under an investment account is skipped just like an "!Type:Invst"
    // section.
    if (section_ == Section::Investments || InInvestmentAccount()) {
        record_.clear();
        ++investments_;
        return false;
    }
    QifRead read = ReadTransaction();
    // The first line number is read before the record is cleared.
    const std::size_t firstLine = record_.front().number;
    record_.clear();
    if (auto* transaction = std::get_if<CQIFTx>(&read)) {
        // Whether the dates read both ways, and in which order they come,
        // is told by every date of the file.
        if (!dateText_.empty()) {
            // Every parsed date counts here, including those of records about to be dropped; a
            // record that gave an error skips this step.
            NoteBothReadings(dateText_);
        }
        if (transaction->sDate().empty() || transaction->sAmount().empty()) {
            // Returning false makes Next read on instead of giving this record.
            ++dropped_;
            return false;
        }
        account_ = current_;
        transactionLine_ = firstLine;
        // Only the first transaction kept for an account sets its section type.
        if (accounts_[current_].sectionType.empty()) {
            accounts_[current_].sectionType = sectionType_;
        }
        if (firstDates_.size() < 2) {
            firstDates_.push_back({dateLine_, PrintableExcerpt(dateText_)});
        }
    }
    result = std::move(read);
    return true;
}

}  // namespace qifimport

namespace qifimport {

namespace {

bool StartsWithMarkup(std::string_view head, std::string_view tag) {
    return StartsNoCase(head, tag);
}

// The first kilobyte without a byte order mark and leading blank lines.
std::string_view Start(std::string_view bytes) {
    // Only the first kilobyte is checked; a UTF-8 byte order mark is removed before trimming, so
    // it cannot hide a leading "<".
    std::string_view start = bytes.substr(0, 1024);
    if (start.substr(0, 3) == "\xEF\xBB\xBF") {
        start.remove_prefix(3);
    }
    return TrimBlanks(start);
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (EqualsNoCase(text.substr(i, part.size()), part)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool LooksLikeOfx(std::string_view bytes) {
    const std::string_view start = Start(bytes);
    // A leading "<" is needed before the two markers are searched for, so a QIF file that merely
    // mentions "<OFX>" later on is not taken for OFX.
    return StartsNoCase(start, "OFXHEADER:") ||
           (!start.empty() && start.front() == '<' &&
            (ContainsNoCase(start, "<?OFX") || ContainsNoCase(start, "<OFX>")));
}

std::size_t MostRecords(std::string_view bytes) {
    // A "^" at the start of a line, whatever ends lines (CR, LF) and in
    // whichever encoding (UTF-16 puts a NUL byte before it).
    std::size_t ends = 1;
    for (std::size_t at = bytes.find('^'); at != std::string_view::npos;
         at = bytes.find('^', at + 1)) {
        if (at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r' || bytes[at - 1] == '\0') {
            ++ends;
        }
    }
    // The cap keeps a stray run of "^" lines from asking for too much: 100 bytes with 20 "^" lines
    // give min(21, 13) = 13. Empty bytes give 1.
    return std::min(ends, bytes.size() / 8 + 1);
}

NotQif WhyNotQif(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        // Bytes with a UTF-16 byte order mark are not refused here.
        return NotQif::None;  // UTF-16 told by its byte order mark
    }
    const std::string_view head = bytes.substr(0, 65536);
    std::size_t nulEven = 0;
    std::size_t nulOdd = 0;
    std::size_t controls = 0;
    // Only the first 64 KiB are scanned. Tab, line ends, form feed and the DOS end-of-file mark
    // are not counted as control bytes.
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == 0) {
            ++(i % 2 == 0 ? nulEven : nulOdd);
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) {
            ++controls;
        }
    }
    // Text of Latin letters in UTF-16 has a NUL in every other byte.
    const std::size_t half = head.size() / 2;
    // For 1000 bytes, half is 500: NULs at 450 or more of the odd offsets and at most 50 of the
    // even ones (as in "A\0B\0") mean UTF-16 without a mark.
    const auto mostly = [half](std::size_t n) { return n * 10 >= half * 9; };
    const auto few = [half](std::size_t n) { return n * 10 <= half; };
    if (half > 0 && ((mostly(nulEven) && few(nulOdd)) || (mostly(nulOdd) && few(nulEven)))) {
        return NotQif::Utf16WithoutMark;
    }
    // A few stray control bytes in a payee are no reason to refuse a file,
    // however short; a program, an image or an archive is full of them.
    const std::size_t nuls = nulEven + nulOdd;
    // This test comes after the UTF-16 one, since UTF-16 text is full of NULs. Refusal needs more
    // than 8 NULs and more than 1% of the bytes scanned: 6 in 500 bytes pass, 30 in 2000 do not.
    if (nuls > 8 && nuls * 100 > head.size()) {
        return NotQif::NulBytes;
    }
    if (controls > 8 && controls * 100 > head.size()) {
        return NotQif::ControlCharacters;
    }
    // OFX is checked before markup, so an OFX file written as XML gets its own words.
    if (LooksLikeOfx(bytes)) {
        return NotQif::Ofx;
    }
    const std::string_view start = Start(bytes);
    if (!start.empty() && start.front() == '<') {
        for (const char* tag : {"<!doctype html", "<html", "<head", "<body", "<meta", "<title"}) {
            // The tags are compared as prefixes of the start, case ignored; any other leading "<"
            // is taken as markup.
            if (StartsWithMarkup(start, tag)) {
                return NotQif::WebPage;
            }
        }
        return NotQif::Markup;
    }
    return NotQif::None;
}

std::string NotQifWords(NotQif why) {
    switch (why) {
        case NotQif::None:
            // None falls through to the empty string after the switch.
            break;
        case NotQif::Utf16WithoutMark:
            return "it looks like UTF-16 text without the byte order mark that tells it; "
                   "please save it as UTF-8 or Windows-1252 text";
        case NotQif::NulBytes:
            return "it holds NUL bytes, so it is no text file at all";
        case NotQif::ControlCharacters:
            return "it holds control characters that no text file has";
        case NotQif::Ofx:
            return "it is an OFX file, not a QIF file: it needs no converting. Please import it "
                   "directly into the accounting program (from its File menu)";
        case NotQif::WebPage:
            return "this looks like a web page, not the QIF file: please download the file "
                   "again from your bank's web site";
        case NotQif::Markup:
            return "it holds markup such as XML, not QIF";
    }
    return {};
}

}  // namespace qifimport
