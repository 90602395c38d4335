// SPDX-License-Identifier: GPL-3.0-or-later
#include "statement/fitid.h"

#include <algorithm>
#include <utility>

#include "common/fnv1a.h"
#include "common/text.h"
#include "common/utf8.h"
#include "statement/statement.h"
#include "statement/statement_layout.h"

namespace qifimport {

namespace {

constexpr char kSeparator = '\x1F';

// Appends the amount's minor units; a lone "," is the decimal mark as much
// as a "." is, since readers clean amounts of their grouping but may keep
// the file's own mark.
void AppendAmount(std::string& out, std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    std::string number(trimmed);
    if (number.find('.') == std::string::npos &&
        std::count(number.begin(), number.end(), ',') == 1) {
        number[number.find(',')] = '.';
    }
    if (const auto amount = Amount::Parse(number)) {
        out += amount->MinorUnits();
    } else {
        out += trimmed;
    }
}

// The canonical text of a field: a part of `text` itself where that is all
// it takes, so that a long check number is never copied; else kept in
// `buffer`. `scratch` holds the statement's text of it where that differs.
std::string_view Canonical(FitidField field, std::string_view text, std::string& scratch,
                           std::string& buffer) {
    const std::string_view written = StatementText(text, scratch);
    switch (field) {
        case FitidField::Date:
            return written;
        case FitidField::CheckNumber:
            return TrimBlanks(written);
        case FitidField::Amount:
            buffer.clear();
            AppendAmount(buffer, written);
            return buffer;
        case FitidField::Payee:
        case FitidField::Memo:
            // Trimmed, inner runs of blanks as one space, case-folded.
            buffer = ComparableText(written);
            return buffer;
    }
    return written;
}

}  // namespace

std::string CanonicalFitidText(FitidField field, std::string_view text) {
    std::string scratch, buffer;
    return std::string(Canonical(field, text, scratch, buffer));
}

std::string_view FitidMaker::Next(std::string_view date, std::string_view amount,
                                  std::string_view checkNum, std::string_view payee,
                                  std::string_view memo) {
    if (scheme_ == FitidScheme::Sequence) {
        id_ = std::to_string(written_++);
        return id_;
    }
    ++written_;
    // The text is hashed piece by piece as it would be put together.
    const std::string_view separator(&kSeparator, 1);
    Hash128 hash = Fnv1a128(Canonical(FitidField::Date, date, scratch_, buffer_));
    const std::pair<FitidField, std::string_view> rest[] = {{FitidField::Amount, amount},
                                                            {FitidField::CheckNumber, checkNum},
                                                            {FitidField::Payee, payee},
                                                            {FitidField::Memo, memo}};
    for (const auto& [field, text] : rest) {
        hash = Fnv1a128(Canonical(field, text, scratch_, buffer_), Fnv1a128(separator, hash));
    }
    const std::uint32_t earlier = seen_.Count(hash);
    if (earlier != 0) {
        hash = Fnv1a128(std::to_string(earlier), Fnv1a128(separator, hash));
    }
    const auto digits = hash.HexDigits();
    id_.assign(digits.data(), digits.size());
    return id_;
}

}  // namespace qifimport
