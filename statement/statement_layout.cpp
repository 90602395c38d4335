// SPDX-License-Identifier: GPL-3.0-or-later
#include "statement/statement_layout.h"

#include "common/text_lines.h"
#include "common/utf8.h"
#include "common/windows1252.h"

namespace qifimport {

namespace {

// Appends entries to a layout list; each call gives the index of its entry.
class LayoutBuilder {
  public:
    // The builder holds a reference, so the vector must outlive it.
    explicit LayoutBuilder(std::vector<LayoutElement>& elements) : elements_(elements) {}

    // The parent is kUnderTop or the index of an earlier entry. An entry without text stands for
    // an aggregate whose children are added under the returned index.
    int Add(int parent, const char* name) {
        elements_.push_back({parent, name, std::nullopt});
        return static_cast<int>(elements_.size() - 1);
    }
    int Add(int parent, const char* name, std::string_view text) {
        elements_.push_back({parent, name, StatementText(text)});
        return static_cast<int>(elements_.size() - 1);
    }
    // The STATUS aggregate of a response that went well.
    void Status(int parent) {
        const int status = Add(parent, "STATUS");
        Add(status, "CODE", "0");
        Add(status, "SEVERITY", "INFO");
        Add(status, "MESSAGE", "OK");
    }

  private:
    std::vector<LayoutElement>& elements_;
};

// The layout is built with an empty date only to learn its element paths. For a bank account the
// statement path comes out as "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS".
StatementPaths MakePaths(bool creditCard) {
    CAcctInfo kind;
    kind.AcctType = creditCard ? "CREDIT" : "";
    const StatementLayout layout = StandardInfoLayout(kind, "");
    const auto paths = LayoutPaths(layout.elements, "/OFX");
    const auto at = [&paths](int i) { return paths[static_cast<std::size_t>(i)]; };
    return {at(layout.statement), at(layout.transactionList), at(layout.startDate),
            at(layout.endDate)};
}

}  // namespace

bool IsCreditCard(const CAcctInfo& account) {
    // The match is exact and case-sensitive, so "credit" is treated as a bank account.
    return account.AcctType == "CREDIT";
}

std::string StatementText(std::string_view text) {
    return cp1252::ToRepertoire(utf8::XmlSafe(text));
}

std::string_view StatementText(std::string_view text, std::string& scratch) {
    // Plain text comes back as the same view without a copy. Otherwise the view points into
    // `scratch` and is only valid until `scratch` changes.
    if (utf8::IsPlainText(text)) {
        return text;
    }
    scratch = StatementText(text);
    return scratch;
}

std::string_view FirstCharacters(std::string_view text, std::size_t limit) {
    std::size_t pos = 0;
    // Characters are counted by their UTF-8 length, so the cut never splits a character. A limit
    // of 0 gives an empty text.
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count) {
        pos += utf8::DecodeAt(text, pos).length;
    }
    return text.substr(0, pos);
}

std::string_view LastCharacters(std::string_view text, std::size_t limit) {
    std::size_t characters = 0;
    // The first pass counts the characters and the second skips all but the last `limit` of them:
    // "1234567" with a limit of 4 skips 3 characters and gives "4567".
    for (std::size_t pos = 0; pos < text.size(); pos += utf8::DecodeAt(text, pos).length) {
        ++characters;
    }
    if (characters <= limit) {
        return text;
    }
    return text.substr(FirstCharacters(text, characters - limit).size());
}

StatementLayout StandardInfoLayout(const CAcctInfo& account, const std::string& today) {
    StatementLayout layout;
    LayoutBuilder add(layout.elements);
    // Parents are always added before their children, which LayoutPaths depends on. The indices
    // kept in `layout` point into `elements`.
    const int sonrs = add.Add(add.Add(kUnderTop, "SIGNONMSGSRSV1"), "SONRS");
    add.Status(sonrs);
    add.Add(sonrs, "DTSERVER", today);
    add.Add(sonrs, "LANGUAGE", "ENG");
    add.Add(sonrs, "TLYS.BID", account.BID);

    const bool credit = IsCreditCard(account);
    const int messages = add.Add(kUnderTop, credit ? "CREDITCARDMSGSRSV1" : "BANKMSGSRSV1");
    const int trnrs = add.Add(messages, credit ? "CCSTMTTRNRS" : "STMTTRNRS");
    add.Add(trnrs, "TRNUID", "1");
    add.Status(trnrs);
    const int statement = add.Add(trnrs, credit ? "CCSTMTRS" : "STMTRS");
    add.Add(statement, "CURDEF", account.CurDef);
    if (credit) {
        // A card statement names only its account number, while a bank statement also carries the
        // branch as BANKID and the account type.
        add.Add(add.Add(statement, "CCACCTFROM"), "ACCTID", account.AcctNum);
    } else {
        const int from = add.Add(statement, "BANKACCTFROM");
        add.Add(from, "BANKID", account.BranchNum);
        add.Add(from, "ACCTID", account.AcctNum);
        add.Add(from, "ACCTTYPE", account.AcctType);
    }
    layout.statement = statement;
    layout.transactionList = add.Add(statement, "BANKTRANLIST");
    layout.startDate = add.Add(layout.transactionList, "DTSTART");
    layout.endDate = add.Add(layout.transactionList, "DTEND");
    return layout;
}

