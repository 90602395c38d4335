// SPDX-License-Identifier: GPL-3.0-or-later
// qif2tsw: converts a QIF file into a TSW statement file from the command
// line, with the same reader and writer as the desktop program.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "common/app_folder.h"
#include "common/file_io.h"
#include "common/kept_till_exit.h"
#include "common/message_box.h"
#include "common/program_arguments.h"
#include "common/utf8.h"
#include "common/version_text.h"
#include "conversion/account_list.h"
#include "conversion/qif_fields.h"
#include "conversion/qif_file.h"
#include "ledger/ledger.h"
#include "statement/tsw_file.h"
#include "tools/qif2tsw/cli_text.h"
#include "tools/qif2tsw/csv_options.h"
#include "xmldoc/libxml_arena.h"

namespace {

using namespace qifimport;
namespace fs = std::filesystem;

// Messages have nobody to ask here; they go to stderr.
class StderrMessages final : public Messages {
  public:
    int Show(const std::string& text, int, const std::string& title) override {
        std::cerr << title << ": " << text << '\n';
        return answer::kOk;
    }
};

struct Options {
    std::optional<std::string> account;
    std::optional<fs::path> accountList;
    std::optional<std::string> acctType, currency, acctNum, branch, bid;
    std::optional<std::string> qifAccount;
    DateOrderSetting dateOrder = DateOrderSetting::DayFirst;
    DecimalMarkSetting decimalMark = DecimalMarkSetting::FromFile;
    bool acceptTruncated = false;
    FitidScheme fitids = FitidScheme::Content;
    bool force = false;
    bool quiet = false;
    // Print the review and write nothing.
    bool dryRun = false;
    bool noLedger = false;
    bool skipHandedOff = false;
    std::optional<std::string> closingBalance;
    // A CSV file's profile: a saved one's name or a file, or a file to save.
    std::optional<std::string> csvProfile, csvProfileFrom;
    // Print a profile guessed from INPUT and convert nothing.
    bool csvGuess = false;
    // --date-order was given: it also answers a CSV file's question.
    bool dateOrderGiven = false;
    std::vector<std::string> files;
};

// How a run ends before it converts: with this exit status.
struct Exit {
    int status;
};

Exit UsageError(const std::string& message) {
    std::cerr << "qif2tsw: " << message << '\n' << cli::UsageHint() << '\n';
    return {2};
}

// The value after an option, or nothing when the arguments end.
std::optional<std::string> Value(const std::vector<std::string>& args, std::size_t& i) {
    if (++i >= args.size()) {
        return std::nullopt;
    }
    return args[i];
}

// Options that take a word from a short list.
std::optional<Exit> Choice(std::string_view arg, const std::optional<std::string>& value,
                           Options& options) {
    if (arg == "--date-order") {
        options.dateOrderGiven = value != "auto";
        if (value == "day-first") {
            options.dateOrder = DateOrderSetting::DayFirst;
        } else if (value == "month-first") {
            options.dateOrder = DateOrderSetting::MonthFirst;
        } else if (value == "auto") {
            options.dateOrder = DateOrderSetting::FromFile;
        } else {
            return UsageError(cli::DateOrderValues());
        }
    } else if (arg == "--decimal-mark") {
        if (value == "point" || value == "comma") {
            options.decimalMark =
                *value == "point" ? DecimalMarkSetting::Point : DecimalMarkSetting::Comma;
        } else if (value == "auto") {
            options.decimalMark = DecimalMarkSetting::FromFile;
        } else {
            return UsageError(cli::DecimalMarkValues());
        }
    } else if (value == "content" || value == "sequence") {
        options.fitids = *value == "content" ? FitidScheme::Content : FitidScheme::Sequence;
    } else {
        return UsageError(cli::FitidValues());
    }
    return std::nullopt;
}

// One option and its value; an exit for --help, --version and usage errors.
std::optional<Exit> Option(const std::vector<std::string>& args, std::size_t& i, Options& options) {
    const std::string arg = args[i];
    if (arg == "-h" || arg == "--help") {
        std::cout << cli::Usage(utf8::FromPath(DefaultAccountListPath()));
        return Exit{0};
    }
    if (arg == "--version") {
        std::cout << VersionText("qif2tsw", QIFIMPORT_VERSION);
        return Exit{0};
    }
    const std::pair<const char*, bool*> flags[] = {
        {"--force", &options.force},
        {"-q", &options.quiet},
        {"--quiet", &options.quiet},
        {"--accept-truncated", &options.acceptTruncated},
        {"--dry-run", &options.dryRun},
        {"--no-ledger", &options.noLedger},
        {"--skip-handed-off", &options.skipHandedOff},
        {"--csv-guess", &options.csvGuess},
    };
    for (const auto& [name, flag] : flags) {
        if (arg == name) {
            *flag = true;
            return std::nullopt;
        }
    }
    const std::pair<const char*, std::optional<std::string>*> fields[] = {
        {"--account", &options.account},        {"--acct-type", &options.acctType},
        {"--currency", &options.currency},      {"--acct-num", &options.acctNum},
        {"--branch", &options.branch},          {"--bid", &options.bid},
        {"--qif-account", &options.qifAccount}, {"--closing-balance", &options.closingBalance},
        {"--csv-profile", &options.csvProfile}, {"--csv-profile-from", &options.csvProfileFrom},
    };
    std::optional<std::string>* field = nullptr;
    for (const auto& [name, target] : fields) {
        if (arg == name) {
            field = target;
        }
    }
    const bool choice = arg == "--date-order" || arg == "--decimal-mark" || arg == "--fitid";
    if (field == nullptr && !choice && arg != "--account-list") {
        return UsageError(cli::UnknownOption(arg));
    }
    const std::optional<std::string> value = Value(args, i);
    if (!value) {
        return UsageError(cli::NeedsValue(arg));
    }
    if (choice) {
        return Choice(arg, value, options);
    }
    if (arg == "--account-list") {
        options.accountList = utf8::ToPath(*value);
    } else {
        *field = value;
    }
    return std::nullopt;
}

std::variant<Options, Exit> ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (const auto exit = Option(args, i, options)) {
            return *exit;
        }
    }
    return options;
}

