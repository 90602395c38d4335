// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "statement/records.h"
#include "statement/statement.h"

namespace qifimport {

/// The account a ledger belongs to, as the accounting product tells its
/// accounts apart: the bank identifier, the OFX BANKID and ACCTID.
struct LedgerKey {
    std::string bid;
    std::string bankId;
    std::string acctId;

    /// The key of the account a statement is written for: its BID, branch
    /// and account number as the account list gives them (the statement
    /// carries them made fit for OFX), so every run for the account agrees.
    static LedgerKey Of(const CAcctInfo& account);
    bool operator==(const LedgerKey&) const = default;
};

/// One transaction handed off to an account.
struct LedgerEntry {
    std::string fitid;
    /// The transaction's date, yyyymmdd.
    std::string date;
    /// Its amount as Amount::MinorUnits() gives it.
    std::string amount;
    std::string payee;
    /// The file name of the statement it was handed off in.
    std::string statement;
    /// When it was handed off, local time "yyyy-mm-dd hh:mm" (HandedOffTime).
    std::string handedOff;
    bool operator==(const LedgerEntry&) const = default;
};

/// How a transaction of a statement relates to what the account was given.
enum class MarkKind {
    None,
    /// The same transaction (its FITID, date, amount and payee) was handed
    /// off before.
    HandedOff,
    /// One with the same date and amount but another FITID was.
    LooksLike,
    /// One with the same amount and payee on the date with day and month
    /// exchanged was.
    DayMonthSwapped,
};

/// The mark of one transaction, and the earlier hand-off it points to.
struct Mark {
    MarkKind kind = MarkKind::None;
    /// The day of that hand-off, yyyy-mm-dd.
    std::string when;
    /// The statement it was in.
    std::string statement;

    /// The reason in words for the review; empty for MarkKind::None.
    std::string Reason() const;
};

/// What a ledger holds, or why it could not be read.
struct LedgerRead {
    std::vector<LedgerEntry> entries;
    /// Why the ledger could not be read, as a clause ("the file ... is
    /// damaged at line 4; it was kept as ..."); empty when it was read or
    /// there is none yet.
    std::string problem;

    /// The sentence the review shows when there is a problem, else empty.
    std::string Note() const;
};

/// What adding to a ledger did.
struct LedgerWrite {
    /// Why nothing was added, as a clause; empty when everything was.
    std::string problem;
    bool failed() const { return !problem.empty(); }
};

/// The ledgers of what each account was handed, one text file per account
/// in one folder. A ledger is only ever replaced whole through the file
/// seam, is private to the user, and is read and written under a lock, so
/// that two runs at once both add what they handed off. A damaged ledger is
/// renamed aside, never overwritten, and the next addition starts a new
/// one.
class Ledger {
  public:
    /// The newest entries a ledger keeps; older ones are dropped when more
    /// are added. OFX clients keep their ids for good, so this is far more
    /// than a household account sees in a lifetime (some 2,000 transactions
    /// a year), yet the file stays around 10 MB.
    static constexpr std::size_t kMaxEntries = 100000;

    /// `folder`: DefaultLedgerFolder() outside tests.
    explicit Ledger(std::filesystem::path folder, FileOps& ops = SystemFileOps());

    /// The entries of the account's ledger. No ledger: none, and no
    /// problem. An unreadable one: a problem. A damaged one: a problem, and
    /// the file is renamed aside.
    LedgerRead Read(const LedgerKey& key) const;

    /// Adds the entries to the account's ledger: under the lock it is read
    /// again, the entries are added, the oldest dropped beyond kMaxEntries,
    /// and the file written whole. On any failure the ledger that was there
    /// stays as it was. A damaged ledger is renamed aside and a new one
    /// started; one that cannot be read is not replaced.
    LedgerWrite Append(const LedgerKey& key, std::vector<LedgerEntry> entries) const;

    /// The file of the account's ledger.
    std::filesystem::path PathOf(const LedgerKey& key) const;

  private:
    struct Loaded;
    Loaded Load(const LedgerKey& key) const;

    std::filesystem::path folder_;
    FileOps& ops_;
};

/// The mark of each transaction of the statement against what the account
/// was given, in the statement's order. Hashed, so a statement of 100,000
/// transactions is matched against as many entries in a fraction of a
/// second.
std::vector<Mark> MatchStatement(const std::vector<LedgerEntry>& given, const Statement& statement);

/// The entries for the transactions whose `handedOff` entry is true (all
/// when it is empty), handed off in the statement `statementName` at `when`
/// (HandedOffTime).
std::vector<LedgerEntry> EntriesFor(const Statement& statement, const std::vector<bool>& handedOff,
                                    const std::string& statementName, const std::string& when);

/// A moment as a ledger records hand-offs: local time, "yyyy-mm-dd hh:mm".
std::string HandedOffTime(std::time_t moment);

/// The folder of the user's ledgers: $XDG_DATA_HOME/qifimport, or
/// ~/.local/share/qifimport; %APPDATA%\qifimport on Windows. Empty when the
/// system tells no such folder.
std::filesystem::path DefaultLedgerFolder();

}  // namespace qifimport
