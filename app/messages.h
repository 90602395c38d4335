// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text the desktop program shows, by the situation it is for. The
// conversion's own failures are worded by FailureMessage
// (conversion/conversion_report.h), which qif2tsw shares; the help topics
// (help/) say what the user does about each of these.

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/conversion_report.h"
#include "csv/csv_profile.h"

namespace qifimport::text {

/// The introduction at the top of the dialog.
QString Introduction();

/// Checks of the dialog's inputs.
std::string NoQifFile();
std::string NoStatementName();
std::string OverwriteQuestion();
std::string NoAccount();
/// The account typed or picked is not one the account list holds.
std::string AccountNotListed(const std::string& name, const std::string& listPath);
/// There is no account list to look the account up in.
std::string NoAccountList(const std::string& name, const std::string& listPath);

/// The account list at start-up.
/// A first start: no list, or one without accounts.
std::string NoAccountsListedYet(const std::string& listPath);
std::string ListOfAnotherUser(const std::string& listPath, const std::string& owner);
std::string ListOthersMayChange(const std::string& listPath);
std::string ListIgnored(const std::string& listPath, const std::string& reason);
std::string ListHasMalformedLines(const std::string& listPath,
                                  const std::vector<std::size_t>& lines);

/// Questions before a conversion.
std::string MonthFirstQuestion(const std::string& qifPath, const ConversionReport& outcome);
std::string InOrderMonthFirstQuestion(const std::string& qifPath, const ConversionReport& outcome);
/// The dates were read day first after "no" to MonthFirstQuestion: the
/// date that is none that way, and that it reads month first.
std::string DatesReadDayFirst(const std::string& qifPath, const ConversionReport& outcome);
/// Dates in order read either way (DateQuestion::InOrderBothWays): both
/// periods; "yes" reads them month first.
std::string InOrderBothWaysQuestion(const std::string& qifPath, const ConversionReport& outcome);
/// Why the profile the user made for a CSV file was not saved.
std::string ProfileNotSaved(const std::string& name, const CsvProfileSaved& saved);
/// The question for a CSV file whose every date reads both ways.
std::string EveryDateBothWaysQuestion(const std::string& path, const ConversionReport& outcome);
/// Amounts that read both ways and none that shows the decimal mark
/// (ConversionStatus::DecimalMarkQuestion): two of them read both ways;
/// "yes" reads them with a decimal comma.
std::string DecimalCommaQuestion(const std::string& qifPath, const ConversionReport& outcome);
/// The account question: its title, its text, and one line per account.
QString ChooseAccountTitle();
QString ChooseAccountText(const QString& qifPath);
QString AccountChoice(const QifAccountSummary& account);

/// The run window.
QString Converting();
std::string ConversionAborted();

/// The hand-off.
std::string NotAssociated(const std::string& tswPath);  // message A
std::string NoShortPath(const std::string& tswPath);    // message B
std::string NotStarted(const std::string& program, const std::string& tswPath);
std::string ReplacedMeanwhile(const std::string& tswPath);
/// The statement was handed off but the ledger could not note it.
std::string NotRemembered(const std::string& why);

/// A yyyymmdd date as people read it ("5 January 2024").
std::string ReadableDate(const std::string& date);

}  // namespace qifimport::text
