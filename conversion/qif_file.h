#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/records.h"
#include "conversion/conversion_report.h"
#include "statement/statement_writer.h"

namespace qifimport {

/// Reads one QIF file and drives a statement writer so that a TSW statement
/// file comes out of it: create, open, convert, destroy.
///
/// The file is read whole. Lines end at CR LF, LF or a lone CR, and the end
/// of the file ends the last one; a record ends at a "^" line. The text is
/// UTF-8 when the whole file is valid UTF-8, Windows-1252 otherwise. Records
/// of non-transaction sections (categories, classes, memorised
/// transactions, securities, prices, ...) and account records are skipped.
/// Dates are read day first unless the file says "!Option:MDY".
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

  private:
    WriterFactory makeWriter_;
    std::ifstream file_;
    std::filesystem::path qifPath_;
    ConversionReport report_;
};

}  // namespace qifimport
