// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_kinds.h"

#include "common/text.h"
#include "csv/csv_fields.h"

namespace qifimport {
namespace {

// Any year reads: kinds do not depend on the clock.
constexpr int kAnyYear = 9999;

// Both 'a' and 'n' count as numbers here. That is why ColumnKind merges a mix of them into 'a' and
// KindsFit accepts any pair of them.
bool IsNumberKind(char kind) {
    return kind == 'a' || kind == 'n';
}

}  // namespace

char CellKind(std::string_view cell) {
    cell = TrimBlanks(cell);
    if (cell.empty()) {
        return 'e';
    }
    // Dates are tried before amounts. A cell that any of the three orders reads as a date is 'd',
    // even if it would also read as an amount.
    for (const CsvDateOrder order : {CsvDateOrder::Dmy, CsvDateOrder::Mdy, CsvDateOrder::Ymd}) {
        if (ParseCsvDate(cell, order, kAnyYear)) {
            return 'd';
        }
    }
    bool number = false;
    // A cell is a number if either mark reads it. The first reading whose text holds a '.' makes
    // it 'a' at once; otherwise any successful reading gives 'n'.
    for (const char mark : {'.', ','}) {
        const CsvAmount a = ParseCsvAmount(cell, mark);
        if (a.fault == CsvAmountFault::None) {
            if (a.text.find('.') != std::string::npos) {
                return 'a';
            }
            number = true;
        }
    }
    return number ? 'n' : 't';
}

char ColumnKind(const std::vector<std::string_view>& cells) {
    char kind = 'e';
    for (const std::string_view cell : cells) {
        const char k = CellKind(cell);
        // Blank cells and repeats of the current kind leave the kind unchanged, so cells of kinds
        // 'e', 'n', 'e' give 'n'.
        if (k == 'e' || k == kind) {
            continue;
        }
        if (kind == 'e') {
            kind = k;
        } else if (IsNumberKind(kind) && IsNumberKind(k)) {
            kind = 'a';
        } else {
            return 't';
        }
    }
    return kind;
}

bool KindsFit(char a, char b) {
    return a == b || a == 'e' || b == 'e' || (IsNumberKind(a) && IsNumberKind(b));
}

}  // namespace qifimport
