#include "conversion/qif_file.h"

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

std::unique_ptr<StatementWriter> DefaultWriter() {
    return std::make_unique<CTSWFile>();
}

ConversionReport Failed(ConversionStatus status, std::string reason) {
    ConversionReport report;
    report.status = status;
    report.failureReason = std::move(reason);
    return report;
}

ConversionStatus StatusOf(const WriteFailure& failure) {
    switch (failure.kind) {
        case WriteFailure::Kind::OutOfMemory:
            return ConversionStatus::OutOfMemory;
        case WriteFailure::Kind::Conflict:
            return ConversionStatus::StatementConflict;
        case WriteFailure::Kind::None:
        case WriteFailure::Kind::Unwritable:
            break;
    }
    return ConversionStatus::StatementUnwritable;
}

// The words for a list type's entries, such as "categories".
std::string ListWords(const std::string& type) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"cat", "categories"},      {"class", "classes"},   {"memorized", "memorized transactions"},
        {"security", "securities"}, {"prices", "prices"},   {"payee", "payees"},
        {"template", "templates"},  {"budget", "a budget"}, {"tag", "tags"},
    };
    std::string lower;
    for (const char c : type) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [name, words] : kWords) {
        if (lower == name) {
            return words;
        }
    }
    return "lists";
}

// What a file without transactions held, in a few words.
std::string Contents(const QifRecordReader& reader) {
    const QifContents& c = reader.contents();
    std::vector<std::string> parts;
    if (reader.investmentRecords() > 0) {
        parts.emplace_back("investment records");
    }
    if (c.accountRecords > 0) {
        parts.emplace_back(c.accountRecords == 1 ? "an account's description" : "an account list");
    }
    if (c.listRecords > 0) {
        parts.push_back(c.severalListTypes ? "lists such as " + ListWords(c.firstListType)
                                           : ListWords(c.firstListType));
    }
    if (reader.droppedRecords() > 0) {
        parts.emplace_back("records without a date or an amount");
    }
    if (parts.empty()) {
        return c.headers > 0 ? "only headers" : "nothing";
    }
    std::string text = "only " + parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text;
}

// For dates in order both ways: the reading whose period is at most a third
// of the other's, if one is.
std::optional<DateOrder> ShorterReading(const ConversionReport& report) {
    const long day = DaysBetween(report.dayFirstPeriod.start, report.dayFirstPeriod.end);
    const long month = DaysBetween(report.monthFirstPeriod.start, report.monthFirstPeriod.end);
    if (month < day && month * 3 <= day) {
        return DateOrder::MonthFirst;
    }
    if (day < month && day * 3 <= month) {
        return DateOrder::DayFirst;
    }
    return std::nullopt;
}

ConversionReport MarkFault(const QifAmountLine& amount, const std::string& why) {
    ConversionReport report = Failed(ConversionStatus::NotQif, "'" + amount.text + "' " + why);
    report.failureLine = amount.line;
    report.failureText = amount.text;
    return report;
}

const char* MarkName(DecimalMark mark) {
    return mark == DecimalMark::Comma ? "comma" : "point";
}

