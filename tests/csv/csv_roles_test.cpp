// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_roles.h"

#include <gtest/gtest.h>

namespace qifimport {
namespace {

using R = CsvRole;

// Roles make a profile only when they say where the date and the money are,
// once each; the profile gives back the roles it was made from.
TEST(CsvRoles, MakeAProfileOnlyOfCompleteRoles) {
    // The base profile carries a name and both direction value lists, so the Direction cases can
    // be made; every profile that is made must keep the name.
    CsvProfile base;
    base.name = "Bank";
    base.outValues = {"D"};
    base.inValues = {"K"};
    // Each case gives one role per column in column order, the problem expected, and the amount
    // kind; the kind is checked only when the problem is None, so the failing cases leave it as
    // {}.
    const struct {
        std::vector<CsvRole> roles;
        CsvRolesProblem problem;
        CsvAmountKind kind;
    } cases[] = {
        {{R::Date, R::Payee, R::Amount}, CsvRolesProblem::None, CsvAmountKind::Signed},
        {{R::Date, R::MoneyOut, R::MoneyIn, R::Memo, R::Memo},
         CsvRolesProblem::None,
         CsvAmountKind::OutIn},
        {{R::Amount, R::Direction, R::Date, R::Balance, R::Id},
         CsvRolesProblem::None,
         CsvAmountKind::WithDirection},
        {{R::Payee, R::Amount}, CsvRolesProblem::NoDate, {}},
        {{R::Date, R::Date, R::Amount}, CsvRolesProblem::SeveralDates, {}},
        {{R::Date, R::Payee}, CsvRolesProblem::NoAmount, {}},
        {{R::Date, R::Amount, R::MoneyIn}, CsvRolesProblem::MixedAmounts, {}},
        {{R::Date, R::Amount, R::Amount}, CsvRolesProblem::MixedAmounts, {}},
        {{R::Date, R::MoneyOut}, CsvRolesProblem::HalfPair, {}},
        {{R::Date, R::MoneyIn}, CsvRolesProblem::HalfPair, {}},
        {{R::Date, R::Amount, R::Payee, R::Payee}, CsvRolesProblem::SeveralOfOne, {}},
        {{R::Date, R::MoneyOut, R::MoneyIn, R::Direction}, CsvRolesProblem::SeveralOfOne, {}},
    };
    // The cases show that repeats are judged per role: two Memo columns pass, while two Payee
    // columns, or a Direction column beside an out/in pair, give SeveralOfOne.
    for (const auto& c : cases) {
        const CsvRolesProfile made = ProfileWithRoles(base, c.roles);
        // The role count is streamed so that a failing case can be told apart in the output.
        EXPECT_EQ(made.problem, c.problem) << c.roles.size();
        if (c.problem == CsvRolesProblem::None) {
            EXPECT_EQ(made.profile.amountKind, c.kind);
            EXPECT_EQ(made.profile.name, "Bank");
            // Asked for as many columns as it was made from, the profile must give the same roles
            // back in the same order, duplicates such as the two Memo columns included.
            EXPECT_EQ(RolesOf(made.profile, c.roles.size()), c.roles);
        } else {
            // Every problem must have words the window can show.
            EXPECT_FALSE(CsvRolesProblemWords(c.problem).empty());
        }
    }
    // The roles themselves are complete here, but a Direction column with no in values cannot tell
    // money in from money out, so the profile is refused.
    CsvProfile noValues = base;
    noValues.inValues.clear();
    EXPECT_EQ(ProfileWithRoles(noValues, {R::Date, R::Amount, R::Direction}).problem,
              CsvRolesProblem::NoDirectionValues);
    // A column the profile names beyond the file's is no role.
    CsvProfile wide = ProfileWithRoles(base, {R::Date, R::Payee, R::Amount}).profile;
    // The profile was made for three columns; asked for two, it drops the Amount of the third
    // column.
    EXPECT_EQ(RolesOf(wide, 2), (std::vector<CsvRole>{R::Date, R::Payee}));
}

}  // namespace
}  // namespace qifimport