// The list has its own kUnderTop root, so it can be placed under whatever element the caller
// chooses.
std::vector<LayoutElement> LedgerBalanceLayout(const std::string& endDate,
                                               const std::string& balance) {
    std::vector<LayoutElement> elements;
    LayoutBuilder add(elements);
    const int ledger = add.Add(kUnderTop, "LEDGERBAL");
    add.Add(ledger, "BALAMT", balance);
    add.Add(ledger, "DTASOF", endDate);
    return elements;
}

std::vector<std::string> LayoutPaths(const std::vector<LayoutElement>& layout,
                                     const std::string& top) {
    std::vector<std::string> paths;
    paths.reserve(layout.size());
    for (const auto& element : layout) {
        // The parent's path is read from `paths` before this element's own path is pushed, so each
        // parent must come earlier in the list: SONRS under SIGNONMSGSRSV1 gives
        // "/OFX/SIGNONMSGSRSV1/SONRS".
        const std::string& parent =
            element.parent == kUnderTop ? top : paths[static_cast<std::size_t>(element.parent)];
        paths.push_back(parent + "/" + element.name);
    }
    return paths;
}

const StatementPaths& PathsFor(const CAcctInfo& account) {
    // Both function-local statics are built once, on the first call, and the returned reference
    // stays valid for the rest of the program.
    static const StatementPaths bank = MakePaths(false);
    static const StatementPaths card = MakePaths(true);
    return IsCreditCard(account) ? card : bank;
}

std::string TransactionFitid(const CQIFTx& tx, FitidMaker& fitids) {
    // The maker takes each text as the statement writes it itself.
    return std::string(fitids.Next(tx.sDate(), tx.sAmount(), tx.sNum(), tx.sPayee(), tx.sMemo()));
}

void TransactionElements::MakeTexts(const CQIFTx& tx) {
    // A payee of blanks names nobody: the memo, or the fallback, says more.
    nameText_ = tx.sPayee();
    // The views made here may point into `tx`'s own strings when the text is plain, so `tx` must
    // stay unchanged while the texts are used.
    if (TrimBlanks(nameText_).empty()) {
        nameText_ = tx.sMemo();
    }
    if (TrimBlanks(nameText_).empty()) {
        nameText_ = "Not Provided";
    }
    nameText_ = FirstCharacters(StatementText(nameText_, name_), kNameLimit);
    checkNumText_ = LastCharacters(StatementText(tx.sNum(), num_), kCheckNumLimit);
    dateText_ = StatementText(tx.sDate(), date_);
    amountText_ = StatementText(tx.sAmount(), amount_);
    memoText_ = StatementText(tx.sMemo(), memo_);
    // Only a leading "-" in the file's text marks a negative amount; "+5" or " -5" does not.
    negative_ = !tx.sAmount().empty() && tx.sAmount().front() == '-';
}

void TransactionElements::Add(bool creditCard, std::string_view fitid) {
    // Resetting `count_` lets each call overwrite the children of the previous one. At most seven
    // are added, in a fixed order, and CHECKNUM is added only when there is a check number.
    count_ = 0;
    const auto add = [this](std::string_view element, std::string_view text) {
        children_[count_++] = {element, text};
    };
    // A negative bank amount gives DEBIT. On a card statement the meaning flips: a negative amount
    // gives CREDIT and a positive one gives DEBIT.
    add("TRNTYPE", negative_ != creditCard ? "DEBIT" : "CREDIT");
    add("DTPOSTED", dateText_);
    add("TRNAMT", amountText_);
    add("FITID", fitid);
    if (!checkNumText_.empty()) {
        add("CHECKNUM", checkNumText_);
    }
    add("NAME", nameText_);
    add("MEMO", memoText_);
}

void TransactionElements::Make(const CQIFTx& tx, bool creditCard, FitidMaker& fitids) {
    MakeTexts(tx);
    // The id hashes the whole check number, not the part the statement shows.
    const std::string_view num = StatementText(tx.sNum(), num_);
    const std::string_view fitid =
        fitids.Next(dateText_, amountText_, num, StatementText(tx.sPayee(), payee_), memoText_);
    checkNumText_ = LastCharacters(num, kCheckNumLimit);
    // The `fitid` view stays valid only until the maker's next call, so it must be used here
    // before any further transaction is made.
    Add(creditCard, fitid);
}

// This takes the id the reader already gave the transaction, so writing only some of the
// transactions leaves the ids of the others unchanged.
void TransactionElements::Make(const CQIFTx& tx, bool creditCard, std::string_view fitid) {
    MakeTexts(tx);
    Add(creditCard, fitid);
}

}  // namespace qifimport
