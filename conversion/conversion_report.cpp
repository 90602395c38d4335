#include "conversion/conversion_report.h"

#include <cctype>

namespace qifimport {

namespace {

// The system's reasons come without a full stop; a sentence ends with one.
std::string Sentence(std::string text) {
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string NotQifMessage(const ConversionReport& report, const std::string& qifPath) {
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
    if (report.failedDateReadsTheOtherWay && !report.monthFirstWouldConvert) {
        text += report.dateOrder == DateOrder::DayFirst
                    ? " Read month first (month/day/year) it would be a date."
                    : " Read day first (day/month/year) it would be a date.";
    }
    return text;
}

std::string AccountsList(const ConversionReport& report) {
    std::string text;
    for (const auto& a : report.accounts) {
        text += "\r\n  " + AccountLabel(a) + ": " +
                Count(a.transactions, "transaction", "transactions");
        if (!a.startDate.empty()) {
            text += ", " + a.startDate + " to " + a.endDate;
        }
    }
    return text;
}

}  // namespace

std::string FailureMessage(const ConversionReport& report, const std::string& qifPath,
                           const std::string& tswPath) {
    switch (report.status) {
        case ConversionStatus::QifUnreadable:
            return Sentence("The QIF file " + qifPath +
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
            if (report.investmentRecords > 0 && report.contents == "only investment records") {
                return "The QIF file " + qifPath + " holds only investment records (" +
                       Count(report.investmentRecords, "record", "records") +
                       "), which a bank or card statement cannot hold. Nothing was changed.";
            }
            return "There is nothing to import in " + qifPath + ": it holds no transactions, " +
                   report.contents +
                   ". Please check that you downloaded the transactions of your account. "
                   "Nothing was changed.";
        case ConversionStatus::StatementConflict:
            return Sentence("The converted file " + tswPath +
                            " was not written: " + report.failureReason) +
                   " That file was kept as it is. Please check it, or convert again to replace "
                   "it.";
        case ConversionStatus::StatementUnwritable: {
            std::string text = Sentence("The converted file " + tswPath +
                                        " could not be written: " + report.failureReason);
            if (!report.reasonAdvises) {
                text +=
                    " Please choose a folder that you may save files in and that has room "
                    "for the file.";
            }
            return text + " Nothing was changed.";
        }
        case ConversionStatus::OutOfMemory:
            return "There is not enough memory to convert " + qifPath +
                   ". Please close other programs and try again. Nothing was changed.";
        case ConversionStatus::DateOrderQuestion:
        case ConversionStatus::NotRun:
        case ConversionStatus::Converted:
        case ConversionStatus::Read:
            break;
    }
    return {};
}

}  // namespace qifimport
