#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/records.h"
#include "conversion/conversion_report.h"
#include "conversion/qif_fields.h"
#include "statement/statement_writer.h"

namespace qifimport {

/// How the dates of a QIF file are read.
enum class DateOrderSetting {
    DayFirst,    ///< day/month/year unless the file says "!Option:MDY"
    MonthFirst,  ///< month/day/year unless the file says "!Option:DMY"
    /// Day first; but a file without either option line that fails day
    /// first and converts completely month first is converted month first.
    FromFile,
};

/// Reads one QIF file and drives a statement writer so that a TSW statement
/// file comes out of it: create, open, convert, destroy. The file is read
/// whole and record by record (QifRecordReader says how).
class CQIFFile {
  public:
    using WriterFactory = std::function<std::unique_ptr<StatementWriter>()>;

    /// `makeWriter` gives the writer of each conversion; a CTSWFile over
    /// libxml2 that shows no messages unless told otherwise.
    explicit CQIFFile(WriterFactory makeWriter = {});
    ~CQIFFile();
    CQIFFile(const CQIFFile&) = delete;
    CQIFFile& operator=(const CQIFFile&) = delete;

    /// Opens the QIF file for reading; it stays open until this object goes.
    /// False for an empty path or a file that cannot be opened; the report
    /// then says why.
    bool OpenFile(const std::filesystem::path& sQIFFilePath);

    /// Converts the open file into the statement file for the account. True
    /// only when the statement file was saved whole; a failed conversion
    /// leaves what was at the statement path before, and never touches the
    /// QIF file. The report says how it went.
    bool ConvertQIFtoTSW(const std::filesystem::path& sTSWFilePath, const CAcctInfo& cAcctInf);

    const ConversionReport& Report() const { return report_; }
    /// Day first unless told otherwise.
    void SetDateOrder(DateOrderSetting setting) { dateOrder_ = setting; }

  private:
    // One pass over the file: the record reader feeding the writer, or
    // reading only when there is no writer.
    ConversionReport Pass(std::string_view bytes, DateOrder order, StatementWriter* writer,
                          const CAcctInfo& account, bool& sawDateOption) const;
    // A conversion with the dates in one order, from the writer's start to
    // its save.
    ConversionReport Attempt(std::string_view bytes, DateOrder order,
                             const std::filesystem::path& tsw, const CAcctInfo& account) const;
    // True when the file has no date option and reads whole month first.
    bool ReadsWholeMonthFirst(std::string_view bytes) const;

    WriterFactory makeWriter_;
    DateOrderSetting dateOrder_ = DateOrderSetting::DayFirst;
    std::ifstream file_;
    std::filesystem::path qifPath_;
    ConversionReport report_;
};

}  // namespace qifimport