// The checks of the arguments that need no conversion.
std::optional<Exit> CheckArguments(const Options& options) {
    // A dry run writes nothing, so it needs no statement to write.
    if (options.files.size() != 2 && !(options.dryRun && options.files.size() == 1)) {
        return UsageError(cli::TwoFiles());
    }
    if (options.accountList && !options.account) {
        return UsageError(cli::AccountListWithoutAccount());
    }
    if (!options.account && !options.acctNum) {
        return UsageError(cli::NoAccount());
    }
    if (options.files.size() == 1) {
        return std::nullopt;
    }
    const std::string& output = options.files[1];
    if (output == "-" || options.dryRun) {
        return std::nullopt;
    }
    if (!CTSWFile::IsStatementName(utf8::ToPath(output))) {
        return UsageError(cli::NotTswName(output));
    }
    // A path whose state cannot be read (no access to its folder, a loop of
    // links, a name too long) is left to the conversion, which says why it
    // cannot write there.
    FileStatus status;
    const bool there = !SystemFileOps().StatusAt(utf8::ToPath(output), status);
    if (there && status.directory) {
        return UsageError(cli::OutputIsFolder(output));
    }
    if (!options.force && there) {
        return UsageError(cli::OutputExists(output));
    }
    return std::nullopt;
}

// The account of the statement: from the account list, then the options.
std::optional<Exit> ChooseAccount(const Options& options, CAcctInfo& account) {
    if (options.account) {
        const fs::path listPath = options.accountList.value_or(DefaultAccountListPath());
        const std::string shown = utf8::FromPath(listPath);
        const AccountList list = ReadAccountList(listPath);
        if (list.status == AccountList::Status::Missing) {
            return UsageError(cli::AccountListMissing(shown));
        }
        if (list.why == OwnFileRead::Why::OutOfMemory) {
            std::cerr << cli::OutOfMemory() << '\n';
            return Exit{1};
        }
        if (list.status == AccountList::Status::Ignored) {
            return UsageError(cli::AccountListIgnored(shown, list.ignoredReason));
        }
        const CAcctInfo* found = list.Find(*options.account);
        if (found == nullptr) {
            return UsageError(cli::NoSuchAccount(*options.account, shown, list.Names()));
        }
        account = *found;
    }
    const std::pair<const std::optional<std::string>*, std::string*> overrides[] = {
        {&options.acctType, &account.AcctType}, {&options.currency, &account.CurDef},
        {&options.acctNum, &account.AcctNum},   {&options.branch, &account.BranchNum},
        {&options.bid, &account.BID},
    };
    for (const auto& [value, field] : overrides) {
        if (*value) {
            *field = **value;
        }
    }
    return std::nullopt;
}

