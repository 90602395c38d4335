// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_roles.h"

#include <algorithm>
#include <optional>

namespace qifimport {

namespace {

// The columns of one role.
std::vector<std::size_t> ColumnsOf(const std::vector<CsvRole>& roles, CsvRole role) {
    // Collects the indexes of every column that has the role, in ascending order, so front() is
    // always the leftmost of them and an empty vector means no column has it; roles {Date, Memo,
    // Ignore, Memo} asked for Memo give {1, 3}.
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (roles[i] == role) {
            columns.push_back(i);
        }
    }
    return columns;
}

// The one column of a role that may have at most one.
std::optional<std::size_t> Single(const std::vector<std::size_t>& columns) {
    // Takes the leftmost column, or nullopt when there is none; ProfileWithRoles calls it only
    // after it has rejected more than one column of the role, so the column it takes is the only
    // one.
    return columns.empty() ? std::nullopt : std::optional<std::size_t>(columns.front());
}

// The order of the checks decides which problem is named: two amounts, or an amount beside out or
// in, is MixedAmounts before anything else. With amounts 0, outs 1, ins 0: the first test fails,
// the second fails because outs + ins is 1, and the third gives HalfPair. Amounts 1 with no out or
// in, or amounts 0 with one out and one in, give None.
CsvRolesProblem AmountProblem(std::size_t amounts, std::size_t outs, std::size_t ins) {
    if (amounts > 1 || (amounts == 1 && outs + ins > 0) || outs > 1 || ins > 1) {
        return CsvRolesProblem::MixedAmounts;
    }
    if (amounts == 0 && outs + ins == 0) {
        return CsvRolesProblem::NoAmount;
    }
    if (amounts == 0 && (outs == 0 || ins == 0)) {
        return CsvRolesProblem::HalfPair;
    }
    return CsvRolesProblem::None;
}

}  // namespace

std::string_view CsvRoleName(CsvRole role) {
    switch (role) {
        case CsvRole::Ignore:
            return "ignore";
        case CsvRole::Date:
            return "date";
        case CsvRole::Amount:
            return "amount";
        case CsvRole::MoneyOut:
            return "money out";
        case CsvRole::MoneyIn:
            return "money in";
        case CsvRole::Direction:
            return "direction";
        case CsvRole::Payee:
            return "payee";
        case CsvRole::Memo:
            return "memo";
        case CsvRole::Id:
            return "id";
        case CsvRole::Balance:
            return "balance";
    }
    // Reached only for a value outside the enumerators, which is named like Ignore.
    return "ignore";
}

std::vector<CsvRole> RolesOf(const CsvProfile& profile, std::size_t columns) {
    // Each column starts as Ignore, so a column the profile does not name keeps that role.
    std::vector<CsvRole> roles(columns, CsvRole::Ignore);
    // A missing column, or one at or beyond `columns`, is passed over, so a profile that names
    // more columns than the file has cannot write past the vector. A later call overwrites an
    // earlier one on the same column.
    const auto set = [&roles](std::optional<std::size_t> column, CsvRole role) {
        if (column && *column < roles.size()) {
            roles[*column] = role;
        }
    };
    // Memo columns are set first, so any other role the profile gives the same column wins over
    // memo.
    for (const std::size_t memo : profile.memoColumns) {
        set(memo, CsvRole::Memo);
    }
    set(profile.payeeColumn, CsvRole::Payee);
    set(profile.idColumn, CsvRole::Id);
    set(profile.balanceColumn, CsvRole::Balance);
    // Only the columns of the profile's own amount kind are marked: in an OutIn profile the amount
    // column and the direction column stay Ignore.
    switch (profile.amountKind) {
        case CsvAmountKind::Signed:
            set(profile.amountColumn, CsvRole::Amount);
            break;
        case CsvAmountKind::OutIn:
            set(profile.outColumn, CsvRole::MoneyOut);
            set(profile.inColumn, CsvRole::MoneyIn);
            break;
        case CsvAmountKind::WithDirection:
            set(profile.amountColumn, CsvRole::Amount);
            set(profile.directionColumn, CsvRole::Direction);
            break;
    }
    set(profile.dateColumn, CsvRole::Date);
    return roles;
}

