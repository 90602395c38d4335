// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

namespace qifimport {

/// The kind of a cell's value, as a headerless fingerprint writes it: 'd' a
/// date (in any order), 'a' a number with decimals, 'n' another number, 't'
/// text, 'e' nothing but blanks.
char CellKind(std::string_view cell);

/// The kind of a column from its cells: the kind they all have ('a' for
/// numbers with and without decimals), 'e' when all are empty, else 't'.
char ColumnKind(const std::vector<std::string_view>& cells);

/// Whether two kinds may be the same column in two files: equal, or one of
/// them empty, or both numbers.
bool KindsFit(char a, char b);

}  // namespace qifimport
