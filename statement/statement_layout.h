// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "statement/fitid.h"
#include "statement/records.h"
#include "xmldoc/cdoxml.h"

namespace qifimport {

// What a TSW statement holds and where: its elements in order, the texts
// they carry and the paths they are found by. The writer builds every
// statement from this, and so does the benchmark's plain libxml2 build of
// the same statement, so the order of the elements is written here alone.

/// Exactly "CREDIT" makes a credit-card statement; any other account type
/// (also "credit" and "") a bank statement.
bool IsCreditCard(const CAcctInfo& account);

/// NAME holds at most this many characters (the first ones), CHECKNUM
/// this many (the last ones).
inline constexpr std::size_t kNameLimit = 32;
inline constexpr std::size_t kCheckNumLimit = 12;

/// Text as the statement holds it: control characters as blanks, and only
/// characters that Windows-1252 has (see cp1252::ToRepertoire).
std::string StatementText(std::string_view text);
/// The same without a copy where none is needed: `text` itself when it is
/// fit as it is, else the statement's text of it kept in `scratch`.
std::string_view StatementText(std::string_view text, std::string& scratch);

/// The first and the last `limit` characters of UTF-8 text; the whole text
/// when it has no more. Neither keeps anything per character.
std::string_view FirstCharacters(std::string_view text, std::size_t limit);
std::string_view LastCharacters(std::string_view text, std::size_t limit);

/// The FITID of a transaction, made from its texts as the statement holds
/// them.
std::string TransactionFitid(const CQIFTx& tx, FitidMaker& fitids);

/// One element of a fixed part of the statement.
struct LayoutElement {
    /// Where it goes: under the entry of this index of the same list, or
    /// under the list's own parent when kUnderTop.
    int parent;
    const char* name;
    /// Its text; none for an element with children or one filled in later.
    std::optional<std::string> text;
};
inline constexpr int kUnderTop = -1;

/// The sign-on response and the empty statement: the elements appended
/// under the root element OFX, in order, and where the parts are that
/// later steps fill.
struct StatementLayout {
    std::vector<LayoutElement> elements;
    int statement = 0;        ///< STMTRS, or CCSTMTRS for a credit card
    int transactionList = 0;  ///< its BANKTRANLIST
    int startDate = 0;        ///< BANKTRANLIST's DTSTART
    int endDate = 0;          ///< and DTEND
};
/// The layout for the account, with DTSERVER `today` (yyyymmdd); texts as
/// the statement holds them.
StatementLayout StandardInfoLayout(const CAcctInfo& account, const std::string& today);

/// The ledger balance (LEDGERBAL with BALAMT and DTASOF), appended under
/// the statement element after the transactions.
std::vector<LayoutElement> LedgerBalanceLayout(const std::string& endDate,
                                               const std::string& balance = "0.00");

/// The absolute path of each entry of a layout whose top is `top`
/// ("/OFX"): entry i's path is its parent's path, "/" and its name.
std::vector<std::string> LayoutPaths(const std::vector<LayoutElement>& layout,
                                     const std::string& top);

/// The paths of the parts of the statement for one kind of account.
struct StatementPaths {
    std::string statement;        ///< "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS" or the card's
    std::string transactionList;  ///< statement + "/BANKTRANLIST"
    std::string startDate;        ///< its DTSTART
    std::string endDate;          ///< its DTEND
};
/// The paths for the account's kind, taken from its layout.
const StatementPaths& PathsFor(const CAcctInfo& account);

/// The children of one STMTTRN, in order: TRNTYPE, DTPOSTED, TRNAMT,
/// FITID, CHECKNUM (only with a check number), NAME, MEMO (also when
/// empty). Texts are as the statement holds them, the name cut to
/// kNameLimit characters and the check number to its last kCheckNumLimit.
/// One object serves a whole statement, so that its buffers are reused.
class TransactionElements {
  public:
    /// Makes the elements of the transaction; the texts may point into the
    /// record, which must outlive their use. `fitids` gives the FITID.
    void Make(const CQIFTx& tx, bool creditCard, FitidMaker& fitids);
    /// The same with the FITID given.
    void Make(const CQIFTx& tx, bool creditCard, std::string_view fitid);
    std::span<const CDoXML::ChildElement> children() const { return {children_.data(), count_}; }

  private:
    // The texts other than the FITID, fit for the statement.
    void MakeTexts(const CQIFTx& tx);
    void Add(bool creditCard, std::string_view fitid);
    std::string_view nameText_, checkNumText_, dateText_, amountText_, memoText_;
    bool negative_ = false;
    // Buffers for texts that are not fit as they are.
    std::string name_, num_, date_, amount_, memo_, payee_;
    std::array<CDoXML::ChildElement, 7> children_{};
    std::size_t count_ = 0;
};

}  // namespace qifimport