// Reads the QIF file into the reader's statement; the report says how it
// went.
ConversionReport Read(const Options& options, const CAcctInfo& account, CQIFFile& reader,
                      const cli::CsvProfileChoice& csv) {
    reader.SetDateOrder(options.dateOrder);
    reader.SetDecimalMark(options.decimalMark);
    reader.SetFitidScheme(options.fitids);
    // Nobody reviews the statement before it is imported: a file that may
    // be cut short is refused unless the user accepts it.
    reader.SetAcceptCutShort(options.acceptTruncated);
    reader.SetQifAccountName(options.qifAccount);
    if (options.dateOrderGiven) {
        reader.SetCsvDateOrder(options.dateOrder == DateOrderSetting::MonthFirst
                                   ? CsvDateOrder::Mdy
                                   : CsvDateOrder::Dmy);
    }
    // An empty statement hands nothing useful and would pass for a success.
    reader.SetRequireTransactions(true);
    // Without --force nothing may be replaced, not even a statement that
    // another run writes while this one converts; with it, only the file
    // that was there when this run began, as the dialog's Yes does.
    const bool file = options.files.size() > 1 && options.files[1] != "-";
    reader.SetOverwrite(options.force && file
                            ? Overwrite::Only(IdentityAt(utf8::ToPath(options.files[1])))
                            : Overwrite::None());
    reader.SetCsvProfiles(CsvProfileStore(CsvProfileFolder()).Profiles());
    reader.SetCsvProfile(csv.profile);
    if (reader.OpenFile(utf8::ToPath(options.files[0]))) {
        reader.ReadQIF(account);
    }
    return reader.Report();
}

// What the ledger marks, and which transactions go into the statement.
struct Selection {
    LedgerRead given;
    std::vector<Mark> marks;
    std::vector<bool> keep;
};

Selection Select(const Options& options, const Ledger& ledger, const CAcctInfo& account,
                 const Statement& statement) {
    Selection selection;
    if (!options.noLedger || options.skipHandedOff || options.dryRun) {
        selection.given = ledger.Read(LedgerKey::Of(account));
    }
    selection.marks = MatchStatement(selection.given.entries, statement);
    selection.keep.assign(statement.transactions.size(), true);
    if (options.skipHandedOff) {
        for (std::size_t i = 0; i < selection.marks.size(); ++i) {
            selection.keep[i] = selection.marks[i].kind != MarkKind::HandedOff;
        }
    }
    return selection;
}

// Turns a message for a window into lines for a terminal: a paragraph
// break (CR LF CR LF) and a line break (CR LF) each become one LF.
std::string ForTerminal(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, 4) == "\r\n\r\n") {
            lines += '\n';
            i += 4;
        } else if (text.substr(i, 2) == "\r\n") {
            lines += '\n';
            i += 2;
        } else {
            lines += text[i++];
        }
    }
    return lines;
}

int ReportFailure(const Options& options, const ConversionReport& report) {
    switch (report.status) {
        case ConversionStatus::SeveralAccounts:
            std::cerr << cli::PickAnAccount(report) << '\n';
            return 1;
        case ConversionStatus::AccountNotInFile:
            std::cerr << cli::NoSuchQifAccount(options.qifAccount.value_or(""), report) << '\n';
            return 1;
        case ConversionStatus::StatementConflict:
            std::cerr << (options.force ? cli::StatementChanged(options.files[1])
                                        : cli::StatementAppeared(options.files[1]))
                      << '\n';
            return 1;
        case ConversionStatus::DateOrderQuestion:
            std::cerr << cli::BothOrdersFit(report) << '\n';
            return 1;
        case ConversionStatus::CsvProfileNeeded:
            std::cerr << cli::CsvProfileNeeded(report, options.files[0]) << '\n';
            return 1;
        default:
            break;
    }
    const std::string output = options.files.size() > 1 ? options.files[1] : std::string();
    std::cerr << ForTerminal(FailureMessage(report, options.files[0], output)) << "\n";
    if (report.status == ConversionStatus::DecimalMarkQuestion) {
        std::cerr << cli::DecimalMarkHint() << '\n';
    } else if (report.status == ConversionStatus::CutShort) {
        std::cerr << cli::CutShortHint() << '\n';
    } else if (report.monthFirstWouldConvert) {
        std::cerr << cli::MonthFirstHint() << '\n';
    } else if (report.failedDateReadsTheOtherWay && report.dateOrder == DateOrder::MonthFirst) {
        std::cerr << cli::DayFirstHint() << '\n';
    }
    return 1;
}