bool AnyDate(const std::vector<QifAccount>& accounts) {
    for (const auto& a : accounts) {
        if (!a.earliest.empty()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string AccountLabel(const QifAccountSummary& account) {
    return account.name.empty() ? std::string("the file's first account") : account.name;
}

CQIFFile::CQIFFile(WriterFactory makeWriter, FileOps* ops)
    : makeWriter_(std::move(makeWriter)), ops_(ops != nullptr ? *ops : SystemFileOps()) {
    if (!makeWriter_) {
        makeWriter_ = DefaultWriter;
    }
}

bool CQIFFile::Chosen(std::size_t id, const std::string& name) const {
    return qifAccount_ ? id == *qifAccount_ : qifAccountName_ && name == *qifAccountName_;
}

CQIFFile::~CQIFFile() {
    CloseFile();
}

void CQIFFile::CloseFile() {
    if (open_) {
        ops_.Close(file_);
        open_ = false;
    }
}

bool CQIFFile::OpenFile(const std::filesystem::path& sQIFFilePath) {
    report_ = {};
    CloseFile();
    if (sQIFFilePath.empty()) {
        report_ = Failed(ConversionStatus::QifUnreadable, "no file name was given");
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(sQIFFilePath, ec)) {
        report_ = Failed(ConversionStatus::QifUnreadable, "it is a folder");
        return false;
    }
    if (const auto e = ops_.OpenRead(sQIFFilePath, true, file_)) {
        report_ = Failed(ConversionStatus::QifUnreadable, e.message());
        return false;
    }
    open_ = true;
    qifPath_ = sQIFFilePath;
    return true;
}

CQIFFile::Pass CQIFFile::Read(std::string_view bytes, DateOrder order, DecimalMark mark,
                              StatementWriter* writer, const CAcctInfo& account) const {
    Pass pass;
    ConversionReport& report = pass.report;
    report.dateOrder = order;
    report.decimalMark = mark;
    QifRecordReader reader(bytes, order, mark);
    std::vector<std::size_t> counts;
    std::optional<std::size_t> kept;
    for (;;) {
        QifRead read = reader.Next();
        auto* transaction = std::get_if<CQIFTx>(&read);
        if (transaction == nullptr) {
            if (auto* error = std::get_if<QifError>(&read)) {
                report.status = ConversionStatus::NotQif;
                report.failureLine = error->line;
                report.failureReason = std::move(error->reason);
                report.failureText = std::move(error->excerpt);
                report.failedDateReadsTheOtherWay = error->dateReadsTheOtherWay;
                pass.sawDateOption = reader.sawDateOption();
                return pass;
            }
            break;
        }
        const std::size_t id = reader.account();
        if (counts.size() <= id) {
            counts.resize(id + 1);
        }
        ++counts[id];
        if (!kept && (AnyChosen() ? Chosen(id, reader.accounts()[id].name) : true)) {
            kept = id;
        }
        if (!kept || id != *kept) {
            // Another account's transaction: never in this statement, and
            // without a choice there is no statement to save at all.
            pass.severalAccounts = pass.severalAccounts || !AnyChosen();
            continue;
        }
        if (writer != nullptr && !pass.severalAccounts) {
            if (!writer->WriteOFXTrans(*transaction, account)) {
                // Memory ran out: every further element would fail as well.
                const WriteFailure failure = writer->Failure();
                report.status = failure.kind == WriteFailure::Kind::None
                                    ? ConversionStatus::OutOfMemory
                                    : StatusOf(failure);
                report.failureReason =
                    failure.reason.empty() ? "there is not enough memory" : failure.reason;
                return pass;
            }
            ++report.transactionsWritten;
        } else if (writer == nullptr) {
            ++report.transactionsWritten;
        }
    }
    Summarise(reader, counts, kept, pass);
    report.dateOrder = order;
    report.status = ConversionStatus::Converted;
    return pass;
}

void CQIFFile::Summarise(const QifRecordReader& reader, const std::vector<std::size_t>& counts,
                         std::optional<std::size_t> kept, Pass& pass) const {
    ConversionReport& report = pass.report;
    pass.sawDateOption = reader.sawDateOption();
    const auto& accounts = reader.accounts();
    for (std::size_t id = 0; id < counts.size(); ++id) {
        if (counts[id] > 0) {
            const QifAccount& a = accounts[id];
            report.accounts.push_back({id, a.name, a.type, counts[id], a.earliest, a.latest});
        }
    }
    report.account = kept.value_or(AnyChosen() ? accounts.size() : 0);
    if (report.account < accounts.size()) {
        report.startDate = accounts[report.account].earliest;
        report.endDate = accounts[report.account].latest;
        const QifAccount& a = accounts[report.account];
        if (reader.datesReadBothWays() && !pass.sawDateOption && a.readingsDiffer &&
            a.monthFirst.inOrder()) {
            if (!a.dayFirst.inOrder()) {
                report.dateQuestion = DateQuestion::InOrderOnlyMonthFirst;
            } else if (a.dayFirst.earliest != a.dayFirst.latest) {
                report.dateQuestion = DateQuestion::InOrderBothWays;
                report.dayFirstPeriod = {a.dayFirst.earliest, a.dayFirst.latest};
                report.monthFirstPeriod = {a.monthFirst.earliest, a.monthFirst.latest};
            }
        }
    }
    pass.marks = reader.decimalMarks();
    if (const QifCutShort& cut = reader.cutShort(); cut.line > 0) {
        report.cutShortWarning = "The file may be cut short: its last line, '" + cut.excerpt +
                                 "' (line " + std::to_string(cut.line) +
                                 "), has no line end, and its record no '^' to end it. If the "
                                 "download was interrupted, please download the file again.";
    }
    report.recordsWithoutDateOrAmount = reader.droppedRecords();
    report.investmentRecords = reader.investmentRecords();
    report.firstDates = reader.firstDates();
    if (report.accounts.empty()) {
        report.contents = Contents(reader);
    }
    pass.noQif =
        reader.contents().headers == 0 && !AnyDate(accounts) && reader.droppedRecords() > 0;
}

bool CQIFFile::ReadsWholeMonthFirst(std::string_view bytes) const {
    const Pass month = Read(bytes, DateOrder::MonthFirst, DecimalMark::Point, nullptr, CAcctInfo{});
    return month.report.converted() && !month.sawDateOption;
}

ConversionStatus CQIFFile::Hold(const Pass& pass, DateOrder order) const {
    const ConversionReport& report = pass.report;
    if (pass.noQif) {
        return ConversionStatus::NotQif;
    }
    if (AnyChosen()) {
        bool found = false;
        for (const auto& a : report.accounts) {
            found = found || Chosen(a.id, a.name);
        }
        if (!found) {
            return ConversionStatus::AccountNotInFile;
        }
    }
    if (pass.severalAccounts) {
        return ConversionStatus::SeveralAccounts;
    }
    if (report.dateQuestion == DateQuestion::InOrderOnlyMonthFirst &&
        order == DateOrder::DayFirst &&
        (dateOrder_ == DateOrderSetting::FromFile || dateOrder_ == DateOrderSetting::Ask)) {
        return ConversionStatus::DateOrderQuestion;
    }
    if (report.dateQuestion == DateQuestion::InOrderBothWays && order == DateOrder::DayFirst &&
        (dateOrder_ == DateOrderSetting::Ask || (dateOrder_ == DateOrderSetting::FromFile &&
                                                 ShorterReading(report) != DateOrder::DayFirst))) {
        return ConversionStatus::DateOrderQuestion;
    }
    if (!acceptCutShort_ && !report.cutShortWarning.empty()) {
        return ConversionStatus::CutShort;
    }
    if (report.transactionsWritten == 0 && (requireTransactions_ || report.investmentRecords > 0)) {
        return ConversionStatus::NoTransactions;
    }
    return ConversionStatus::Converted;
}

ConversionReport CQIFFile::Save(StatementWriter& writer, ConversionReport report,
                                const CAcctInfo& account) const {
    writer.InsertSTMTStartEndDate(account, report.startDate, report.endDate);
    writer.InsertLEDGERBAL(account, report.endDate);
    if (!writer.SaveFile()) {
        const WriteFailure failure = writer.Failure();
        ConversionReport failed = Failed(StatusOf(failure), failure.reason);
        failed.transactionsWritten = report.transactionsWritten;
        return failed;
    }
    report.statementFile = writer.WrittenFile();
    return report;
}

bool CQIFFile::SettleDecimalMark(const Pass& pass, DecimalMark mark,
                                 ConversionReport& report) const {
    const DecimalMarkEvidence& e = pass.marks;
    if (e.point > 0 && e.comma > 0) {
        // One reading of the file would change the amounts of the other:
        // the mark of fewer amounts (or shown later) is the odd one.
        const bool commaOdd =
            e.comma < e.point || (e.comma == e.point && e.firstComma.line > e.firstPoint.line);
        const QifAmountLine& odd = commaOdd ? e.firstComma : e.firstPoint;
        const QifAmountLine& usual = commaOdd ? e.firstPoint : e.firstComma;
        report = MarkFault(odd, std::string("shows a decimal ") + (commaOdd ? "comma" : "point") +
                                    ", but other amounts of the file show a decimal " +
                                    (commaOdd ? "point" : "comma") + " (such as '" + usual.text +
                                    "' on line " + std::to_string(usual.line) +
                                    "), so its amounts cannot all be read right");
        return false;
    }
    const std::optional<DecimalMark> shown = e.point > 0   ? std::optional(DecimalMark::Point)
                                             : e.comma > 0 ? std::optional(DecimalMark::Comma)
                                                           : std::nullopt;
    if (decimalMark_ != DecimalMarkSetting::FromFile) {
        if (shown && *shown != mark) {
            const QifAmountLine& first = *shown == DecimalMark::Point ? e.firstPoint : e.firstComma;
            report = MarkFault(first, std::string("shows a decimal ") + MarkName(*shown) +
                                          ", not the decimal " + MarkName(mark) +
                                          " the amounts were to be read with");
            return false;
        }
        report.decimalMarkSource = DecimalMarkSource::Setting;
        return true;
    }
    if (shown) {
        report.decimalMark = *shown;
        report.decimalMarkSource = DecimalMarkSource::File;
        // Read with the other mark, only the amounts that read both ways differ.
        return *shown == mark || e.undecided.empty();
    }
    if (!e.undecided.empty()) {
        report.status = ConversionStatus::DecimalMarkQuestion;
        report.decimalMarkExamples = e.undecided;
        return false;
    }
    return true;
}

ConversionReport CQIFFile::Attempt(std::string_view bytes, DateOrder order, DecimalMark mark,
                                   const std::filesystem::path& tsw,
                                   const CAcctInfo& account) const {
    const std::unique_ptr<StatementWriter> writer = makeWriter_();
    writer->SetOverwrite(overwrite_);
    if (!writer->CreateFile(tsw)) {
        return Failed(ConversionStatus::StatementUnwritable, writer->Failure().reason);
    }
    if (!writer->WriteOFXStandardInfo(account)) {
        const WriteFailure failure = writer->Failure();
        return Failed(StatusOf(failure), failure.reason.empty()
                                             ? std::string("the statement could not be started")
                                             : failure.reason);
    }
    Pass pass = Read(bytes, order, mark, writer.get(), account);
    ConversionReport& report = pass.report;
    if (report.status == ConversionStatus::NotQif) {
        // A date that is none only because the file writes its dates month
        // first is worth saying so, when the whole file reads that way.
        report.monthFirstWouldConvert = report.failedDateReadsTheOtherWay && !pass.sawDateOption &&
                                        order == DateOrder::DayFirst && ReadsWholeMonthFirst(bytes);
        if (report.monthFirstWouldConvert) {
            report.dateQuestion = DateQuestion::FailsDayFirst;
        }
        return report;
    }
    if (!report.converted()) {
        return report;
    }
    report.status = Hold(pass, order);
    if (report.status == ConversionStatus::NotQif) {
        report.failureReason = "no QIF header or transaction was found in it";
    }
    if (!report.converted()) {
        return report;
    }
    if (!SettleDecimalMark(pass, mark, report)) {
        if (report.converted() && report.decimalMark != mark) {
            return Attempt(bytes, order, report.decimalMark, tsw, account);
        }
        return report;
    }
    return Save(*writer, std::move(report), account);
}

ConversionReport CQIFFile::Convert(std::string_view bytes, const std::filesystem::path& tsw,
                                   const CAcctInfo& account) const {
    if (std::string why = NotQifText(bytes); !why.empty()) {
        ConversionReport failed = Failed(ConversionStatus::NotQif, std::move(why));
        // An OFX file is a fine file of another kind: its words say what to do.
        failed.reasonAdvises = LooksLikeOfx(bytes);
        return failed;
    }
    const DateOrder first =
        dateOrder_ == DateOrderSetting::MonthFirst ? DateOrder::MonthFirst : DateOrder::DayFirst;
    const DecimalMark mark =
        decimalMark_ == DecimalMarkSetting::Comma ? DecimalMark::Comma : DecimalMark::Point;
    ConversionReport report = Attempt(bytes, first, mark, tsw, account);
    const bool monthFirstLikely = report.dateQuestion != DateQuestion::None &&
                                  (report.dateQuestion != DateQuestion::InOrderBothWays ||
                                   ShorterReading(report) == DateOrder::MonthFirst);
    if (dateOrder_ == DateOrderSetting::FromFile && monthFirstLikely &&
        (report.monthFirstWouldConvert || report.status == ConversionStatus::DateOrderQuestion)) {
        ConversionReport month = Attempt(bytes, DateOrder::MonthFirst, mark, tsw, account);
        if (month.status != ConversionStatus::NotQif) {
            month.dateQuestion = report.dateQuestion;
            report = std::move(month);
        }
    } else if (dateOrder_ == DateOrderSetting::Ask && report.monthFirstWouldConvert) {
        report.status = ConversionStatus::DateOrderQuestion;
    }
    return report;
}

bool CQIFFile::ConvertQIFtoTSW(const std::filesystem::path& sTSWFilePath,
                               const CAcctInfo& cAcctInf) {
    report_ = {};
    if (!open_) {
        report_ = Failed(ConversionStatus::QifUnreadable, "no QIF file is open");
        return false;
    }
    std::error_code ec;
    if (FileExists(sTSWFilePath) && std::filesystem::equivalent(qifPath_, sTSWFilePath, ec)) {
        report_ = Failed(ConversionStatus::StatementUnwritable,
                         "it is the QIF file being converted; please give the converted file a "
                         "name of its own");
        report_.reasonAdvises = true;
        return false;
    }
    if (std::filesystem::is_directory(sTSWFilePath, ec)) {
        report_ = Failed(ConversionStatus::StatementUnwritable,
                         "a folder has that name; please give the converted file a name of its "
                         "own");
        report_.reasonAdvises = true;
        return false;
    }
    try {
        // Each conversion reads the file from its first byte.
        std::string bytes;
        FileError error;
        if (const auto e = ops_.Rewind(file_)) {
            error = {"read", qifPath_, e};
        } else {
            error = ReadToEnd(file_, qifPath_, bytes, ops_);
        }
        if (error.failed()) {
            report_ = Failed(ConversionStatus::QifUnreadable, error.Reason());
            return false;
        }
        report_ = Convert(bytes, sTSWFilePath, cAcctInf);
    } catch (const std::bad_alloc&) {
        report_ = Failed(ConversionStatus::OutOfMemory, "there is not enough memory");
    } catch (const std::length_error&) {
        report_ = Failed(ConversionStatus::OutOfMemory, "there is not enough memory");
    } catch (const XmlError& e) {
        // No parser object could be made for the statement.
        report_ = Failed(ConversionStatus::StatementUnwritable, e.what());
    } catch (const std::overflow_error& e) {
        report_ = Failed(ConversionStatus::StatementUnwritable, e.what());
    }
    return report_.converted();
}

}  // namespace qifimport
