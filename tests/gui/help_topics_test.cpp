// SPDX-License-Identifier: GPL-3.0-or-later
// The help topics name every message and question the dialog can show, so a
// user who meets one finds what to do about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/messages.h"
#include "conversion/conversion_report.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

// The topics' text, with the markup and the line breaks of the source
// taken out.
std::string HelpText() {
    std::string text;
    // The two topics are joined with nothing between them, so a phrase is looked for in either
    // topic or across the seam.
    for (const char* topic : {"task_qif_ofx_convert.htm", "task_qif_ofx_convert_accounts.htm"}) {
        // The topics are read from the source tree's help folder through QIFIMPORT_SOURCE_DIR, so
        // the test checks the help as written, whatever is installed.
        const std::string html = testing::ReadFile(std::filesystem::path(QIFIMPORT_SOURCE_DIR) /
                                                   "help" / "olb_oz_additions" / topic);
        // Every character from a '<' to the next '>' is dropped; the rest, entities included, is
        // kept as it stands, so a phrase spelt with an entity in the help would not match.
        bool inTag = false;
        for (const char c : html) {
            if (c == '<') {
                inTag = true;
            } else if (c == '>') {
                inTag = false;
            } else if (!inTag) {
                // A line break becomes a space, so a phrase wrapped over two lines of the source,
                // such as "could not" and "be started", still reads "could not be started".
                text += c == '\n' ? ' ' : c;
            }
        }
    }
    return text;
}

// Every report made here carries the reason "a reason", so a message that quotes the failure
// reason has one to show; contents stay empty unless given.
ConversionReport Report(ConversionStatus status, std::string contents = {}) {
    ConversionReport report;
    report.status = status;
    report.failureReason = "a reason";
    report.contents = std::move(contents);
    return report;
}

// Each phrase is checked twice: in the message, so a reworded message cannot leave the help check
// passing on a phrase no one sees, and in the help topics.
TEST(HelpTopics, NameEveryMessageOfTheDialog) {
    // The list path is only text for the messages to name; no file is read there.
    const std::string list = "/tmp/olacclst.dat";
    // Status is left at its default; only the failing text and its line feed the date and
    // decimal-mark questions.
    ConversionReport question;
    question.failureText = "D12/31/2024";
    question.failureLine = 2;
    // NoTransactions alone gives "There is nothing to import"; with onlyInvestmentRecords set, the
    // case below expects "holds only investment records" instead.
    ConversionReport investments =
        Report(ConversionStatus::NoTransactions, "only investment records");
    investments.investmentRecords = 3;
    investments.onlyInvestmentRecords = true;
    // The reason set here replaces "a reason" and must come back after "was not written: ".
    ConversionReport appeared = Report(ConversionStatus::StatementConflict);
    appeared.failureReason = "another program created a file of that name meanwhile";
    const struct {
        std::string message;
        const char* named;  // what of it the help topics must say
    } cases[] = {
        {text::NoQifFile(), "Please specify a valid QIF file"},
        {text::NoStatementName(), "Please specify a valid location and name (.TSW)"},
        {text::OverwriteQuestion(),
         "already exists. If you continue, this file will be overwritten"},
        {text::NoAccount(), "Please select a Tallystone account"},
        {text::AccountNotListed("x", list), "is not in the list of Tallystone accounts"},
        {text::NoAccountList("x", list), "There is no list of Tallystone accounts"},
        {text::NoAccountsListedYet(list), "No Tallystone accounts are listed for this import yet"},
        {text::ListOfAnotherUser(list, "them"), "was ignored because it belongs to another user"},
        {text::ListOthersMayChange(list), "was ignored because other users may change it"},
        {text::ListIgnored(list, "it is a symbolic link"), "was ignored because"},
        {text::ListHasMalformedLines(list, {2}),
         "has a line without the six columns an account needs"},
        {text::MonthFirstQuestion("a.qif", question), "look written month first"},
        {text::DatesReadDayFirst("a.qif", question), "were read day first"},
        {text::InOrderMonthFirstQuestion("a.qif", question), "may be written month first"},
        {text::InOrderBothWaysQuestion("a.qif", question),
         "may be written day first or month first"},
        {text::DecimalCommaQuestion("a.qif", question),
         "do not show whether their decimal mark is a point or a comma"},
        {text::NotRemembered("a reason"),
         "which transactions this account was given could not be noted"},
        {text::ChooseAccountTitle().toStdString(), "Choose the account to import"},
        {text::ChooseAccountText("a.qif").toStdString(),
         "holds the transactions of several accounts"},
        {text::ConversionAborted(), "Conversion aborted due to error"},
        {text::NotAssociated("a.TSW"), "Unable to automatically import .TSW file"},
        {text::NoShortPath("a.TSW"), "Unable to automatically import .TSW file"},
        {text::NotStarted("p", "a.TSW"), "could not be started"},
        {text::ReplacedMeanwhile("a.TSW"),
         "was replaced by another conversion before it could be handed to Tallystone"},
        {FailureMessage(Report(ConversionStatus::NotQif), "a.qif", "a.TSW"),
         "Errors were encountered whilst attempting to convert"},
        {FailureMessage(Report(ConversionStatus::QifUnreadable), "a.qif", "a.TSW"),
         "could not be read"},
        {FailureMessage(Report(ConversionStatus::NoTransactions, "only categories"), "a.qif",
                        "a.TSW"),
         "There is nothing to import"},
        {FailureMessage(investments, "a.qif", "a.TSW"), "holds only investment records"},
        {FailureMessage(appeared, "a.qif", "a.TSW"),
         "was not written: another program created a file of that name meanwhile"},
        {FailureMessage(Report(ConversionStatus::StatementUnwritable), "a.qif", "a.TSW"),
         "could not be written"},
        {FailureMessage(Report(ConversionStatus::OutOfMemory), "a.qif", "a.TSW"),
         "There is not enough memory to convert"},
    };
    // The help is read and stripped once for all cases.
    const std::string help = HelpText();
    for (const auto& c : cases) {
        // On a miss the whole message is printed, to show what its wording has become.
        EXPECT_NE(c.message.find(c.named), std::string::npos) << c.message;
        EXPECT_NE(help.find(c.named), std::string::npos) << "the help does not name: " << c.named;
    }
}

// The steps a message gives are the system's own.
TEST(HelpTopics, MessagesNameTheSystemsSteps) {
    // A Windows path is given on every build; only the platform the test is built for decides
    // which steps the message names.
    const std::string othersMayChange = text::ListOthersMayChange("C:\\Temp\\olacclst.dat");
#ifdef _WIN32
    // On Windows the message must not send the user to chmod, but to the file's Security tab.
    EXPECT_EQ(othersMayChange.find("chmod"), std::string::npos) << othersMayChange;
    EXPECT_NE(othersMayChange.find("on the Security tab"), std::string::npos) << othersMayChange;
#else
    EXPECT_NE(othersMayChange.find("'chmod go-w' in a terminal"), std::string::npos);
#endif
    // The help must name the Windows steps on every build, since the same topics serve each
    // system.
    const std::string help = HelpText();
    EXPECT_NE(help.find("On Windows: in the file's Properties, on the Security tab"),
              std::string::npos);
}

}  // namespace
}  // namespace qifimport
