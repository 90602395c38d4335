#include "statement/fitid.h"

#include "common/fnv1a.h"
#include "common/text_lines.h"

namespace qifimport {

namespace {

constexpr char kSeparator = '\x1F';

}  // namespace

std::string FitidMaker::Next(std::string_view date, std::string_view amount,
                             std::string_view checkNum, std::string_view payee,
                             std::string_view memo) {
    if (scheme_ == FitidScheme::Sequence) {
        return std::to_string(written_++);
    }
    ++written_;
    std::string text(date);
    text.reserve(date.size() + amount.size() + checkNum.size() + payee.size() + memo.size() + 16);
    for (const std::string_view field :
         {amount, TrimBlanks(checkNum), TrimBlanks(payee), TrimBlanks(memo)}) {
        text += kSeparator;
        text += field;
    }
    const Hash128 hash = Fnv1a128(text);
    const std::uint32_t earlier = seen_[hash]++;
    if (earlier == 0) {
        return hash.Hex();
    }
    text += kSeparator;
    text += std::to_string(earlier);
    return Fnv1a128(text).Hex();
}

}  // namespace qifimport