// Standard output for a statement written there as it is made, with no
// file in between; the first failure is kept with the system's reason.
class StandardOutput {
  public:
    StandardOutput() { BinaryStandardOutput(); }

    bool Write(std::string_view bytes) {
        if (error_) {
            return false;
        }
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            Failed();
        }
        return !error_;
    }
    // Makes what is buffered reach the descriptor; false when anything failed.
    bool Finish() {
        errno = 0;
        if (!error_ && std::fflush(stdout) != 0) {
            Failed();
        }
        return !error_;
    }
    bool failed() const { return static_cast<bool>(error_); }
    // The one line that says the statement did not reach standard output.
    std::string Message() const {
        return "qif2tsw: the statement could not be written to standard output: " +
               error_.message();
    }

  private:
    void Failed() {
        error_ = errno != 0 ? std::error_code(errno, std::generic_category())
                            : std::make_error_code(std::errc::io_error);
    }

    std::error_code error_;
};

// The closing balance given, read with the file's decimal mark; an exit
// when it is no amount.
std::variant<std::optional<Amount>, Exit> ClosingBalance(const Options& options,
                                                         const ConversionReport& read,
                                                         const Statement& statement) {
    if (!options.closingBalance) {
        return statement.closingBalance;  // the bank file's own, where it gives one
    }
    const auto cleaned = CleanQifAmount(*options.closingBalance, read.decimalMark);
    std::optional<Amount> balance = cleaned ? Amount::Parse(*cleaned) : std::nullopt;
    if (!balance) {
        return UsageError(cli::NotABalance(*options.closingBalance));
    }
    return balance;
}

// What comes before anything is written: the review of a dry run, the
// ledger's problem, the end when nothing is new. The exit status when the
// run ends there.
std::optional<int> Reviewed(const Options& options, const ConversionReport& read,
                            const CAcctInfo& account, const Statement& statement,
                            const Selection& selection) {
    if (options.dryRun) {
        std::cout << cli::Review(read, account, statement, selection.marks, selection.given.Note(),
                                 selection.keep);
        return 0;
    }
    if (!selection.given.problem.empty()) {
        std::cerr << "qif2tsw: " << selection.given.Note() << '\n';
    }
    if (std::find(selection.keep.begin(), selection.keep.end(), true) == selection.keep.end()) {
        std::cerr << cli::NothingNew(options.files[0]) << '\n';
        return 1;
    }
    return std::nullopt;
}

// The exit status once the statement was written, with what went wrong
// said.
int Written(const Options& options, const ConversionReport& report,
            std::optional<StandardOutput>& out) {
    // A closed pipe or a full disk behind a redirect: the statement did not
    // reach the reader, whatever part of it did.
    if (out && (out->failed() || (report.converted() && !out->Finish()))) {
        std::cerr << out->Message() << '\n';
        return 1;
    }
    if (!report.converted()) {
        return ReportFailure(options, report);
    }
    if (!report.cutShortWarning.empty()) {
        std::cerr << "qif2tsw: " << report.cutShortWarning << '\n';
    }
    return 0;
}

// Notes in the account's ledger what the statement `name` holds: what it
// holds is what this account was given.
void Note(const Ledger& ledger, const CAcctInfo& account, const Statement& statement,
          const std::vector<bool>& keep, const std::string& name) {
    const LedgerWrite noted =
        ledger.Append(LedgerKey::Of(account),
                      EntriesFor(statement, keep, name, HandedOffTime(std::time(nullptr))));
    if (noted.failed()) {
        std::cerr << "qif2tsw: " << cli::NotNoted(noted.problem) << '\n';
    }
}

// --csv-guess: the profile guessed from INPUT, on standard output.
int GuessCsvProfile(const Options& options) {
    if (options.files.size() != 1) {
        return UsageError(cli::GuessNeedsOneFile()).status;
    }
    std::string problem;
    const std::optional<std::string> text = cli::GuessedProfileText(options.files[0], problem);
    if (!text) {
        std::cerr << "qif2tsw: " << problem << '\n';
        return 1;
    }
    std::cout << *text;
    return 0;
}

