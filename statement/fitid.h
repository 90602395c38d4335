#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/fnv1a.h"

namespace qifimport {

/// How the transactions of a statement get their FITIDs.
enum class FitidScheme {
    /// From the transaction's own content, the same in every download of it
    /// (see FitidMaker): what OFX clients use to skip transactions they have
    /// already imported into an account.
    Content,
    /// 0, 1, 2, ... in the order written, as statements of earlier versions
    /// had them; such ids repeat from one statement to the next.
    Sequence,
};

/// Gives each transaction of one statement its FITID.
///
/// Content ids: the 128-bit FNV-1a hash (common/fnv1a.h), as 32 upper-case
/// hexadecimal digits, of the UTF-8 text
///     date US amount US check number US payee US memo
/// (US is the unit separator U+001F, which no statement text holds; the
/// texts as the statement writes them, check number, payee and memo with
/// the blanks around them removed). A transaction identical to n earlier
/// ones of the same statement hashes that text followed by US and n in
/// decimal instead, so two identical coffees on one day get two ids, and the
/// same two in an overlapping download get the same two again.
class FitidMaker {
  public:
    explicit FitidMaker(FitidScheme scheme = FitidScheme::Content) : scheme_(scheme) {}

    /// The id of the next transaction; the text stays until the next call.
    std::string_view Next(std::string_view date, std::string_view amount, std::string_view checkNum,
                          std::string_view payee, std::string_view memo);

  private:
    struct KeyHash {
        std::size_t operator()(const Hash128& key) const {
            return static_cast<std::size_t>(key.low);
        }
    };

    FitidScheme scheme_;
    std::uint64_t written_ = 0;
    std::string id_;
    // How many transactions with this content came before.
    std::unordered_map<Hash128, std::uint32_t, KeyHash> seen_;
};

}  // namespace qifimport
