#include "conversion/qif_file.h"

#include <cerrno>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <variant>

#include "common/file_exists.h"
#include "conversion/qif_reader.h"
#include "statement/tsw_file.h"

namespace qifimport {

namespace {

std::string SystemReason(int error) {
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

std::unique_ptr<StatementWriter> DefaultWriter() {
    return std::make_unique<CTSWFile>();
}

ConversionReport Failed(ConversionStatus status, std::string reason) {
    ConversionReport report;
    report.status = status;
    report.failureReason = std::move(reason);
    return report;
}

}  // namespace

CQIFFile::CQIFFile(WriterFactory makeWriter) : makeWriter_(std::move(makeWriter)) {
    if (!makeWriter_) {
        makeWriter_ = DefaultWriter;
    }
}

CQIFFile::~CQIFFile() = default;

bool CQIFFile::OpenFile(const std::filesystem::path& sQIFFilePath) {
    report_ = {};
    file_.close();
    file_.clear();
    if (sQIFFilePath.empty()) {
        report_ = Failed(ConversionStatus::QifUnreadable, "no file name was given");
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(sQIFFilePath, ec)) {
        report_ = Failed(ConversionStatus::QifUnreadable, "it is a folder");
        return false;
    }
    errno = 0;
    file_.open(sQIFFilePath, std::ios::binary);
    if (!file_.is_open()) {
        report_ = Failed(ConversionStatus::QifUnreadable, SystemReason(errno));
        return false;
    }
    qifPath_ = sQIFFilePath;
    return true;
}

ConversionReport CQIFFile::Pass(std::string_view bytes, DateOrder order, StatementWriter* writer,
                                const CAcctInfo& account, bool& sawDateOption) const {
    ConversionReport report;
    QifRecordReader reader(bytes, order);
    for (;;) {
        QifRead read = reader.Next();
        if (auto* transaction = std::get_if<CQIFTx>(&read)) {
            if (writer != nullptr) {
                writer->WriteOFXTrans(*transaction, account);
            }
            ++report.transactionsWritten;
            continue;
        }
        sawDateOption = reader.sawDateOption();
        if (auto* error = std::get_if<QifError>(&read)) {
            report.status = ConversionStatus::NotQif;
            report.failureLine = error->line;
            report.failureReason = std::move(error->reason);
            report.failureText = std::move(error->excerpt);
            report.failedDateReadsMonthFirst = error->dateReadsMonthFirst;
            return report;
        }
        break;
    }
    report.recordsWithoutDateOrAmount = reader.droppedRecords();
    report.startDate = reader.earliestDate();
    report.endDate = reader.latestDate();
    report.dateOrder = order;
    report.status = ConversionStatus::Converted;
    return report;
}

bool CQIFFile::ReadsWholeMonthFirst(std::string_view bytes) const {
    bool sawDateOption = false;
    const ConversionReport month =
        Pass(bytes, DateOrder::MonthFirst, nullptr, CAcctInfo{}, sawDateOption);
    return month.converted() && !sawDateOption;
}

ConversionReport CQIFFile::Attempt(std::string_view bytes, DateOrder order,
                                   const std::filesystem::path& tsw,
                                   const CAcctInfo& account) const {
    const std::unique_ptr<StatementWriter> writer = makeWriter_();
    if (!writer->CreateFile(tsw)) {
        return Failed(ConversionStatus::StatementUnwritable, writer->Failure().reason);
    }
    writer->WriteOFXStandardInfo(account);
    bool sawDateOption = false;
    ConversionReport report = Pass(bytes, order, writer.get(), account, sawDateOption);
    if (!report.converted()) {
        // A date that is none only because the file writes its dates month
        // first is worth saying so, when the whole file reads that way.
        report.monthFirstWouldConvert = report.failedDateReadsMonthFirst && !sawDateOption &&
                                        order == DateOrder::DayFirst && ReadsWholeMonthFirst(bytes);
        return report;
    }
    writer->InsertSTMTStartEndDate(account, report.startDate, report.endDate);
    writer->InsertLEDGERBAL(account, report.endDate);
    if (!writer->SaveFile()) {
        const WriteFailure failure = writer->Failure();
        ConversionReport failed = Failed(failure.kind == WriteFailure::Kind::OutOfMemory
                                             ? ConversionStatus::OutOfMemory
                                             : ConversionStatus::StatementUnwritable,
                                         failure.reason);
        failed.transactionsWritten = report.transactionsWritten;
        return failed;
    }
    return report;
}

bool CQIFFile::ConvertQIFtoTSW(const std::filesystem::path& sTSWFilePath,
                               const CAcctInfo& cAcctInf) {
    report_ = {};
    if (!file_.is_open()) {
        report_ = Failed(ConversionStatus::QifUnreadable, "no QIF file is open");
        return false;
    }
    std::error_code ec;
    if (FileExists(sTSWFilePath) && std::filesystem::equivalent(qifPath_, sTSWFilePath, ec)) {
        report_ = Failed(ConversionStatus::StatementUnwritable,
                         "it is the QIF file being converted; please give the converted file a "
                         "name of its own");
        return false;
    }
    try {
        file_.clear();
        file_.seekg(0);
        errno = 0;
        const std::string bytes{std::istreambuf_iterator<char>(file_),
                                std::istreambuf_iterator<char>()};
        if (file_.bad()) {
            report_ = Failed(ConversionStatus::QifUnreadable, SystemReason(errno));
            return false;
        }
        const DateOrder first = dateOrder_ == DateOrderSetting::MonthFirst ? DateOrder::MonthFirst
                                                                           : DateOrder::DayFirst;
        report_ = Attempt(bytes, first, sTSWFilePath, cAcctInf);
        if (dateOrder_ == DateOrderSetting::FromFile && report_.monthFirstWouldConvert) {
            ConversionReport month = Attempt(bytes, DateOrder::MonthFirst, sTSWFilePath, cAcctInf);
            if (month.status != ConversionStatus::NotQif) {
                report_ = std::move(month);
            }
        }
    } catch (const std::bad_alloc&) {
        report_ = Failed(ConversionStatus::OutOfMemory, "there is not enough memory");
    } catch (const std::exception& e) {
        report_ = Failed(ConversionStatus::StatementUnwritable, e.what());
    } catch (...) {
        report_ = Failed(ConversionStatus::StatementUnwritable, "an unexpected error occurred");
    }
    return report_.converted();
}

}  // namespace qifimport
