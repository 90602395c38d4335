#include "statement/fitid.h"

#include "common/fnv1a.h"
#include "common/text_lines.h"

namespace qifimport {

namespace {

constexpr char kSeparator = '\x1F';

}  // namespace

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
    Hash128 hash = Fnv1a128(date);
    for (const std::string_view field :
         {amount, TrimBlanks(checkNum), TrimBlanks(payee), TrimBlanks(memo)}) {
        hash = Fnv1a128(field, Fnv1a128(separator, hash));
    }
    const std::uint32_t earlier = seen_[hash]++;
    if (earlier != 0) {
        hash = Fnv1a128(std::to_string(earlier), Fnv1a128(separator, hash));
    }
    const auto digits = hash.HexDigits();
    id_.assign(digits.data(), digits.size());
    return id_;
}

}  // namespace qifimport
