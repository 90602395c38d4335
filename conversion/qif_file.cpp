#include "conversion/qif_file.h"

#include <cctype>
#include <cerrno>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "common/file_exists.h"
#include "common/text.h"
#include "common/utf8.h"
#include "common/windows1252.h"
#include "conversion/qif_fields.h"
#include "statement/tsw_file.h"

namespace qifimport {

namespace {

// A failure tied to one line of the QIF file.
struct LineError {
    std::size_t line;
    std::string reason;
};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The file's text as UTF-8: kept when it already is, read as Windows-1252 otherwise.
std::string DecodeQifText(std::string bytes) {
    if (std::string_view(bytes).substr(0, kBom.size()) == kBom) {
        bytes.erase(0, kBom.size());
    }
    if (utf8::IsValid(bytes)) {
        return bytes;
    }
    return cp1252::DecodeToUtf8(bytes);
}

// Cuts the text into lines: CR LF, LF and a lone CR each end one, and the
// end of the text ends the last.
class LineCutter {
  public:
    explicit LineCutter(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        const auto end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            line = text_.substr(pos_, end - pos_);
            const bool crlf =
                text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n';
            pos_ = end + (crlf ? 2 : 1);
        }
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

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
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsTransactionType(std::string_view type) {
    for (const char* t : {"Bank", "Cash", "CCard", "Oth A", "Oth L", "Invst"}) {
        if (EqualsNoCase(Trim(type), t)) {
            return true;
        }
    }
    return false;
}

// Which records of the file are transactions, from its header lines.
class Sections {
  public:
    /// Takes a header line (one that begins with "!").
    void Header(std::string_view line, DateOrder& order) {
        const auto header = Trim(line.substr(1));
        accountsUntilHeader_ = false;
        if (StartsNoCase(header, "Type:")) {
            transactions_ = IsTransactionType(header.substr(5));
            accountRecordsToSkip_ = 0;
        } else if (EqualsNoCase(header, "Account")) {
            transactions_ = true;
            if (autoSwitch_) {
                accountsUntilHeader_ = true;
            } else {
                accountRecordsToSkip_ = 1;
            }
        } else if (EqualsNoCase(header, "Option:AutoSwitch")) {
            autoSwitch_ = true;
        } else if (EqualsNoCase(header, "Clear:AutoSwitch")) {
            autoSwitch_ = false;
        } else if (EqualsNoCase(header, "Option:MDY")) {
            order = DateOrder::MonthFirst;
        } else if (EqualsNoCase(header, "Option:DMY")) {
            order = DateOrder::DayFirst;
        }
        if (!StartsNoCase(header, "Type:") && !transactions_) {
            // Records after any other header are transactions again.
            transactions_ = true;
        }
    }
    /// True while the lines read belong to records that are skipped.
    bool Skipping() const {
        return !transactions_ || accountsUntilHeader_ || accountRecordsToSkip_ > 0;
    }
    /// A skipped record ended.
    void SkippedRecordEnded() {
        if (transactions_ && !accountsUntilHeader_ && accountRecordsToSkip_ > 0) {
            --accountRecordsToSkip_;
        }
    }

