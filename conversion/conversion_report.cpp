// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/conversion_report.h"

#include <cctype>

namespace qifimport {

namespace {

// The system's reasons come without a full stop; a sentence ends with one.
std::string Sentence(std::string text) {
    // Empty text stays empty. Otherwise a full stop is added unless one already ends it, and the
    // first byte is upper-cased by std::toupper, which changes only single-byte letters.
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// Count(1, "record", "records") gives "1 record"; 0 and 3 give "0 records" and "3 records".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// When the reason already advises, it stands alone. Otherwise the generic message comes first and
// the reason follows after a blank line, led by its line number when one is known.
std::string NotQifMessage(const ConversionReport& report, const std::string& qifPath) {
    if (report.reasonAdvises) {
        return "The file " + qifPath + " cannot be converted: " + report.failureReason + ".";
    }
    std::string text = "Errors were encountered whilst attempting to convert: " + qifPath +
                       ". Please ensure that this file is a valid QIF file.";
    if (report.failureReason.empty()) {
        return text;
    }
    text += "\r\n\r\n";
    if (report.failureLine > 0) {
        text += "Line " + std::to_string(report.failureLine) + ": " + report.failureReason + ".";
    } else {
        text += Sentence(report.failureReason);
    }
    // The date hint is added only when the failing date parses in the other order and reading
    // month first would not already convert the file; it names the order opposite to the one used.
    if (report.failedDateReadsTheOtherWay && !report.monthFirstWouldConvert) {
        text += report.dateOrder == DateOrder::DayFirst
                    ? " Read month first (month/day/year) it would be a date."
                    : " Read day first (day/month/year) it would be a date.";
    }
    return text;
}

// Why a CSV file was not read: no profile reads it, or a row contradicts
// the profile that does.
std::string CsvProfileMessage(const ConversionReport& report, const std::string& path) {
    // A row that contradicts the chosen profile: the message quotes its line number, its text and
    // the reason.
    if (report.status == ConversionStatus::CsvRowRefused) {
        return "The CSV file " + path + " cannot be read with the profile '" + report.csvProfile +
               "': line " + std::to_string(report.failureLine) + " (" + report.failureText + ") " +
               report.failureReason +
               ". Please check the profile's columns, date order and decimal mark. Nothing was "
               "changed.";
    }
    std::string text = "No saved CSV profile reads " + path + ".";
    // csvProfile, when set, names the profile that comes closest; csvLayoutChanged says whether
    // that profile's columns no longer match.
    if (!report.csvProfile.empty()) {
        text += report.csvLayoutChanged
                    ? " It looks like '" + report.csvProfile + "', but the columns changed."
                    : " The nearest is '" + report.csvProfile + "'.";
    }
    return text + " Please make a profile for its columns. Nothing was changed.";
}

std::string AccountsList(const ConversionReport& report) {
    std::string text;
    // One indented line per account, each after CR LF; the date range is added only when a start
    // date is known.
    for (const auto& a : report.accounts) {
        text += "\r\n  " + AccountLabel(a) + ": " +
                Count(a.transactions, "transaction", "transactions");
        if (!a.startDate.empty()) {
            text += ", " + a.startDate + " to " + a.endDate;
        }
    }
    return text;
}

// Days from 1 March of year 0 to a date of the Gregorian calendar.
long DayNumber(int year, int month, int day) {
    // Counting from March puts the leap day last in the year, and a 400-year era holds 146097
    // days. 2000-02-29 gives year 1999, ofYear 365 and 730484; 2000-03-01 gives era 5, ofEra 0,
    // ofYear 0 and 730485, one day later.
    year -= month <= 2 ? 1 : 0;
    const long era = year / 400;
    const long ofEra = year - era * 400;
    // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31, 61 and 92 for
    // March to June.
    const long ofYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + ofEra * 365 + ofEra / 4 - ofEra / 100 + ofYear;
}

bool IsDate(const std::string& date) {
    // Checks only for eight digits, so months and days out of range are not refused and still give
    // a day number.
    return date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos;
}

// The date is YYYYMMDD: four digits of year, two of month and two of day.
long DayNumber(const std::string& date) {
    return DayNumber(std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)),
                     std::stoi(date.substr(6, 2)));
}

}  // namespace

std::string AmountsReadBothWays(const ConversionReport& report) {
    // One indented line for each amount that reads differently with either mark, giving both
    // readings.
    std::string text;
    for (const auto& a : report.decimalMarkExamples) {
        text += "\r\n  '" + a.text + "' (line " + std::to_string(a.line) + "): " + a.withPoint +
                " with a decimal point, " + a.withComma + " with a decimal comma";
    }
    return text;
}

