// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/csv_conversion.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/text.h"
#include "csv/csv_detect.h"
#include "csv/csv_parser.h"
#include "csv/csv_reader.h"

namespace qifimport {

namespace {

// Compares the last end.size() characters after std::tolower on each, so ".CSV" matches ".csv"; a
// text shorter than the ending is false before any character is compared.
bool EndsWithNoCase(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Whether the text has a line that only QIF has: a header ("!Type:Bank")
// or a record's end ("^").
bool HasQifLine(std::string_view text) {
    // Walks the text line by line; a "\r\n" pair yields an empty piece between its two marks,
    // which trims to nothing and matches neither test.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = TrimBlanks(text.substr(start, end - start));
        // An empty line is ruled out by the empty check before front() is read.
        if ((!line.empty() && line.front() == '!') || line == "^") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The file's date periods read day first and month first, for the question.
void AskDateOrder(std::string_view bytes, const CsvProfile& profile, ConversionReport& report) {
    // The question is set before the two reads, so the report asks even when a reading gives no
    // dates.
    report.status = ConversionStatus::DateOrderQuestion;
    report.dateQuestion = DateQuestion::EveryDateBothWays;
    for (const CsvDateOrder order : {CsvDateOrder::Dmy, CsvDateOrder::Mdy}) {
        // Each order reads the whole file again with the same profile; only the statement's start
        // and end dates are kept, for the user to compare the two periods.
        const CsvRead read = ReadCsv(bytes, profile, order);
        DatePeriod& period =
            order == CsvDateOrder::Dmy ? report.dayFirstPeriod : report.monthFirstPeriod;
        period = {read.statement.startDate, read.statement.endDate};
    }
}

// The report of a read that failed or asks.
ConversionReport NotRead(std::string_view bytes, const CsvProfile& profile, const CsvRead& read) {
    ConversionReport report;
    report.csv = true;
    report.csvProfile = profile.name;
    // ConvertCsv calls this only for the other statuses; this case would leave the status NotRun.
    switch (read.status) {
        case CsvRead::Status::Read:
            break;
        case CsvRead::Status::NoRows:
            report.status = ConversionStatus::NoTransactions;
            // The skipped rows are named only when there are some; otherwise the file had nothing
            // below its header.
            report.contents = read.skipped.total() > 0 ? "only rows that are no transactions (" +
                                                             CsvSkippedWords(read.skipped) + ")"
                                                       : "no rows below its header";
            break;
        case CsvRead::Status::Fault:
            report.status = ConversionStatus::CsvRowRefused;
            report.failureLine = read.faultLine;
            // The row's text goes through PrintableExcerpt before it is put where it may be shown.
            report.failureText = PrintableExcerpt(read.faultText);
            report.failureReason = CsvFaultReason(read.fault);
            break;
        case CsvRead::Status::DateOrderQuestion:
            AskDateOrder(bytes, profile, report);
            break;
        case CsvRead::Status::ProfileMismatch:
            report.status = ConversionStatus::CsvProfileNeeded;
            // A mismatch comes from a profile that was found or asked for, so it counts as a
            // layout whose columns changed.
            report.csvLayoutChanged = true;
            break;
    }
    return report;
}

ConversionReport ReadReport(const CsvProfile& profile, const CsvRead& read) {
    ConversionReport report;
    report.csv = true;
    report.csvProfile = profile.name;
    report.status = ConversionStatus::Read;
    report.transactionsWritten = read.statement.transactions.size();
    report.startDate = read.statement.startDate;
    report.endDate = read.statement.endDate;
    report.dateOrder =
        read.dateOrder == CsvDateOrder::Mdy ? DateOrder::MonthFirst : DateOrder::DayFirst;
    report.decimalMark = profile.decimalMark == ',' ? DecimalMark::Comma : DecimalMark::Point;
    // A CSV file's mark always comes from its profile, never from its amounts, so the source is
    // Setting.
    report.decimalMarkSource = DecimalMarkSource::Setting;
    report.csvSkipped = read.skipped;
    report.csvBankIds = read.bankIds;
    return report;
}

// The profile that reads the file: the one asked for, else the saved one of
// the file's layout. None: the report says which is nearest.
const CsvProfile* ProfileFor(std::string_view bytes, const CsvRequest& request,
                             ConversionReport& report) {
    // A profile asked for is used as is, without matching the layout; ReadCsv then tells whether
    // it fits.
    if (request.profile) {
        return &*request.profile;
    }
    const CsvProfileMatch match = MatchProfile(DetectLayout(bytes), request.profiles);
    if (match.kind == CsvProfileMatch::Kind::Exact) {
        return match.profile;
    }
    // Only an exact match reads the file; a changed or missing match is reported with the nearest
    // profile's name, "" when there is none.
    report.status = ConversionStatus::CsvProfileNeeded;
    report.csv = true;
    report.csvLayoutChanged = match.kind == CsvProfileMatch::Kind::Changed;
    report.csvProfile = match.profile != nullptr ? match.profile->name : std::string();
    return nullptr;
}

}  // namespace

bool IsCsvFile(const std::filesystem::path& path, std::string_view bytes) {
    const std::string name = path.filename().string();
    // The extension decides first, whatever the bytes hold.
    if (EndsWithNoCase(name, ".csv") || EndsWithNoCase(name, ".tsv")) {
        return true;
    }
    // Only the first 65536 bytes are decoded and examined, so a large file is judged by its start.
    const CsvEncoding encoding = GuessEncoding(bytes.substr(0, 65536));
    const std::string text = DecodeToUtf8(bytes.substr(0, 65536), encoding);
    if (HasQifLine(text)) {
        return false;
    }
    // Two rows of at least three fields with the sniffed delimiter make it CSV; a QIF line
    // anywhere in the sample has already ruled that out.
    const std::vector<CsvRow> rows = ParseCsv(text, SniffDelimiter(text));
    return std::count_if(rows.begin(), rows.end(),
                         [](const CsvRow& row) { return row.fields.size() >= 3; }) >= 2;
}

CsvConversion ConvertCsv(std::string_view bytes, const CsvRequest& request) {
    CsvConversion done;
    // On null, ProfileFor has already filled done.report with CsvProfileNeeded, and the statement
    // stays empty.
    const CsvProfile* profile = ProfileFor(bytes, request, done.report);
    if (profile == nullptr) {
        return done;
    }
    CsvRead read = ReadCsv(bytes, *profile, request.dateOrder);
    if (read.status != CsvRead::Status::Read) {
        done.report = NotRead(bytes, *profile, read);
        return done;
    }
    done.report = ReadReport(*profile, read);
    // The balances are taken from read itself, not from its statement, so moving the statement
    // first loses nothing.
    done.statement = std::move(read.statement);
    done.statement.closingBalance = read.closingBalance;
    done.statement.openingBalance = read.openingBalance;
    return done;
}

}  // namespace qifimport
