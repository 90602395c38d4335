#pragma once

#include <cstddef>
#include <string>

#include "conversion/qif_fields.h"

namespace qifimport {

/// How a conversion ended.
enum class ConversionStatus {
    NotRun,               ///< nothing was converted yet
    Converted,            ///< the statement file was written whole
    QifUnreadable,        ///< the QIF file could not be opened or read
    NotQif,               ///< not a valid QIF file: a line says why
    StatementUnwritable,  ///< the statement file could not be written
    OutOfMemory,          ///< memory ran out on the way
};

/// What one conversion did, as a value the windows and qif2tsw turn into words.
struct ConversionReport {
    ConversionStatus status = ConversionStatus::NotRun;
    /// Transactions handed to the writer.
    std::size_t transactionsWritten = 0;
    /// Complete records of a transaction section that lacked a date or an amount.
    std::size_t recordsWithoutDateOrAmount = 0;
    /// The statement period: the earliest and latest date read (yyyymmdd or empty).
    std::string startDate;
    std::string endDate;
    /// Why the conversion failed (empty when it did not): the system's reason
    /// for a file that could not be read or written, the fault of the line
    /// for a file that is not valid QIF.
    std::string failureReason;
    /// The QIF line that made it fail (0 when no line did), and its text as
    /// it may be shown.
    std::size_t failureLine = 0;
    std::string failureText;
    /// The order the dates were read in.
    DateOrder dateOrder = DateOrder::DayFirst;
    /// The failing line is a date that is none day first but one month first.
    bool failedDateReadsMonthFirst = false;
    /// Moreover the file has no date option line and converts completely
    /// with its dates read month first.
    bool monthFirstWouldConvert = false;

    bool converted() const { return status == ConversionStatus::Converted; }
};

/// The words that tell the user why a conversion failed and what to do
/// about it; empty for a conversion that did not fail. The paths are shown
/// as they are given.
std::string FailureMessage(const ConversionReport& report, const std::string& qifPath,
                           const std::string& tswPath);

}  // namespace qifimport
