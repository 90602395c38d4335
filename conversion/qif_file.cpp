// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/qif_file.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <variant>

#include "common/text.h"
#include "conversion/csv_conversion.h"
#include "conversion/qif_reader.h"
#include "statement/statement_layout.h"
#include "statement/tsw_file.h"

namespace qifimport {

namespace {

// The writer used when the constructor is given no factory.
std::unique_ptr<StatementWriter> DefaultWriter() {
    return std::make_unique<CTSWFile>();
}

// A report with only a status and a reason; every other field keeps its default, so counts are
// zero and dates empty.
ConversionReport Failed(ConversionStatus status, std::string reason) {
    ConversionReport report;
    report.status = status;
    report.failureReason = std::move(reason);
    return report;
}

// Conflict and out of memory keep their own statuses; None and Unwritable both end as
// StatementUnwritable.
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
    // The keys are lower case and matched against the lowered type, so "Cat" and "CAT" both give
    // "categories"; any other type gives "lists".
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
    // Called only for a file whose report lists no account with transactions.
    const QifContents& c = reader.contents();
    std::vector<std::string> parts;
    if (reader.investmentRecords() > 0) {
        parts.emplace_back("investment records");
    }
    if (c.accountRecords > 0) {
        parts.emplace_back(c.accountRecords == 1 ? "an account's description" : "an account list");
    }
    if (c.listRecords > 0) {
        // With several list types only the first is named, as in "lists such as categories".
        parts.push_back(c.severalListTypes ? "lists such as " + ListWords(c.firstListType)
                                           : ListWords(c.firstListType));
    }
    if (reader.droppedRecords() > 0) {
        parts.emplace_back("records without a date or an amount");
    }
    if (parts.empty()) {
        // Nothing recognised: "only headers" when at least one header was seen, else "nothing".
        return c.headers > 0 ? "only headers" : "nothing";
    }
    std::string text = "only " + parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Commas between parts and "and" before the last: investment records and an account list
        // give "only investment records and an account list".
        text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text;
}

// Different lengths are unequal at once; otherwise each byte is compared after std::tolower.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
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

// Adds a transaction of the account to the statement, with its exact amount
// and its id.
void AddTransaction(CQIFTx tx, std::size_t line, FitidMaker& fitids, Statement& statement) {
    StatementTransaction t;
    // The reader gives every amount with "." as its decimal mark.
    t.amount = Amount::Parse(tx.sAmount()).value_or(Amount{});
    // The id is made while tx is still whole, before it is moved into the transaction.
    t.fitid = TransactionFitid(tx, fitids);
    t.line = line;
    t.tx = std::move(tx);
    statement.transactions.push_back(std::move(t));
}

// For dates in order both ways: the reading whose period is at most a third
// of the other's, if one is.
std::optional<DateOrder> ShorterReading(const ConversionReport& report) {
    // DaysBetween gives 0 for a text that is no date, so an empty period counts as zero days.
    const long day = DaysBetween(report.dayFirstPeriod.start, report.dayFirstPeriod.end);
    const long month = DaysBetween(report.monthFirstPeriod.start, report.monthFirstPeriod.end);
    // Example: 300 days day first and 60 month first: 60 < 300 and 180 <= 300, so month first.
    // Against 150 days neither holds, as 450 exceeds 300, and no reading is preferred.
    if (month < day && month * 3 <= day) {
        return DateOrder::MonthFirst;
    }
    if (day < month && day * 3 <= month) {
        return DateOrder::DayFirst;
    }
    return std::nullopt;
}

ConversionReport MarkFault(const QifAmountLine& amount, const std::string& why) {
    // The amount's text is quoted at the head of the reason, and its line becomes the failing
    // line.
    ConversionReport report = Failed(ConversionStatus::NotQif, "'" + amount.text + "' " + why);
    report.failureLine = amount.line;
    report.failureText = amount.text;
    return report;
}

const char* MarkName(DecimalMark mark) {
    return mark == DecimalMark::Comma ? "comma" : "point";
}

// True when at least one account has an earliest date, that is when any date was read.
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

// Without ops the system's file operations are used; without a factory, DefaultWriter.
CQIFFile::CQIFFile(WriterFactory makeWriter, FileOps* ops)
    : makeWriter_(std::move(makeWriter)), ops_(ops != nullptr ? *ops : SystemFileOps()) {
    if (!makeWriter_) {
        makeWriter_ = DefaultWriter;
    }
}

bool CQIFFile::Chosen(std::size_t id, const std::string& name) const {
    // An id chosen wins over a name chosen; with neither set, no account counts as chosen.
    return qifAccount_ ? id == *qifAccount_ : qifAccountName_ && name == *qifAccountName_;
}

CQIFFile::~CQIFFile() {
    CloseFile();
}

void CQIFFile::CloseFile() {
    // open_ guards the close, so closing twice, or before any open, does nothing.
    if (open_) {
        ops_.Close(file_);
        open_ = false;
    }
}

bool CQIFFile::OpenFile(const std::filesystem::path& sQIFFilePath) {
    // Each open starts with an empty report and drops the file opened before.
    report_ = {};
    CloseFile();
    if (sQIFFilePath.empty()) {
        report_ = Failed(ConversionStatus::QifUnreadable, "no file name was given");
        return false;
    }
    // Only a path that exists and is a folder is refused here; a missing path falls through to
    // OpenRead, whose error message becomes the reason.
    if (FileStatus status; !ops_.TargetStatusAt(sQIFFilePath, status) && status.directory) {
        report_ = Failed(ConversionStatus::QifUnreadable, "it is a folder");
        return false;
    }
    if (const auto e = ops_.OpenRead(sQIFFilePath, true, file_)) {
        report_ = Failed(ConversionStatus::QifUnreadable, e.message());
        return false;
    }
    // qifPath_ is kept for the CSV test by name and for comparing the QIF file with the statement
    // path.
    open_ = true;
    qifPath_ = sQIFFilePath;
    return true;
}

CQIFFile::Pass CQIFFile::Read(std::string_view bytes, DateOrder order, DecimalMark mark) const {
    Pass pass;
    ConversionReport& report = pass.report;
    report.dateOrder = order;
    report.decimalMark = mark;
    // The reader applies order and mark to every date and amount, so reading another way needs a
    // new pass over the bytes.
    QifRecordReader reader(bytes, order, mark);
    // Room is reserved up front; the slack is given back after the loop.
    pass.statement.transactions.reserve(MostRecords(bytes));
    FitidMaker fitids(fitidScheme_);
    std::vector<std::size_t> counts;
    std::optional<std::size_t> kept;
    for (;;) {
        QifRead read = reader.Next();
        auto* transaction = std::get_if<CQIFTx>(&read);
        if (transaction == nullptr) {
            // The first error ends the pass: the report takes the reader's line, reason and
            // excerpt, and nothing after it is read.
            if (auto* error = std::get_if<QifError>(&read)) {
                report.status = ConversionStatus::NotQif;
                report.failureLine = error->line;
                report.failureReason = std::move(error->reason);
                report.failureText = std::move(error->excerpt);
                report.failedDateReadsTheOtherWay = error->dateReadsTheOtherWay;
                pass.sawDateOption = reader.sawDateOption();
                return pass;
            }
            // Neither a transaction nor an error: the reader has reached the end.
            break;
        }
        const std::size_t id = reader.account();
        // counts grows to the highest account id seen; ids without a transaction stay at zero and
        // are left out of the summary.
        if (counts.size() <= id) {
            counts.resize(id + 1);
        }
        ++counts[id];
        // The kept account is fixed once: the first chosen one, or with no choice the first
        // account that holds a transaction.
        if (!kept && (AnyChosen() ? Chosen(id, reader.accounts()[id].name) : true)) {
            kept = id;
        }
        if (!kept || id != *kept) {
            // Another account's transaction: never in this statement, and
            // without a choice there is no statement to save at all.
            pass.severalAccounts = pass.severalAccounts || !AnyChosen();
            ++pass.statement.leftOut.otherAccounts;
            continue;
        }
        // Once a second account shows up without a choice, no further transactions are added; Hold
        // then answers SeveralAccounts, so the statement is not saved.
        if (!pass.severalAccounts) {
            AddTransaction(std::move(*transaction), reader.transactionLine(), fitids,
                           pass.statement);
        }
    }
    // Records of other accounts, lists and the like held no transaction:
    // their room goes back unless it is little.
    auto& transactions = pass.statement.transactions;
    // Example: 1000 reserved and 100 kept leaves 900 spare, more than 12, so the vector is shrunk;
    // slack of at most an eighth is kept.
    if (transactions.capacity() - transactions.size() > transactions.size() / 8) {
        transactions.shrink_to_fit();
    }
    report.transactionsWritten = transactions.size();
    Summarise(reader, counts, kept, pass);
    report.dateOrder = order;
    // Read only means the bytes were read through; Attempt then weighs the pass in Hold.
    report.status = ConversionStatus::Read;
    return pass;
}

void CQIFFile::Summarise(const QifRecordReader& reader, const std::vector<std::size_t>& counts,
                         std::optional<std::size_t> kept, Pass& pass) const {
    ConversionReport& report = pass.report;
    pass.sawDateOption = reader.sawDateOption();
    const auto& accounts = reader.accounts();
    // Accounts are listed by id, in file order, and only those that held a transaction.
    for (std::size_t id = 0; id < counts.size(); ++id) {
        if (counts[id] > 0) {
            const QifAccount& a = accounts[id];
            report.accounts.push_back(
                {id, a.name, a.type, counts[id], a.earliest, a.latest, a.sectionType});
        }
    }
    // With no account kept, a choice gives accounts.size(), an id past every account, so no period
    // is taken; without a choice it is 0.
    report.account = kept.value_or(AnyChosen() ? accounts.size() : 0);
    if (report.account < accounts.size()) {
        report.startDate = accounts[report.account].earliest;
        report.endDate = accounts[report.account].latest;
        const QifAccount& a = accounts[report.account];
        // A date question arises only when the dates read both ways, the file gave no date option,
        // the two readings differ for this account, and month first its dates come in order.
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
    // A line of 0 means the reader found no record cut short at the end.
    if (const QifCutShort& cut = reader.cutShort(); cut.line > 0) {
        report.cutShortWarning = "The file may be cut short: its last line, '" + cut.excerpt +
                                 "' (line " + std::to_string(cut.line) +
                                 "), has no line end, and its record no '^' to end it. If the "
                                 "download was interrupted, please download the file again.";
    }
    report.recordsWithoutDateOrAmount = reader.droppedRecords();
    report.investmentRecords = reader.investmentRecords();
    Statement& statement = pass.statement;
    statement.startDate = report.startDate;
    statement.endDate = report.endDate;
    statement.leftOut.withoutDateOrAmount = report.recordsWithoutDateOrAmount;
    statement.leftOut.investmentRecords = report.investmentRecords;
    // Account records count among the list records left out of the statement.
    statement.leftOut.listRecords =
        reader.contents().listRecords + reader.contents().accountRecords;
    report.firstDates = reader.firstDates();
    if (report.accounts.empty()) {
        const QifContents& c = reader.contents();
        report.contents = Contents(reader);
        // Only investment records: no account records, list records or dropped records beside
        // them.
        report.onlyInvestmentRecords = reader.investmentRecords() > 0 && c.accountRecords == 0 &&
                                       c.listRecords == 0 && reader.droppedRecords() == 0;
    }
    // No header, no date in any account, and some dropped records: the bytes are taken as no QIF
    // at all.
    pass.noQif =
        reader.contents().headers == 0 && !AnyDate(accounts) && reader.droppedRecords() > 0;
}

bool CQIFFile::ReadsWholeMonthFirst(std::string_view bytes) const {
    // A whole second pass month first with a decimal point; readable means it ended without a line
    // error.
    const Pass month = Read(bytes, DateOrder::MonthFirst, DecimalMark::Point);
    return month.report.readable() && !month.sawDateOption;
}

ConversionStatus CQIFFile::Hold(const Pass& pass, DateOrder order) const {
    const ConversionReport& report = pass.report;
    // The checks run in order of precedence: a file that is no QIF hides every other answer, and
    // an account missing from the file is said before several accounts.
    if (pass.noQif) {
        return ConversionStatus::NotQif;
    }
    if (AnyChosen()) {
        bool found = false;
        for (const auto& a : report.accounts) {
            // The chosen account counts as found only when it held a transaction, as
            // report.accounts lists no other.
            found = found || Chosen(a.id, a.name);
        }
        if (!found) {
            return ConversionStatus::AccountNotInFile;
        }
    }
    if (pass.severalAccounts) {
        return ConversionStatus::SeveralAccounts;
    }
    // A month-first pass never asks this; the question stands when the order is taken from the
    // file or the caller wants to be asked.
    if (report.dateQuestion == DateQuestion::InOrderOnlyMonthFirst &&
        order == DateOrder::DayFirst &&
        (dateOrder_ == DateOrderSetting::FromFile || dateOrder_ == DateOrderSetting::Ask)) {
        return ConversionStatus::DateOrderQuestion;
    }
    // In order both ways: Ask always asks; FromFile asks unless the day-first period is the
    // clearly shorter one.
    if (report.dateQuestion == DateQuestion::InOrderBothWays && order == DateOrder::DayFirst &&
        (dateOrder_ == DateOrderSetting::Ask || (dateOrder_ == DateOrderSetting::FromFile &&
                                                 ShorterReading(report) != DateOrder::DayFirst))) {
        return ConversionStatus::DateOrderQuestion;
    }
    if (!acceptCutShort_ && !report.cutShortWarning.empty()) {
        return ConversionStatus::CutShort;
    }
    // No transactions is refused when the caller requires some, or when investment records show
    // the file held what a bank or card statement cannot take.
    if (report.transactionsWritten == 0 && (requireTransactions_ || report.investmentRecords > 0)) {
        return ConversionStatus::NoTransactions;
    }
    return ConversionStatus::Read;
}

ConversionReport CQIFFile::Save(const std::filesystem::path& tsw, const CAcctInfo& account,
                                const std::vector<bool>& keep,
                                const std::optional<Amount>& closingBalance) const {
    const std::unique_ptr<StatementWriter> writer = makeWriter_();
    // The overwrite setting reaches the writer before the file is created.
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
    // The report of the read is the base, so its dates, marks and counts carry over; only
    // transactionsWritten is counted anew.
    ConversionReport report = read_;
    report.transactionsWritten = 0;
    const auto& transactions = statement_.transactions;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        // An empty keep writes every transaction; otherwise only indexes below keep.size() marked
        // true are written: keep {true, false} with three transactions writes the first only.
        if (!keep.empty() && (i >= keep.size() || !keep[i])) {
            continue;
        }
        if (!writer->WriteStatementTrans(transactions[i], account)) {
            // Memory ran out: every further element would fail as well.
            const WriteFailure failure = writer->Failure();
            ConversionReport failed =
                Failed(failure.kind == WriteFailure::Kind::None ? ConversionStatus::OutOfMemory
                                                                : StatusOf(failure),
                       failure.reason.empty() ? kNotEnoughMemory : failure.reason);
            // The count already written is carried into the failed report.
            failed.transactionsWritten = report.transactionsWritten;
            return failed;
        }
        ++report.transactionsWritten;
    }
    writer->InsertSTMTStartEndDate(account, report.startDate, report.endDate);
    // The closing balance is handed over before InsertLEDGERBAL writes the ledger balance.
    if (closingBalance) {
        writer->SetLedgerBalance(closingBalance->Text());
    }
    writer->InsertLEDGERBAL(account, report.endDate);
    if (!writer->SaveFile()) {
        const WriteFailure failure = writer->Failure();
        ConversionReport failed = Failed(StatusOf(failure), failure.reason);
        failed.transactionsWritten = report.transactionsWritten;
        return failed;
    }
    report.status = ConversionStatus::Converted;
    // The identity lets the caller tell later whether the path still names the file written.
    report.statementFile = writer->WrittenFile();
    return report;
}

bool CQIFFile::SettleDecimalMark(const Pass& pass, DecimalMark mark,
                                 ConversionReport& report) const {
    const DecimalMarkEvidence& e = pass.marks;
    // Both kinds shown means no one mark reads every amount right, so the file is refused whatever
    // the setting.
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
    // Both kinds cannot be counted here, so shown is the one kind that appeared, if any.
    const std::optional<DecimalMark> shown = e.point > 0   ? std::optional(DecimalMark::Point)
                                             : e.comma > 0 ? std::optional(DecimalMark::Comma)
                                                           : std::nullopt;
    // A named mark stands unless an amount shows the other kind; amounts that read both ways are
    // then read with the named one.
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
    // The report takes the file's mark even when the pass used the other; false then has Attempt
    // read again with the shown mark whenever some amounts read both ways.
    if (shown) {
        report.decimalMark = *shown;
        report.decimalMarkSource = DecimalMarkSource::File;
        // Read with the other mark, only the amounts that read both ways differ.
        return *shown == mark || e.undecided.empty();
    }
    // No amount shows a mark, yet some read both ways: the caller is asked, with those amounts as
    // examples.
    if (!e.undecided.empty()) {
        report.status = ConversionStatus::DecimalMarkQuestion;
        report.decimalMarkExamples = e.undecided;
        return false;
    }
    return true;
}

CQIFFile::Pass CQIFFile::Attempt(std::string_view bytes, DateOrder order, DecimalMark mark,
                                 const CAcctInfo& account) const {
    Pass pass = Read(bytes, order, mark);
    ConversionReport& report = pass.report;
    // A line error ends the attempt here, without Hold or the mark checks.
    if (report.status == ConversionStatus::NotQif) {
        // A date that is none only because the file writes its dates month
        // first is worth saying so, when the whole file reads that way.
        report.monthFirstWouldConvert = report.failedDateReadsTheOtherWay && !pass.sawDateOption &&
                                        order == DateOrder::DayFirst && ReadsWholeMonthFirst(bytes);
        if (report.monthFirstWouldConvert) {
            report.dateQuestion = DateQuestion::FailsDayFirst;
        }
        return pass;
    }
    if (!report.readable()) {
        return pass;
    }
    report.status = Hold(pass, order);
    if (report.status == ConversionStatus::NotQif) {
        // Hold's NotQif carries no reason from the reader, so one is set here.
        report.failureReason = "no QIF header or transaction was found in it";
    }
    if (!report.readable()) {
        return pass;
    }
    if (!SettleDecimalMark(pass, mark, report)) {
        // The file's mark differs from the one used: the bytes are read again with it; that
        // attempt reads with the shown mark, so it settles and the recursion ends there.
        if (report.readable() && report.decimalMark != mark) {
            return Attempt(bytes, order, report.decimalMark, account);
        }
        return pass;
    }
    Warn(account, pass);
    return pass;
}

void CQIFFile::Warn(const CAcctInfo& account, Pass& pass) const {
    std::vector<std::string>& warnings = pass.statement.warnings;
    const ConversionReport& report = pass.report;
    for (const auto& a : report.accounts) {
        // Only the converted account is weighed.
        if (a.id != report.account) {
            continue;
        }
        // An account record's type says more than the section's header.
        const std::string& type = a.type.empty() ? a.sectionType : a.type;
        const bool cardFile = EqualsIgnoringCase(type, "CCard");
        const bool bankFile = EqualsIgnoringCase(type, "Bank") || EqualsIgnoringCase(type, "Cash");
        // A type that does not fit the account is a warning in the statement, not a failure.
        if (cardFile && !IsCreditCard(account)) {
            warnings.push_back("the file is a credit card's (!Type:" + type +
                               ") and the account is a bank account");
        } else if (bankFile && IsCreditCard(account)) {
            warnings.push_back("the file is a bank account's (!Type:" + type +
                               ") and the account is a credit card");
        }
    }
    // Said only when the file itself did not name its date order.
    if (report.dateOrder == DateOrder::MonthFirst && !pass.sawDateOption) {
        warnings.emplace_back("the dates were read month first (month/day/year)");
    }
    // Amounts that read both ways, read with a mark from the file or a setting: the warning quotes
    // the first of them and the mark used.
    if (!pass.marks.undecided.empty() && report.decimalMarkSource != DecimalMarkSource::NotNeeded) {
        warnings.push_back("amounts such as '" + pass.marks.undecided.front().text +
                           "' were read with " + DecimalMarkWords(report));
    }
    if (!report.cutShortWarning.empty()) {
        warnings.push_back(report.cutShortWarning);
    }
}

CQIFFile::Pass CQIFFile::Convert(std::string_view bytes, const CAcctInfo& account) const {
    // The CSV test comes first, so a CSV file never reaches the QIF checks.
    if (IsCsvFile(qifPath_, bytes)) {
        return ConvertCsvFile(bytes);
    }
    if (const NotQif why = WhyNotQif(bytes); why != NotQif::None) {
        Pass pass;
        pass.report = Failed(ConversionStatus::NotQif, NotQifWords(why));
        // An OFX file is a fine file of another kind: its words say what to do.
        pass.report.reasonAdvises = why == NotQif::Ofx;
        return pass;
    }
    // Only a MonthFirst setting starts month first; FromFile and Ask both start day first.
    const DateOrder first =
        dateOrder_ == DateOrderSetting::MonthFirst ? DateOrder::MonthFirst : DateOrder::DayFirst;
    const DecimalMark mark =
        decimalMark_ == DecimalMarkSetting::Comma ? DecimalMark::Comma : DecimalMark::Point;
    Pass pass = Attempt(bytes, first, mark, account);
    ConversionReport& report = pass.report;
    // Month first is likely for any date question but InOrderBothWays, which counts only when the
    // month-first period is the clearly shorter one.
    const bool monthFirstLikely = report.dateQuestion != DateQuestion::None &&
                                  (report.dateQuestion != DateQuestion::InOrderBothWays ||
                                   ShorterReading(report) == DateOrder::MonthFirst);
    // With the order taken from the file, a likely month-first file is read again month first;
    // that pass replaces the first unless it fails on a line, and keeps the first pass's question
    // for the report.
    if (dateOrder_ == DateOrderSetting::FromFile && monthFirstLikely &&
        (report.monthFirstWouldConvert || report.status == ConversionStatus::DateOrderQuestion)) {
        Pass month = Attempt(bytes, DateOrder::MonthFirst, mark, account);
        if (month.report.status != ConversionStatus::NotQif) {
            month.report.dateQuestion = report.dateQuestion;
            pass = std::move(month);
        }
    } else if (dateOrder_ == DateOrderSetting::Ask && report.monthFirstWouldConvert) {
        report.status = ConversionStatus::DateOrderQuestion;
    }
    return pass;
}

bool CQIFFile::StatementPathFits(const std::filesystem::path& tsw) {
    FileStatus target;
    // TargetStatusAt gives an error when it fails, so there is true when the path exists.
    const bool there = !ops_.TargetStatusAt(tsw, target);
    FileStatus qif;
    // The same identity as the QIF file means writing would replace the file being converted.
    if (there && !target.directory && !ops_.TargetStatusAt(qifPath_, qif) &&
        qif.identity == target.identity) {
        report_ = Failed(ConversionStatus::StatementUnwritable,
                         "it is the QIF file being converted; please give the converted file a "
                         "name of its own");
        report_.reasonAdvises = true;
        return false;
    }
    if (there && target.directory) {
        report_ = Failed(ConversionStatus::StatementUnwritable,
                         "a folder has that name; please give the converted file a name of its "
                         "own");
        report_.reasonAdvises = true;
        return false;
    }
    return true;
}

CQIFFile::Pass CQIFFile::ConvertCsvFile(std::string_view bytes) const {
    CsvConversion csv = ConvertCsv(bytes, csv_);
    Pass pass;
    pass.report = std::move(csv.report);
    pass.statement = std::move(csv.statement);
    if (pass.report.status == ConversionStatus::Read) {
        // The same month-first warning as for QIF; a CSV file has no date option to leave it out.
        if (pass.report.dateOrder == DateOrder::MonthFirst) {
            pass.statement.warnings.emplace_back(
                "the dates were read month first (month/day/year)");
        }
        // An empty CSV statement passes unless the caller requires transactions.
        if (pass.statement.transactions.empty() && requireTransactions_) {
            pass.report.status = ConversionStatus::NoTransactions;
        }
    }
    return pass;
}

bool CQIFFile::ReadQIF(const CAcctInfo& cAcctInf) {
    // Each read clears the earlier report, the read report and the statement, so a failed read
    // leaves nothing for WriteTSW to write.
    report_ = {};
    read_ = {};
    statement_ = {};
    if (!open_) {
        report_ = Failed(ConversionStatus::QifUnreadable, "no QIF file is open");
        return false;
    }
    try {
        // Each reading starts from the file's first byte.
        std::string bytes;
        FileError error;
        // The file is rewound first, so reading again after an earlier ReadQIF still gives the
        // whole file.
        if (const auto e = ops_.Rewind(file_)) {
            error = {FileOperation::Read, qifPath_, e};
        } else {
            error = ReadToEnd(file_, qifPath_, bytes, ops_);
        }
        if (error.failed()) {
            report_ = Failed(ConversionStatus::QifUnreadable, error.Reason());
            // No bytes are passed, as none were read; the flag lets the message speak of a CSV
            // file.
            report_.csv = IsCsvFile(qifPath_, {});
            return false;
        }
        Pass pass = Convert(bytes, cAcctInf);
        report_ = std::move(pass.report);
        if (report_.status == ConversionStatus::Read) {
            statement_ = std::move(pass.statement);
            // read_ keeps the read's report apart from report_, which later calls overwrite; Save
            // starts from it.
            read_ = report_;
        }
    } catch (const std::bad_alloc&) {
        // Memory failures anywhere in reading become OutOfMemory with the standard words.
        report_ = Failed(ConversionStatus::OutOfMemory, kNotEnoughMemory);
    } catch (const std::length_error&) {
        report_ = Failed(ConversionStatus::OutOfMemory, kNotEnoughMemory);
    }
    return report_.status == ConversionStatus::Read;
}

bool CQIFFile::WriteTSW(const std::filesystem::path& sTSWFilePath, const CAcctInfo& cAcctInf,
                        const std::vector<bool>& keep,
                        const std::optional<Amount>& closingBalance) {
    // WriteTSW needs a ReadQIF that ended with status Read; otherwise it answers NotRun.
    if (read_.status != ConversionStatus::Read) {
        report_ = Failed(ConversionStatus::NotRun, "the QIF file was not read");
        return false;
    }
    if (!StatementPathFits(sTSWFilePath)) {
        return false;
    }
    try {
        // The exceptions caught below become failed reports, so WriteTSW returns false for them
        // instead of throwing.
        report_ = Save(sTSWFilePath, cAcctInf, keep, closingBalance);
    } catch (const std::bad_alloc&) {
        report_ = Failed(ConversionStatus::OutOfMemory, kNotEnoughMemory);
    } catch (const std::length_error&) {
        report_ = Failed(ConversionStatus::OutOfMemory, kNotEnoughMemory);
    } catch (const XmlError& e) {
        // No parser object could be made for the statement.
        report_ = Failed(ConversionStatus::StatementUnwritable, e.what());
    } catch (const std::overflow_error& e) {
        report_ = Failed(ConversionStatus::StatementUnwritable, e.what());
    }
    return report_.converted();
}

bool CQIFFile::ConvertQIFtoTSW(const std::filesystem::path& sTSWFilePath,
                               const CAcctInfo& cAcctInf) {
    // The path is checked first, so a path that can never be written is
    // said before the file is read.
    report_ = {};
    // Without an open file the path check is skipped; ReadQIF then reports that no QIF file is
    // open.
    if (open_ && !StatementPathFits(sTSWFilePath)) {
        return false;
    }
    // Writing runs only after a read that ended with status Read.
    return ReadQIF(cAcctInf) && WriteTSW(sTSWFilePath, cAcctInf);
}

}  // namespace qifimport