CsvRolesProfile ProfileWithRoles(const CsvProfile& base, const std::vector<CsvRole>& roles) {
    // The copy of `base` is returned as it is when a problem is found; its columns change only
    // once the roles pass every check.
    CsvRolesProfile made{base, CsvRolesProblem::None};
    CsvProfile& p = made.profile;
    const auto dates = ColumnsOf(roles, CsvRole::Date);
    const auto amounts = ColumnsOf(roles, CsvRole::Amount);
    const auto outs = ColumnsOf(roles, CsvRole::MoneyOut);
    const auto ins = ColumnsOf(roles, CsvRole::MoneyIn);
    const auto directions = ColumnsOf(roles, CsvRole::Direction);
    const auto payees = ColumnsOf(roles, CsvRole::Payee);
    const auto ids = ColumnsOf(roles, CsvRole::Id);
    const auto balances = ColumnsOf(roles, CsvRole::Balance);
    // The first failing check wins: roles with neither a date nor an amount report NoDate.
    if (dates.empty()) {
        made.problem = CsvRolesProblem::NoDate;
    } else if (dates.size() > 1) {
        made.problem = CsvRolesProblem::SeveralDates;
    } else if (const auto amount = AmountProblem(amounts.size(), outs.size(), ins.size());
               amount != CsvRolesProblem::None) {
        made.problem = amount;
    } else if (directions.size() > 1 || payees.size() > 1 || ids.size() > 1 ||
               balances.size() > 1 || (!directions.empty() && amounts.empty())) {
        // Reached with a direction but no amount only when out and in passed AmountProblem, so a
        // direction beside an out and in pair lands here.
        made.problem = CsvRolesProblem::SeveralOfOne;
    } else if (!directions.empty() && (base.outValues.empty() || base.inValues.empty())) {
        // The out and in values come from `base`, which the roles leave untouched.
        made.problem = CsvRolesProblem::NoDirectionValues;
    }
    if (made.problem != CsvRolesProblem::None) {
        return made;
    }
    p.dateColumn = dates.front();
    if (!amounts.empty()) {
        p.amountColumn = amounts.front();
        // A direction column turns the amount into WithDirection; without one the direction column
        // is set to 0, so the value in `base` does not carry over.
        p.amountKind = directions.empty() ? CsvAmountKind::Signed : CsvAmountKind::WithDirection;
        p.directionColumn = directions.empty() ? 0 : directions.front();
    } else {
        // AmountProblem has already made sure that here there is exactly one money out column and
        // exactly one money in column.
        p.amountKind = CsvAmountKind::OutIn;
        p.outColumn = outs.front();
        p.inColumn = ins.front();
    }
    // A role no column has becomes nullopt, which clears any column `base` named for it.
    p.payeeColumn = Single(payees);
    p.idColumn = Single(ids);
    p.balanceColumn = Single(balances);
    p.memoColumns = ColumnsOf(roles, CsvRole::Memo);
    return made;
}

std::string_view CsvRolesProblemWords(CsvRolesProblem problem) {
    switch (problem) {
        case CsvRolesProblem::None:
            break;
        case CsvRolesProblem::NoDate:
            return "Choose the column of the date.";
        case CsvRolesProblem::SeveralDates:
            return "Only one column can be the date.";
        case CsvRolesProblem::NoAmount:
            return "Choose the column of the amount, or the columns of money out and money in.";
        case CsvRolesProblem::MixedAmounts:
            return "Choose one amount column, or one column each of money out and money in.";
        case CsvRolesProblem::HalfPair:
            return "Money out needs a money in column beside it, and money in a money out column.";
        case CsvRolesProblem::SeveralOfOne:
            return "Only one column each can be the direction, the payee, the id or the balance, "
                   "and a direction needs an amount column.";
        case CsvRolesProblem::NoDirectionValues:
            return "Say which values of the direction column mean money out and which money in.";
    }
    // Reached for None, which breaks out of the switch, and for values outside the enumerators:
    // both give an empty view.
    return {};
}

}  // namespace qifimport