long DaysBetween(const std::string& from, const std::string& to) {
    // Zero when either text is not an eight-digit date, and negative when `to` comes first;
    // 20240228 to 20240301 gives 2.
    if (!IsDate(from) || !IsDate(to)) {
        return 0;
    }
    return DayNumber(to) - DayNumber(from);
}

std::string DecimalMarkWords(const ConversionReport& report) {
    const std::string mark =
        report.decimalMark == DecimalMark::Comma ? "a decimal comma" : "a decimal point";
    // NotNeeded gives just the mark, with no source named.
    switch (report.decimalMarkSource) {
        case DecimalMarkSource::File:
            return mark + ", as the file's amounts show";
        case DecimalMarkSource::Setting:
            return mark + ", as chosen";
        case DecimalMarkSource::NotNeeded:
            break;
    }
    return mark;
}

namespace {

// Why the statement file was not written.
std::string StatementMessage(const ConversionReport& report, const std::string& tswPath) {
    // A conflict keeps the existing file as it is; any other write failure adds folder advice
    // unless the reason itself advises.
    if (report.status == ConversionStatus::StatementConflict) {
        return Sentence("The converted file " + tswPath +
                        " was not written: " + report.failureReason) +
               " That file was kept as it is. Please check it, or convert again to replace it.";
    }
    std::string text = Sentence("The converted file " + tswPath +
                                " could not be written: " + report.failureReason);
    if (!report.reasonAdvises) {
        text +=
            " Please choose a folder that you may save files in and that has room for the file.";
    }
    return text + " Nothing was changed.";
}

}  // namespace

std::string FailureMessage(const ConversionReport& report, const std::string& qifPath,
                           const std::string& tswPath) {
    // Statuses with no failure text here fall out of the switch and give empty text.
    switch (report.status) {
        case ConversionStatus::QifUnreadable:
            // The csv flag picks which kind of file the message names.
            return Sentence(std::string(report.csv ? "The CSV file " : "The QIF file ") + qifPath +
                            " could not be read: " + report.failureReason) +
                   " Please check that the file is still there and that you may read it.";
        case ConversionStatus::NotQif:
            return NotQifMessage(report, qifPath);
        case ConversionStatus::SeveralAccounts:
            return "The QIF file " + qifPath +
                   " holds the transactions of several accounts:" + AccountsList(report) +
                   "\r\n\r\nA statement is for one account: please choose which one to convert.";
        case ConversionStatus::AccountNotInFile:
            return "The QIF file " + qifPath +
                   " holds no transactions of the account chosen. Nothing was changed.";
        case ConversionStatus::NoTransactions:
            // A file holding only investment records gets its own message with their count,
            // instead of the general one that names the file's contents.
            if (report.onlyInvestmentRecords) {
                return "The QIF file " + qifPath + " holds only investment records (" +
                       Count(report.investmentRecords, "record", "records") +
                       "), which a bank or card statement cannot hold. Nothing was changed.";
            }
            return "There is nothing to import in " + qifPath + ": it holds no transactions, " +
                   report.contents +
                   ". Please check that you downloaded the transactions of your account. "
                   "Nothing was changed.";
        case ConversionStatus::StatementConflict:
        case ConversionStatus::StatementUnwritable:
            return StatementMessage(report, tswPath);
        case ConversionStatus::OutOfMemory:
            return "There is not enough memory to convert " + qifPath +
                   ". Please close other programs and try again. Nothing was changed.";
        case ConversionStatus::DecimalMarkQuestion:
            return "The amounts in " + qifPath +
                   " do not show whether their decimal mark is a point or a comma, and some of "
                   "them read differently either way:" +
                   AmountsReadBothWays(report) +
                   "\r\n\r\nPlease say which decimal mark the file uses. Nothing was changed.";
        case ConversionStatus::CutShort:
            // The cut-short warning is complete text of its own, so only the closing sentence is
            // added.
            return report.cutShortWarning + " Nothing was changed.";
        case ConversionStatus::CsvProfileNeeded:
        case ConversionStatus::CsvRowRefused:
            return CsvProfileMessage(report, qifPath);
        case ConversionStatus::DateOrderQuestion:
        case ConversionStatus::NotRun:
        case ConversionStatus::Converted:
        case ConversionStatus::Read:
            break;
    }
    return {};
}

}  // namespace qifimport
