// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/messages.h"

#include <array>

#include "common/utf8.h"
#include "conversion/qif_fields.h"

namespace qifimport::text {

namespace {

// Zero takes the plural form, as does anything but exactly one: Count(0, "transaction",
// "transactions") gives "0 transactions", and Count(1, ...) gives "1 transaction".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Where the statement was left, for whoever imports it by hand.
std::string SavedAs(const std::string& tswPath) {
    // The two leading CRLF pairs make the saved path a paragraph of its own after whichever
    // hand-off message it is appended to.
    return "\r\n\r\nThe converted file is saved as " + tswPath + ".";
}

// This starts with a space and a lower-case verb so that it finishes a sentence left open by
// "...close this window and" or "...then" in the messages that append it.
constexpr const char* kWriteAnew =
    " start the import again from Tallystone, so that it writes the list anew.";

}  // namespace

// The text is fixed at compile time and takes no arguments.
QString Introduction() {
    return QStringLiteral(
        "This utility will convert a .QIF transaction file downloaded from your financial "
        "institution online banking website into a Tallystone compatible format (.TSW file) and "
        "import the included transactions into an account you select:");
}

std::string NoQifFile() {
    return "Please specify a valid QIF file in the 'QIF File to Convert' edit box.";
}

std::string NoStatementName() {
    return "Please specify a valid location and name (.TSW) for the converted file in the 'Save "
           "Converted File As' edit box.";
}

std::string OverwriteQuestion() {
    return "You have specified a file in the 'Save Converted File As' edit box that already "
           "exists. If you continue, this file will be overwritten.\r\n\r\n Do you wish to "
           "continue?";
}

std::string NoAccount() {
    return "Please select a Tallystone account to import the converted transactions into from "
           "the 'Tallystone Account to Import into' drop list.";
}

// The name and the list path are inserted exactly as given, with no quoting or trimming.
std::string AccountNotListed(const std::string& name, const std::string& listPath) {
    return "The account '" + name + "' is not in the list of Tallystone accounts (" + listPath +
           "), so no statement can be written for it. Please pick your account from the "
           "'Tallystone Account to Import into' drop list, with its name spelt exactly as "
           "there. If it is not in the list, close this window and" +
           kWriteAnew;
}

std::string NoAccountList(const std::string& name, const std::string& listPath) {
    return "There is no list of Tallystone accounts (" + listPath + ") to find the account '" +
           name + "' in, so no statement can be written for it. Please close this window and" +
           kWriteAnew;
}

// Unlike the other account-list messages, this one does not end with kWriteAnew, because the
// sentence it closes on stands alone.
std::string NoAccountsListedYet(const std::string& listPath) {
    return "No Tallystone accounts are listed for this import yet (" + listPath +
           " is missing or empty). Start the import from Tallystone, which lists your accounts "
           "for it.";
}

// The owner is named twice: once as the one who could have changed the list, and once as someone
// who may remove it.
std::string ListOfAnotherUser(const std::string& listPath, const std::string& owner) {
    return "The list of Tallystone accounts in " + listPath +
           " was ignored because it belongs to another user (" + owner +
           "), who could have put other accounts in it. That folder is shared by every user, "
           "so only " +
           owner + " or your administrator can remove the file: please ask them to, then" +
           kWriteAnew;
}

// The advice is picked at compile time, and the chosen literal joins the ") or delete it, then"
// literal that follows it into one string before kWriteAnew is added.
std::string ListOthersMayChange(const std::string& listPath) {
    return "The list of Tallystone accounts in " + listPath +
           " was ignored because other users may change it. Please make it private (" +
#ifdef _WIN32
           "in its Properties, on the Security tab, let only you change it"
#else
           "its Properties, or 'chmod go-w' in a terminal"
#endif
           ") or delete it, then" +
           kWriteAnew;
}

// The reason is put mid-sentence before a full stop, so it should read as a clause without its own
// final punctuation.
std::string ListIgnored(const std::string& listPath, const std::string& reason) {
    return "The list of Tallystone accounts in " + listPath + " was ignored because " + reason +
           ". Please delete that file and start the import again from Tallystone, so that it "
           "writes the list anew.";
}

std::string ListHasMalformedLines(const std::string& listPath,
                                  const std::vector<std::size_t>& lines) {
    std::string numbers;
    // At most the first ten line numbers are listed, comma-separated and in the order given.
    for (std::size_t i = 0; i < lines.size() && i < 10; ++i) {
        numbers += (i > 0 ? ", " : "") + std::to_string(lines[i]);
    }
    // With more than ten lines, for example 12, the first ten are shown and followed by ", ..." in
    // place of the last two.
    if (lines.size() > 10) {
        numbers += ", ...";
    }
    return "The list of Tallystone accounts in " + listPath + " has " +
           (lines.size() == 1 ? "a line" : "lines") +
           " without the six columns an account needs (" +
           (lines.size() == 1 ? "line " : "lines ") + numbers +
           "); the drop list shows the other accounts. If yours is missing, close this window "
           "and" +
           kWriteAnew;
}

// Only the one date in failureText and its line are quoted, and the question asks for a yes/no
// answer on month-first reading.
std::string MonthFirstQuestion(const std::string& qifPath, const ConversionReport& outcome) {
    return "The dates in " + qifPath + " look written month first: '" + outcome.failureText +
           "' on line " + std::to_string(outcome.failureLine) +
           " is no date when read day first, and every date of the file is one when read month "
           "first.\r\n\r\nDo you want to convert the file with its dates read as month/day/year?";
}

// This message is shown after the user declined month-first reading, and it points back to that
// choice by quoting the same failureText and failureLine.
std::string DatesReadDayFirst(const std::string& qifPath, const ConversionReport& outcome) {
    return "The dates in " + qifPath +
           " were read day first (day/month/year), as you answered, "
           "and so '" +
           outcome.failureText + "' on line " + std::to_string(outcome.failureLine) +
           " is no date. Read the other way round, month first (month/day/year), it is one, as "
           "is every date of the file: convert the file again and answer Yes to read its dates "
           "month first.";
}

// Each entry of firstDates becomes one indented line showing both readings of its text.
std::string InOrderMonthFirstQuestion(const std::string& qifPath, const ConversionReport& outcome) {
    std::string both;
    for (const auto& d : outcome.firstDates) {
        // If a date does not parse one way, value_or gives ReadableDate an empty string, which
        // comes back unchanged, so that reading is shown blank.
        const auto day = ParseQifDate(d.text, DateOrder::DayFirst);
        const auto month = ParseQifDate(d.text, DateOrder::MonthFirst);
        both += "\r\n  '" + d.text + "' (line " + std::to_string(d.line) +
                "): " + ReadableDate(day.value_or("")) + " read day first, " +
                ReadableDate(month.value_or("")) + " read month first";
    }
    return "The dates in " + qifPath +
           " may be written month first: every one of them is a date read either way, but only "
           "read month first do they follow the order of the file. The first of them:" +
           both + "\r\n\r\nDo you want to convert the file with its dates read as month/day/year?";
}

std::string InOrderBothWaysQuestion(const std::string& qifPath, const ConversionReport& outcome) {
    // Each period is shown as its start and end dates, both passed through ReadableDate.
    const auto period = [](const DatePeriod& p) {
        return ReadableDate(p.start) + " to " + ReadableDate(p.end);
    };
    return "The dates in " + qifPath +
           " may be written day first or month first: every one of them is a date read either "
           "way, and either way they follow the order of the file. Read day first they run " +
           period(outcome.dayFirstPeriod) + ", read month first " +
           period(outcome.monthFirstPeriod) +
           ".\r\n\r\nDo you want to convert the file with its dates read as month/day/year?";
}

// The Saved status gives an empty string, so callers can treat an empty result as "nothing to
// report".
std::string ProfileNotSaved(const std::string& name, const CsvProfileSaved& saved) {
    std::string why;
    switch (saved.status) {
        case CsvSaveStatus::Saved:
            return {};
        case CsvSaveStatus::NoName:
            why = "its name has no letter or digit to name its file by";
            break;
        case CsvSaveStatus::NameTaken:
            // The profile file's path is turned into UTF-8 text by utf8::FromPath so it can be
            // joined into the message.
            why = "the file " + utf8::FromPath(saved.file) + " holds another profile";
            break;
        case CsvSaveStatus::Failed:
            // The write error's own wording from Reason() follows the colon.
            why = "the file " + utf8::FromPath(saved.file) +
                  " could not be written: " + saved.error.Reason();
            break;
    }
    return "The CSV profile '" + name + "' was not saved: " + why +
           ". The import goes on; the next file of this bank asks for its columns again.";
}

// The wording matches InOrderBothWaysQuestion, but this is aimed at a CSV file, so it asks about
// reading the dates rather than converting the file.
std::string EveryDateBothWaysQuestion(const std::string& path, const ConversionReport& outcome) {
    const auto period = [](const DatePeriod& p) {
        return ReadableDate(p.start) + " to " + ReadableDate(p.end);
    };
    return "Every date in " + path +
           " reads both day first and month first. Read day first they run " +
           period(outcome.dayFirstPeriod) + ", read month first " +
           period(outcome.monthFirstPeriod) +
           ".\r\n\r\nDo you want to read its dates as month/day/year?";
}

// The sample amounts come from AmountsReadBothWays and are placed directly after the colon, so
// they must bring their own line breaks.
std::string DecimalCommaQuestion(const std::string& qifPath, const ConversionReport& outcome) {
    return "The amounts in " + qifPath +
           " do not show whether their decimal mark is a point or a comma, and some of them "
           "read differently either way:" +
           AmountsReadBothWays(outcome) +
           "\r\n\r\nDo you want to convert the file with a decimal comma (1.234,56), as "
           "written in much of Europe? No reads it with a decimal point (1,234.56).";
}

QString ChooseAccountTitle() {
    return QStringLiteral("Choose the account to import");
}

// The %1 placeholder is replaced with the QIF path.
QString ChooseAccountText(const QString& qifPath) {
    return QStringLiteral(
               "%1 holds the transactions of several accounts. A statement is for "
               "one of them: which account's transactions do you want to import?")
        .arg(qifPath);
}

// The date range is added only when startDate is set: "<label> - 3 transactions, 1 March 2024 to
// 31 March 2024" with dates, and just "<label> - 3 transactions" without.
QString AccountChoice(const QifAccountSummary& account) {
    std::string line =
        AccountLabel(account) + " - " + Count(account.transactions, "transaction", "transactions");
    if (!account.startDate.empty()) {
        line += ", " + ReadableDate(account.startDate) + " to " + ReadableDate(account.endDate);
    }
    return QString::fromStdString(line);
}

QString Converting() {
    return QStringLiteral("Converting QIF File........");
}

std::string ConversionAborted() {
    return "Conversion aborted due to error.";
}

// All three hand-off failures end with SavedAs, so the user learns where the .TSW file is and can
// import it by hand.
std::string NotAssociated(const std::string& tswPath) {
    return "Unable to automatically import .TSW file. This is because Webdrop (.TSW) files are "
           "currently not associated with Tallystone on this computer. You can manually import "
           "your .TSW file from the Tallystone File menu." +
           SavedAs(tswPath);
}

std::string NoShortPath(const std::string& tswPath) {
    return "Unable to automatically import .TSW file. You can manually import your .TSW file "
           "from the Tallystone File menu." +
           SavedAs(tswPath);
}

// The program is the one found for .TSW files, shown so the user can see which launch failed.
std::string NotStarted(const std::string& program, const std::string& tswPath) {
    return "Unable to automatically import .TSW file: " + program +
           ", the program this computer opens .TSW files with, could not be started. You can "
           "manually import your .TSW file from the Tallystone File menu." +
           SavedAs(tswPath);
}

// The why text is put mid-sentence before a full stop.
std::string NotRemembered(const std::string& why) {
    return "The statement was handed off, but which transactions this account was given could "
           "not be noted: " +
           why +
           ". The next import of the same transactions will not be marked as handed off "
           "before.";
}

// The message tells the user that nothing was imported, and asks them to check what the file now
// holds before they convert again.
std::string ReplacedMeanwhile(const std::string& tswPath) {
    return "The converted file " + tswPath +
           " was replaced by another conversion before it could be handed to Tallystone, so "
           "nothing was imported. Please check which statement the file now holds, and convert "
           "this QIF file again if its transactions are still to be imported.";
}

// Anything other than exactly eight digits is returned unchanged, which includes empty text.
std::string ReadableDate(const std::string& date) {
    static constexpr std::array<const char*, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos) {
        return date;
    }
    // stoi cannot throw here because every character was checked to be a digit, and it drops
    // leading zeros, so "20240305" gives month 3 and day 5.
    const int month = std::stoi(date.substr(4, 2));
    const int day = std::stoi(date.substr(6, 2));
    // A month outside 1 to 12 would index past kMonths, so the raw text is returned instead.
    if (month < 1 || month > 12) {
        return date;
    }
    // For example, "20240305" becomes "5 March 2024", with the year taken from the first four
    // digits.
    return std::to_string(day) + " " + kMonths[static_cast<std::size_t>(month - 1)] + " " +
           date.substr(0, 4);
}

}  // namespace qifimport::text