  private:
    bool transactions_ = true;
    bool autoSwitch_ = false;
    bool accountsUntilHeader_ = false;
    int accountRecordsToSkip_ = 0;
};

std::string SystemReason(int error) {
    return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

std::unique_ptr<StatementWriter> DefaultWriter() {
    return std::make_unique<CTSWFile>();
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
        report_.status = ConversionStatus::QifUnreadable;
        report_.failureReason = "no file name was given";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(sQIFFilePath, ec)) {
        report_.status = ConversionStatus::QifUnreadable;
        report_.failureReason = "it is a folder";
        return false;
    }
    errno = 0;
    file_.open(sQIFFilePath, std::ios::binary);
    if (!file_.is_open()) {
        report_.status = ConversionStatus::QifUnreadable;
        report_.failureReason = SystemReason(errno);
        return false;
    }
    qifPath_ = sQIFFilePath;
    return true;
}

bool CQIFFile::ConvertQIFtoTSW(const std::filesystem::path& sTSWFilePath,
                               const CAcctInfo& cAcctInf) {
    report_ = {};
    const auto fail = [this](ConversionStatus status, std::string reason) {
        report_.status = status;
        report_.failureReason = std::move(reason);
        return false;
    };
    if (!file_.is_open()) {
        return fail(ConversionStatus::QifUnreadable, "no QIF file is open");
    }
    std::error_code ec;
    if (FileExists(sTSWFilePath) && std::filesystem::equivalent(qifPath_, sTSWFilePath, ec)) {
        return fail(ConversionStatus::StatementUnwritable,
                    "it is the QIF file being converted; please give the converted file a name "
                    "of its own");
    }

    try {
        const std::unique_ptr<StatementWriter> writer = makeWriter_();
        if (!writer->CreateFile(sTSWFilePath)) {
            return fail(ConversionStatus::StatementUnwritable, writer->Failure().reason);
        }
        writer->WriteOFXStandardInfo(cAcctInf);

        file_.clear();
        file_.seekg(0);
        errno = 0;
        std::string bytes{std::istreambuf_iterator<char>(file_), std::istreambuf_iterator<char>()};
        if (file_.bad()) {
            return fail(ConversionStatus::QifUnreadable, SystemReason(errno));
        }
        const std::string text = DecodeQifText(std::move(bytes));

        DateOrder order = DateOrder::DayFirst;
        Sections sections;
        CQIFTx record;
        bool recordStarted = false;
        std::string& earliest = report_.startDate;
        std::string& latest = report_.endDate;

        LineCutter lines(text);
        std::string_view line;
        while (lines.Next(line)) {
            if (!line.empty() && line.front() == '!') {
                sections.Header(line, order);
                // Records never span a header; an unfinished one is dropped.
                record = CQIFTx();
                recordStarted = false;
                continue;
            }
            const char tag = line.empty() ? ' ' : line.front();
            if (sections.Skipping()) {
                if (tag == '^') {
                    sections.SkippedRecordEnded();
                }
                continue;
            }
            const std::string_view value = line.empty() ? line : line.substr(1);
            switch (tag) {
                case 'D': {
                    auto date = ParseQifDate(value, order);
                    if (!date) {
                        throw LineError{lines.number(),
                                        "'" + PrintableExcerpt(line) + "' is not a date"};
                    }
                    if (earliest.empty() || *date < earliest) {
                        earliest = *date;
                    }
                    if (latest.empty() || *date > latest) {
                        latest = *date;
                    }
                    record.set_sDate(std::move(*date));
                    recordStarted = true;
                    break;
                }
                case 'T':
                case 'U': {
                    auto amount = CleanQifAmount(value);
                    if (!amount) {
                        throw LineError{lines.number(),
                                        "'" + PrintableExcerpt(line) + "' is not an amount"};
                    }
                    record.set_sAmount(std::move(*amount));
                    recordStarted = true;
                    break;
                }
                case 'P':
                    record.set_sPayee(std::string(value));
                    recordStarted = true;
                    break;
                case 'M':
                    record.set_sMemo(std::string(value));
                    recordStarted = true;
                    break;
                case 'N':
                    record.set_sNum(std::string(value));
                    recordStarted = true;
                    break;
                case '^':
                    if (!record.sDate().empty() && !record.sAmount().empty()) {
                        writer->WriteOFXTrans(record, cAcctInf);
                        ++report_.transactionsWritten;
                    } else if (recordStarted) {
                        ++report_.recordsWithoutDateOrAmount;
                    }
                    record = CQIFTx();
                    recordStarted = false;
                    break;
                default:
                    // Categories, cleared status, addresses, splits and
                    // anything unknown are not carried.
                    recordStarted = recordStarted || !line.empty();
                    break;
            }
        }

        writer->InsertSTMTStartEndDate(cAcctInf, earliest, latest);
        writer->InsertLEDGERBAL(cAcctInf, latest);
        if (writer->SaveFile()) {
            report_.status = ConversionStatus::Converted;
            return true;
        }
        const WriteFailure failure = writer->Failure();
        return fail(failure.kind == WriteFailure::Kind::OutOfMemory
                        ? ConversionStatus::OutOfMemory
                        : ConversionStatus::StatementUnwritable,
                    failure.reason);
    } catch (const LineError& e) {
        report_.failureLine = e.line;
        return fail(ConversionStatus::NotQif, e.reason);
    } catch (const std::bad_alloc&) {
        return fail(ConversionStatus::OutOfMemory, "there is not enough memory");
    } catch (const std::exception& e) {
        return fail(ConversionStatus::StatementUnwritable, e.what());
    } catch (...) {
        return fail(ConversionStatus::StatementUnwritable, "an unexpected error occurred");
    }
}

}  // namespace qifimport
