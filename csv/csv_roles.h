// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The columns of a profile as the mapping window shows them: one role per
// column, and the profile those roles make.

#include <cstddef>
#include <string_view>
#include <vector>

#include "csv/csv_profile.h"

namespace qifimport {

/// What one column of a CSV file holds, as the user maps it.
enum class CsvRole {
    Ignore,     ///< nothing the statement takes
    Date,       ///< the booking date
    Amount,     ///< the amount: signed, or unsigned beside a direction
    MoneyOut,   ///< the amount of money out, unsigned
    MoneyIn,    ///< the amount of money in, unsigned
    Direction,  ///< which way the amount goes ("D"/"K", "Af"/"Bij")
    Payee,      ///< who was paid or paid
    Memo,       ///< a description; several are joined
    Id,         ///< the bank's id of the transaction
    Balance,    ///< the balance after the row
};

/// Every role, in the order the window offers them.
inline constexpr CsvRole kCsvRoles[] = {
    CsvRole::Ignore,    CsvRole::Date,  CsvRole::Amount, CsvRole::MoneyOut, CsvRole::MoneyIn,
    CsvRole::Direction, CsvRole::Payee, CsvRole::Memo,   CsvRole::Id,       CsvRole::Balance,
};

/// The role's name in the window: "date", "money out", ...
std::string_view CsvRoleName(CsvRole role);

/// The role of each of `columns` columns in a profile.
std::vector<CsvRole> RolesOf(const CsvProfile& profile, std::size_t columns);

/// Why roles make no profile.
enum class CsvRolesProblem {
    None,               ///< they make one
    NoDate,             ///< no column is the date
    SeveralDates,       ///< more than one column is the date
    NoAmount,           ///< no amount, and not both money out and money in
    MixedAmounts,       ///< an amount beside money out or money in, or two amounts
    HalfPair,           ///< money out without money in, or the other way round
    SeveralOfOne,       ///< two columns for the direction, the payee, the id or the balance
    NoDirectionValues,  ///< a direction column without the values for out and in
};

/// What the roles make of a profile.
struct CsvRolesProfile {
    CsvProfile profile;
    CsvRolesProblem problem = CsvRolesProblem::None;
};

/// `base` (its encoding, delimiter, lines, date order, marks, skip rules,
/// direction values and name) with its columns as the roles say.
CsvRolesProfile ProfileWithRoles(const CsvProfile& base, const std::vector<CsvRole>& roles);

/// The problem in words for the window: "Choose the column of the date."
std::string_view CsvRolesProblemWords(CsvRolesProblem problem);

}  // namespace qifimport