// Reads, reviews, writes and notes: the run once its arguments are sound.
int Convert(const Options& options, const cli::CsvProfileChoice& csv, const CAcctInfo& account) {
    StderrMessages messages;
    const bool toStandardOutput = options.files.size() > 1 && options.files[1] == "-";
    std::optional<StandardOutput> out;
    // The program ends right after the conversion: the statement read is
    // left to the system, which takes it back faster than its destructors
    // would.
    CQIFFile& reader = KeepTillExit(std::make_unique<CQIFFile>([&] {
        auto writer = std::make_unique<CTSWFile>(Libxml2ParserFactory(), &messages);
        writer->SetFitidScheme(options.fitids);
        writer->SetDocumentFreedByArena(libxml_arena::Installed());
        if (toStandardOutput) {
            out.emplace();
            writer->SetOutput([&out](std::string_view bytes) { return out->Write(bytes); });
        }
        return writer;
    }));
    const ConversionReport read = Read(options, account, reader, csv);
    if (read.status != ConversionStatus::Read) {
        return ReportFailure(options, read);
    }
    const auto balance = ClosingBalance(options, read, reader.statement());
    if (const auto* exit = std::get_if<Exit>(&balance)) {
        return exit->status;
    }
    const Ledger ledger(DefaultLedgerFolder());
    const Selection& selection = KeepTillExit(
        std::make_unique<Selection>(Select(options, ledger, account, reader.statement())));
    if (const auto status = Reviewed(options, read, account, reader.statement(), selection)) {
        return *status;
    }
    const fs::path output = utf8::ToPath(options.files[1]);
#if defined(__GLIBC__)
    // What reading needed only for a while (a CSV file's rows and cells)
    // goes back to the system before the document is built beside the
    // statement: the arena cannot use it.
    malloc_trim(0);
#endif
    const libxml_arena::Checkpoint beforeDocument = libxml_arena::Mark();
    reader.WriteTSW(output, account, selection.keep, std::get<std::optional<Amount>>(balance));
    // The statement's document is gone: its pages go back to the system
    // before the ledger is written, rather than staying resident beside it.
    libxml_arena::ReleaseSince(beforeDocument);
    const ConversionReport& report = reader.Report();
    if (const int status = Written(options, report, out); status != 0) {
        return status;
    }
    if (!options.noLedger) {
        Note(ledger, account, reader.statement(), selection.keep,
             toStandardOutput ? std::string("-") : utf8::FromPath(output.filename()));
    }
    if (!options.quiet && !toStandardOutput) {
        std::cout << cli::Summary(report, options.files[1]);
    }
    return 0;
}

int Run(const std::vector<std::string>& args) {
    auto parsed = ParseOptions(args);
    if (auto* exit = std::get_if<Exit>(&parsed)) {
        return exit->status;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.csvGuess) {
        return GuessCsvProfile(options);
    }
    if (const auto exit = CheckArguments(options)) {
        return exit->status;
    }
    const cli::CsvProfileChoice csv = cli::ChooseCsvProfile(
        options.csvProfile, options.csvProfileFrom, CsvProfileStore(CsvProfileFolder()));
    if (!csv.problem.empty()) {
        return UsageError(csv.problem).status;
    }
    if (!csv.warning.empty()) {
        std::cerr << "qif2tsw: warning: " << csv.warning << '\n';
    }
    CAcctInfo account;
    if (const auto exit = ChooseAccount(options, account)) {
        return exit->status;
    }
    if (options.fitids == FitidScheme::Sequence) {
        std::cerr << cli::SequenceFitidWarning() << '\n';
    }
    return Convert(options, csv, account);
}

}  // namespace

int main(int argc, char** argv) {
    // One statement is built, written and left to the system at the end:
    // its document's millions of small pieces come from an arena.
    libxml_arena::Install();
    // A write past the file size limit must fail and be reported, not end
    // the program half way.
    IgnoreFileSizeSignal();
    // A reader of standard output that goes away must make the write fail
    // and be reported, not end the program unheard.
    IgnoreBrokenPipeSignal();
    try {
        return Run(Utf8Arguments(argc, argv));
    } catch (const std::bad_alloc&) {
        std::cerr << cli::OutOfMemory() << '\n';
    } catch (const std::exception& e) {
        std::cerr << cli::Unexpected(e.what()) << '\n';
    }
    return 1;
}
