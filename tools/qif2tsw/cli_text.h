// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text qif2tsw prints, by the situation it is for. The conversion's
// own failures are worded by FailureMessage (conversion/conversion_report.h),
// which the desktop program shares.

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/conversion_report.h"
#include "ledger/ledger.h"
#include "statement/records.h"
#include "statement/statement.h"

namespace qifimport::cli {

/// --help; `accountList` is the default account list's path.
std::string Usage(const std::string& accountList);
/// The line that says how to get help after a usage error.
std::string UsageHint();

/// Usage errors, each without the program's name.
std::string NeedsValue(const std::string& option);
std::string UnknownOption(const std::string& option);
std::string GuessNeedsOneFile();
/// No saved CSV profile reads the file: the nearest, and how to make one.
std::string CsvProfileNeeded(const ConversionReport& report, const std::string& input);
std::string DateOrderValues();
std::string DecimalMarkValues();
std::string FitidValues();
std::string TwoFiles();
std::string NoAccount();
std::string AccountListWithoutAccount();
std::string NotTswName(const std::string& output);
std::string OutputIsFolder(const std::string& output);
std::string OutputExists(const std::string& output);
std::string AccountListMissing(const std::string& list);
std::string AccountListIgnored(const std::string& list, const std::string& reason);
std::string NoSuchAccount(const std::string& name, const std::string& list,
                          const std::vector<std::string>& names);

/// Failures of the conversion beyond FailureMessage's words.
std::string MonthFirstHint();
std::string DayFirstHint();
/// Dates auto cannot read one way: in order both ways over periods too
/// alike, with both periods.
std::string BothOrdersFit(const ConversionReport& report);
std::string DecimalMarkHint();
std::string CutShortHint();
std::string PickAnAccount(const ConversionReport& report);
std::string NoSuchQifAccount(const std::string& name, const ConversionReport& report);
std::string StatementAppeared(const std::string& output);
/// With --force: the file found at the start was replaced by another run.
std::string StatementChanged(const std::string& output);
std::string OutOfMemory();
std::string Unexpected(const std::string& what);

/// --fitid sequence: ids numbered in order repeat across downloads.
std::string SequenceFitidWarning();

std::string NotABalance(const std::string& text);
/// Every transaction was handed off before and --skip-handed-off left them out.
std::string NothingNew(const std::string& qif);
/// The statement was written, but the ledger could not note it.
std::string NotNoted(const std::string& why);
/// --dry-run: what the statement would hold, what was left out and why, and
/// the transactions the ledger marks, one line each.
std::string Review(const ConversionReport& report, const CAcctInfo& account,
                   const Statement& statement, const std::vector<Mark>& marks,
                   const std::string& ledgerNote, const std::vector<bool>& keep);
/// The line that says what the statement holds.
std::string Summary(const ConversionReport& report, const std::string& output);

}  // namespace qifimport::cli
