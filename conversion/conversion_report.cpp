#include "conversion/conversion_report.h"

namespace qifimport {

namespace {

// The system's reasons come without a full stop; a sentence ends with one.
std::string Sentence(std::string text) {
    if (!text.empty() && text.back() != '.') {
        text += '.';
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
        case ConversionStatus::NotQif: {
            std::string text = "Errors were encountered whilst attempting to convert: " + qifPath +
                               ". Please ensure that this file is a valid QIF file.";
            if (!report.failureReason.empty()) {
                text += "\r\n\r\n";
                if (report.failureLine > 0) {
                    text += "Line " + std::to_string(report.failureLine) + ": ";
                }
                text += Sentence(report.failureReason);
            }
            return text;
        }
        case ConversionStatus::StatementUnwritable:
            return Sentence("The converted file " + tswPath +
                            " could not be written: " + report.failureReason) +
                   " Please choose a folder that you may save files in and that has room for "
                   "the file. Nothing was changed.";
        case ConversionStatus::OutOfMemory:
            return "There is not enough memory to convert " + qifPath +
                   ". Please close other programs and try again. Nothing was changed.";
        case ConversionStatus::NotRun:
        case ConversionStatus::Converted:
            break;
    }
    return {};
}

}  // namespace qifimport
