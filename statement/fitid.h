// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fnv1a.h"
#include "common/hash_counts.h"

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

/// The fields of a transaction that its content FITID is made from.
enum class FitidField { Date, Amount, CheckNumber, Payee, Memo };

/// The canonical text of one field, which the content FITID hashes, so that
/// every spelling of the same value gives the same id. Each field is first
/// taken as the statement holds it (see StatementText: composed, in
/// Windows-1252's letters, control characters as blanks), so that every
/// reader and every system hashes the same text; then:
///   - Date: as it is (the yyyymmdd the statement writes).
///   - Amount: the signed number of minor units (Amount::MinorUnits) of the
///     text without the blanks around it, read with "." or a lone "," as
///     the decimal mark: "-5", "-5.00" and "-5,00" all give "-500", "+12.75"
///     and "12.75" both "1275". A text that is no number stays as it is,
///     without the blanks around it.
///   - CheckNumber: without the blanks around it.
///   - Payee and Memo: without the blanks around them, each run of blanks
///     inside (tabs and no-break spaces too) one space, and case-folded
///     (Unicode full case folding): " ÉCOLE  du\tNord" gives "école du nord".
/// A reader that makes FITIDs of its own calls this for the same recipe.
std::string CanonicalFitidText(FitidField field, std::string_view text);

/// Gives each transaction of one statement its FITID.
///
/// Content ids: the 128-bit FNV-1a hash (common/fnv1a.h), as 32 upper-case
/// hexadecimal digits, of the UTF-8 text
///     date US amount US check number US payee US memo
/// of the fields' canonical texts (CanonicalFitidText; US is the unit
/// separator U+001F, which no canonical text holds). A transaction identical
/// to n earlier ones of the same statement hashes that text followed by US
/// and n in decimal instead, so two identical coffees on one day get two
/// ids, and the same two in an overlapping download get the same two again.
/// Only the five texts are needed, whether as the file spells them or as the
/// statement writes them.
class FitidMaker {
  public:
    explicit FitidMaker(FitidScheme scheme = FitidScheme::Content) : scheme_(scheme) {}

    /// The id of the next transaction; the text stays until the next call.
    std::string_view Next(std::string_view date, std::string_view amount, std::string_view checkNum,
                          std::string_view payee, std::string_view memo);

  private:
    FitidScheme scheme_;
    std::uint64_t written_ = 0;
    std::string id_;
    // Buffers for the canonical texts, reused from one transaction to the next.
    std::string scratch_, buffer_;
    // How many transactions with this content came before.
    HashCounts seen_;
};

}  // namespace qifimport
