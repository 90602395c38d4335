// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/qif2tsw/cli_text.h"

#include "common/text.h"

namespace qifimport::cli {

namespace {

// Any count but exactly 1 takes the plural, zero included: "1 transaction", "0 transactions", "3
// transactions".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Builds one line per account of the report, each starting "\n  ", so the result is meant to
// follow a colon. With skipChosen, the account whose id equals report.account is dropped. An empty
// report gives an empty string.
std::string AccountNames(const ConversionReport& report, bool skipChosen) {
    std::string text;
    for (const auto& a : report.accounts) {
        if (skipChosen && a.id == report.account) {
            continue;
        }
        text +=
            "\n  " + AccountLabel(a) + ": " + Count(a.transactions, "transaction", "transactions");
        // The period is shown only when startDate is set; endDate is not checked on its own.
        if (!a.startDate.empty()) {
            text += ", " + a.startDate + " to " + a.endDate;
        }
    }
    return text;
}

// The options after --account-list, and what follows them.
constexpr const char* kMoreOptions =
    "  --acct-type TYPE      account type (CREDIT for a credit card)\n"
    "  --currency CODE       statement currency\n"
    "  --acct-num NUMBER     account number\n"
    "  --branch NUMBER       branch (bank) number\n"
    "  --bid ID              bank identifier for the accounting product\n"
    "                        (these five set the account's fields directly,\n"
    "                        after an --account lookup, overriding it; one of\n"
    "                        --account and --acct-num is needed)\n"
    "  --qif-account NAME    the account of the QIF file to convert, when it\n"
    "                        holds several (\"\" for transactions before any\n"
    "                        account of the file is named)\n"
    "  --date-order ORDER    day-first (the default), month-first, or auto:\n"
    "                        month first when the file fails day first and\n"
    "                        converts completely month first, or when its\n"
    "                        dates read both ways and only month first come\n"
    "                        in order (an !Option:MDY or !Option:DMY line\n"
    "                        always counts); dates that read both ways and\n"
    "                        come in order both ways are read in the order\n"
    "                        whose period is at most a third of the other's\n"
    "  --decimal-mark MARK   point, comma, or auto (the default): the file's\n"
    "                        amounts that show their decimal mark (-45.00,\n"
    "                        -10,00) decide how 1,250 or 1.250 reads; without\n"
    "                        them such a file is not converted until a mark\n"
    "                        is given\n"
    "  --accept-truncated    convert a file that ends inside a record (no line\n"
    "                        end after its last line and no ^), which may be\n"
    "                        cut short\n"
    "  --fitid SCHEME        content (the default): each transaction's id is\n"
    "                        made from its own fields, so it is the same in\n"
    "                        every download and the accounting product skips\n"
    "                        what it has already imported; sequence: 0, 1,\n"
    "                        2, ... as earlier versions wrote them\n"
    "  --csv-profile NAME|FILE\n"
    "                        read a CSV file with this saved profile, or this\n"
    "                        profile file (without it, the saved profile of\n"
    "                        the file's columns is used)\n"
    "  --csv-profile-from FILE.ini\n"
    "                        read with the profile in FILE.ini and save it\n"
    "                        among the user's profiles for the bank's next files\n"
    "  --csv-guess           print a profile guessed from the CSV file INPUT,\n"
    "                        to check and give to --csv-profile-from\n"
    "  --closing-balance AMOUNT\n"
    "                        the balance the bank shows at the end of the\n"
    "                        period, written as the statement's ledger balance\n"
    "                        (0.00 without it)\n"
    "  --dry-run             print the review (counts, period, totals,\n"
    "                        warnings, the transactions the ledger marks) and\n"
    "                        write nothing; OUTPUT may then be left out\n"
    "  --skip-handed-off     leave out the transactions the ledger says were\n"
    "                        handed off to this account before\n"
    "  --no-ledger           do not note the statement's transactions in the\n"
    "                        ledger of what each account was given\n"
    "  --force               replace an existing OUTPUT\n"
    "  -q, --quiet           no summary line\n"
    "  -h, --help            show this help\n"
    "      --version         show the version and the licence\n"
    "\n"
    "Each statement written is noted in the ledger of its account, in the\n"
    "user's data folder (qifimport), so that the next review can mark what the\n"
    "account was given before.\n"
    "\n"
    "Exit status: 0 written, 1 conversion failed, 2 usage error.\n";

}  // namespace

// The account-list default is spliced into the help text, and kMoreOptions follows. The help
// therefore lists --account, then --account-list, then the rest.
std::string Usage(const std::string& accountList) {
    return "Usage: qif2tsw [options] INPUT.qif|INPUT.csv OUTPUT.tsw\n"
           "Converts a QIF or CSV file downloaded from a bank into a TSW statement file\n"
           "for one account (OUTPUT - writes it to standard output). A CSV file is read\n"
           "through the profile of its bank's layout: see --csv-profile.\n"
           "\n"
           "  --account NAME        convert for this entry of the account list\n"
           "  --account-list FILE   the account list to read (default: " +
           accountList + ")\n" + kMoreOptions;
}

// The text carries its own "qif2tsw: warning:" prefix, unlike the bare usage messages further
// down.
std::string SequenceFitidWarning() {
    return "qif2tsw: warning: --fitid sequence numbers the ids in order in every statement, so "
           "they repeat across downloads, and an OFX client skips a transaction whose id it has "
           "seen before";
}

std::string GuessNeedsOneFile() {
    return "--csv-guess takes one file: the CSV file to guess a profile from";
}

// Without a near profile (empty csvProfile) only the first sentence is given. Otherwise
// csvLayoutChanged chooses between "columns changed" and "nearest saved profile". The instructions
// that follow name the input file twice.
std::string CsvProfileNeeded(const ConversionReport& report, const std::string& input) {
    std::string text = "qif2tsw: no saved CSV profile reads " + input + ".";
    if (!report.csvProfile.empty()) {
        text += report.csvLayoutChanged
                    ? " It looks like '" + report.csvProfile + "', but the columns changed."
                    : " The nearest saved profile is '" + report.csvProfile + "'.";
    }
    return text + "\nMake one: qif2tsw --csv-guess " + input +
           " > bank.ini, check and edit bank.ini, then convert with --csv-profile-from "
           "bank.ini (it is saved for the next files of this bank); or open the file once in "
           "the Import Bank Statement dialog, which asks for its columns.";
}

// This message and the short ones below it carry no "qif2tsw:" prefix, so the caller can add its
// own.
std::string UsageHint() {
    return "Try 'qif2tsw --help'.";
}

std::string NeedsValue(const std::string& option) {
    return option + " needs a value";
}

std::string UnknownOption(const std::string& option) {
    return "unknown option " + option;
}

std::string DateOrderValues() {
    return "--date-order takes day-first, month-first or auto";
}

std::string DecimalMarkValues() {
    return "--decimal-mark takes point, comma or auto";
}

std::string FitidValues() {
    return "--fitid takes content or sequence";
}

std::string TwoFiles() {
    return "give one INPUT.qif and one OUTPUT.tsw";
}

std::string NoAccount() {
    return "name the account the statement is for: --account NAME (from the account list) "
           "or --acct-num NUMBER";
}

std::string AccountListWithoutAccount() {
    return "--account-list is read only for --account NAME";
}

std::string NotTswName(const std::string& output) {
    return output + " does not end in .tsw: the accounting product imports only TSW files";
}

std::string OutputIsFolder(const std::string& output) {
    return output + " is a folder; give the statement file a name of its own";
}

std::string OutputExists(const std::string& output) {
    return output + " exists; use --force to replace it";
}

// Points to both ways out: having the accounting product write a list, or giving the account's
// fields directly.
std::string AccountListMissing(const std::string& list) {
    return "there is no account list " + list +
           "; start the import from the accounting product so that it writes one, or give "
           "the account's fields with --acct-num and the options after it";
}

std::string AccountListIgnored(const std::string& list, const std::string& reason) {
    return "the account list " + list + " was ignored: " + reason;
}

// Known names are listed one per indented line; with no names, the text ends after the list's
// name.
std::string NoSuchAccount(const std::string& name, const std::string& list,
                          const std::vector<std::string>& names) {
    std::string text = "no account named '" + name + "' in " + list;
    if (!names.empty()) {
        text += "; it lists:";
        for (const auto& n : names) {
            text += "\n  " + n;
        }
    }
    return text;
}

std::string MonthFirstHint() {
    return "The dates of this file look written month first (month/day/year); --date-order "
           "auto converts it that way.";
}

std::string DayFirstHint() {
    return "Read day first (day/month/year) this line is a date; --date-order day-first reads "
           "the file that way.";
}

// EveryDateBothWays and InOrderBothWays both give the two periods, each as "start to end", with
// different wording. Any other question gets a generic sentence without periods. Every branch ends
// with the same two --date-order choices.
std::string BothOrdersFit(const ConversionReport& report) {
    const auto period = [](const DatePeriod& p) { return p.start + " to " + p.end; };
    if (report.dateQuestion == DateQuestion::EveryDateBothWays) {
        return "Every date of this file reads both day first and month first: read day first "
               "they run " +
               period(report.dayFirstPeriod) + ", read month first " +
               period(report.monthFirstPeriod) +
               ". Choose the order with --date-order day-first or --date-order month-first.";
    }
    if (report.dateQuestion != DateQuestion::InOrderBothWays) {
        return "The dates of this file may be written day first or month first. Choose the "
               "order with --date-order day-first or --date-order month-first.";
    }
    return "The dates of this file read both day first and month first, and come in order "
           "either way: read day first they run " +
           period(report.dayFirstPeriod) + ", read month first " + period(report.monthFirstPeriod) +
           ". Choose the order with --date-order day-first or --date-order month-first.";
}

std::string DecimalMarkHint() {
    return "Name the decimal mark of its amounts with --decimal-mark point or --decimal-mark "
           "comma.";
}

std::string CutShortHint() {
    return "If the file is whole, --accept-truncated converts it as it is.";
}

// The list includes every account (skipChosen false), since no account has been chosen yet.
std::string PickAnAccount(const ConversionReport& report) {
    return "The QIF file holds the transactions of several accounts:" +
           AccountNames(report, false) +
           "\nA statement is for one account: choose one with --qif-account NAME.";
}

// Lists every account of the file after the name that matched none of them.
std::string NoSuchQifAccount(const std::string& name, const ConversionReport& report) {
    return "The QIF file holds no transactions of an account named '" + name +
           "'; it holds:" + AccountNames(report, false);
}

// For an output that did not exist when the conversion began; StatementChanged is the wording for
// one that existed and was changed.
std::string StatementAppeared(const std::string& output) {
    return "The statement " + output +
           " now exists: another program wrote it while this conversion ran. It was kept; "
           "use --force to replace it.";
}

std::string StatementChanged(const std::string& output) {
    return "The statement " + output +
           " changed while this conversion ran: another program wrote it. It was kept; "
           "convert again with --force to replace it.";
}

// Wrapping the literal in std::string makes the + a concatenation even if kNotEnoughMemory is a
// plain character array or pointer.
std::string OutOfMemory() {
    return std::string("qif2tsw: ") + kNotEnoughMemory;
}

std::string Unexpected(const std::string& what) {
    return "qif2tsw: " + what;
}

// The rejected text is quoted back as given.
std::string NotABalance(const std::string& text) {
    return "--closing-balance takes an amount, such as -1234.56, not '" + text + "'";
}

// Used when every transaction was marked as handed off before, so there is nothing left to write.
std::string NothingNew(const std::string& qif) {
    return "qif2tsw: nothing written: every transaction of " + qif +
           " was handed off to this account before";
}

// The statement has already been written when this is reported; only the ledger note failed.
std::string NotNoted(const std::string& why) {
    return "the statement was written, but it could not be noted in the account's ledger (" + why +
           "); the next review will not mark its transactions as handed off";
}

namespace {

// Turns an eight-character YYYYMMDD string into YYYY-MM-DD, e.g. "12345678" gives "1234-56-78".
// Any other length, the empty string included, comes back unchanged; the characters themselves are
// not checked.
std::string Day(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8) {
        return yyyymmdd;
    }
    return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

// Reasons keep this fixed order, and only nonzero counts are named, joined by ", ". Words stay
// plural whatever the count. With withoutDateOrAmount 2 and pendingRows 1 the line is "Left out: 2
// without a date or an amount, 1 rows not booked yet". With all counts zero it is "Left out:
// nothing".
void LeftOutLine(const LeftOut& left, std::string& text) {
    const std::pair<std::size_t, const char*> reasons[] = {
        {left.withoutDateOrAmount, "without a date or an amount"},
        {left.investmentRecords, "investment records"},
        {left.otherAccounts, "of the file's other accounts"},
        {left.listRecords, "lists, categories and account descriptions"},
        {left.pendingRows, "rows not booked yet"},
        {left.balanceRows, "rows of balances"},
        {left.noticeRows, "rows of amount 0"},
        {left.skippedRows, "rows left out by the profile"},
    };
    std::string line;
    for (const auto& [count, why] : reasons) {
        if (count > 0) {
            line += (line.empty() ? "" : ", ") + std::to_string(count) + " " + why;
        }
    }
    text += "Left out: " + (line.empty() ? std::string("nothing") : line) + "\n";
}

}  // namespace

// Builds the review one line at a time in this order: account, count to write and period, what was
// left out, totals, how dates and amounts were read, the CSV profile, the closing balance,
// warnings and the ledger note, then one line per marked transaction.
std::string Review(const ConversionReport& report, const CAcctInfo& account,
                   const Statement& statement, const std::vector<Mark>& marks,
                   const std::string& ledgerNote, const std::vector<bool>& keep) {
    // Only AcctType "CREDIT" counts as a card, which changes the account label and the wording of
    // the totals.
    const bool card = account.AcctType == "CREDIT";
    // AcctNum stands in for the name when AcctName is empty; the currency part is left out when
    // CurDef is empty.
    std::string text =
        "Account: " + (account.AcctName.empty() ? account.AcctNum : account.AcctName) + " (" +
        (card ? "credit card" : "bank account") + " " + account.AcctNum +
        (account.CurDef.empty() ? "" : ", " + account.CurDef) + ")\n";
    // SumOf is given keep, and totals.count is printed against the number of all transactions,
    // e.g. "To write: 3 transactions of 5".
    const Totals totals = SumOf(statement.transactions, keep);
    text += "To write: " + Count(totals.count, "transaction", "transactions") + " of " +
            std::to_string(statement.transactions.size());
    if (!statement.startDate.empty()) {
        text += ", " + Day(statement.startDate) + " to " + Day(statement.endDate);
    }
    text += "\n";
    LeftOutLine(statement.leftOut, text);
    text += std::string(card ? "Payments and credits " : "Money in ") + totals.in.Text() +
            (card ? ", charges " : ", money out ") + totals.out.Text() + ", net " +
            totals.net.Text() + "\n";
    text += "Dates read " +
            std::string(report.dateOrder == DateOrder::MonthFirst ? "month" : "day") +
            " first, amounts with " + DecimalMarkWords(report) + "\n";
    if (report.csv) {
        text += "CSV profile: '" + report.csvProfile + "'\n";
    }
    // Nothing is added after the bank's figure when no implied balance can be worked out. An
    // implied balance that equals it is reported as agreement; a different one is printed
    // alongside it.
    if (statement.closingBalance) {
        const auto implied = ImpliedClosingBalance(statement);
        text += "Closing balance " + statement.closingBalance->Text() + " as the bank gives it" +
                (!implied ? std::string()
                 : *implied == *statement.closingBalance
                     ? ", which the transactions agree with"
                     : ", the transactions imply " + implied->Text()) +
                "\n";
    }
    for (const auto& warning : statement.warnings) {
        text += "Warning: " + warning + "\n";
    }
    // The ledger note becomes one more Warning line, after the statement's own warnings.
    if (!ledgerNote.empty()) {
        text += "Warning: " + ledgerNote + "\n";
    }
    // The loop stops at the shorter of marks and transactions, so neither vector is read past its
    // end.
    for (std::size_t i = 0; i < marks.size() && i < statement.transactions.size(); ++i) {
        if (marks[i].kind == MarkKind::None) {
            continue;
        }
        const StatementTransaction& t = statement.transactions[i];
        // A keep entry is read only when one exists for i; a missing entry counts as kept, so no
        // "(left out)" is added.
        text += "Line " + std::to_string(t.line) + ": " + Day(t.tx.sDate()) + " " +
                t.amount.Text() + " " + t.tx.sPayee() + ": " + marks[i].Reason() +
                (i < keep.size() && !keep[i] ? " (left out)" : "") + "\n";
    }
    return text;
}

// Builds a single summary line. It ends in ".\n" normally, or in "\n" after the list of other
// accounts.
std::string Summary(const ConversionReport& report, const std::string& output) {
    std::string text = "Wrote " + Count(report.transactionsWritten, "transaction", "transactions");
    if (!report.startDate.empty()) {
        text += " dated " + report.startDate + " to " + report.endDate;
    }
    text += " to " + output + " (dates read " +
            (report.dateOrder == DateOrder::MonthFirst ? "month" : "day") + " first";
    // A decimal point read from the file is what everyone expects.
    if (report.decimalMarkSource == DecimalMarkSource::Setting ||
        report.decimalMark == DecimalMark::Comma) {
        text += ", amounts with " + DecimalMarkWords(report);
    }
    // The count of records without a date or an amount is always given, even when it is 0.
    text += "); " + Count(report.recordsWithoutDateOrAmount, "record", "records") +
            " skipped for lack of a date or an amount";
    if (report.investmentRecords > 0) {
        text += "; " + Count(report.investmentRecords, "investment record", "investment records") +
                " skipped: a bank or card statement cannot hold them";
    }
    // With more than one account, the function returns here, so the month-first hint below is not
    // appended.
    if (report.accounts.size() > 1) {
        text += "; the transactions of the file's other accounts were left out:" +
                AccountNames(report, true);
        return text + "\n";
    }
    // The hint is added only when the dates come in order only month first but were read day
    // first.
    if (report.dateQuestion == DateQuestion::InOrderOnlyMonthFirst &&
        report.dateOrder == DateOrder::DayFirst) {
        text +=
            "; the dates read month first too, and only so in order: --date-order auto "
            "reads them month first";
    }
    return text + ".\n";
}

}  // namespace qifimport::cli
