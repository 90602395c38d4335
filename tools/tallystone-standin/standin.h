// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_io.h"

namespace standin {

/// One account the stand-in keeps.
struct Account {
    std::string name;
    std::string type;
    std::string currency;
    std::string number;
    std::string branch;
    std::string bid;
};

/// The demo accounts: a cheque account, a savings account and a credit card.
const std::vector<Account>& DemoAccounts();

/// The account list in the format the import utility reads: one account a
/// line, six comma-separated columns, CR LF line ends.
std::string AccountListText();

/// Writes the account list to `file` whole, through a new file created in
/// its folder and renamed over the name, so that a link somebody planted at
/// that name in the shared folder is replaced and never followed. Only the
/// user may change the list. False, with the reason, when it cannot.
bool WriteAccountList(const std::filesystem::path& file, std::string& error);

/// One transaction of an imported statement.
struct Transaction {
    std::string date, amount, type, fitid, name, memo;
};

/// What reading a statement file gave: the account it is for and its
/// transactions, or an error that says what is wrong.
struct Statement {
    const Account* account = nullptr;
    std::vector<Transaction> transactions;
    std::string error;
};

/// The largest statement file the stand-in reads: far more than years of a
/// busy account (a transaction takes some 200 bytes), and little enough that
/// reading and parsing one stays within a desktop's memory.
inline constexpr std::uintmax_t kMaxStatementBytes = std::uintmax_t{64} << 20U;

/// Reads a TSW statement file: the exact 150-byte OFX header, then the body
/// as Windows-1252 XML, for one of the demo accounts (matched by ACCTID, and
/// BANKID for a bank account). As the program for every .tsw file, downloads
/// included, it reads like a careful OFX client: only a regular file of at
/// most `maxBytes` is read, a body with a document type declaration (which
/// could declare entities that expand without bound) is refused as soon as
/// the parser meets it, nothing is loaded from elsewhere and libxml2 prints
/// nothing.
Statement ReadStatement(const std::filesystem::path& file,
                        std::uintmax_t maxBytes = kMaxStatementBytes);

/// The folders of the current user: $XDG_DATA_HOME (~/.local/share) and
/// $XDG_CONFIG_HOME (~/.config).
std::filesystem::path UserDataFolder();
std::filesystem::path UserConfigFolder();

/// The journal the stand-in appends imported transactions to, below the
/// user's data folder.
std::filesystem::path JournalPath(const std::filesystem::path& dataFolder);

/// What an import into the journal did.
struct ImportResult {
    std::size_t imported = 0;
    /// Transactions whose FITID the account already had, from an earlier
    /// statement or from earlier in this one.
    std::size_t skipped = 0;
    /// Why nothing was imported; empty on success.
    std::string error;
};

/// Adds to the journal one tab-separated line per transaction that the
/// account does not have yet: account, date, amount, type, FITID, name, memo,
/// source file. As an OFX client does, a transaction is known by its FITID
/// within its account (the journal's account name stands for the demo
/// account's BANKID and ACCTID, or the card's ACCTID); the form of the id does
/// not matter, and a transaction without one is always added. The journal is
/// rewritten whole through `ops` (a new file renamed over it), so a failure
/// leaves it byte for byte as it was; concurrent imports take turns. A journal
/// that an earlier version left cut off mid-line stays readable: the cut line
/// is kept, is ended before new lines follow, and vouches for its FITID only
/// when the id's field is complete.
ImportResult ImportIntoJournal(const std::filesystem::path& journal, const Statement& statement,
                               const std::filesystem::path& source,
                               qifimport::FileOps& ops = qifimport::SystemFileOps());

/// The sentence that tells the user what an import did, such as "Imported
/// 12 transactions into Cheque Account from april.tsw; 5 were already there
/// and were skipped."
std::string ImportReport(const ImportResult& result, const Statement& statement,
                         const std::filesystem::path& file);

/// Registers the stand-in for the current user as the program for *.tsw
/// files (any letter case): a shared-mime-info type, a desktop entry, the
/// default in mimeapps.list, with the databases updated. Unregister removes
/// exactly that. Both can run any number of times.
bool Register(const std::filesystem::path& executable, const std::filesystem::path& dataFolder,
              const std::filesystem::path& configFolder, std::string& error);
bool Unregister(const std::filesystem::path& dataFolder, const std::filesystem::path& configFolder,
                std::string& error);

inline constexpr const char* kMimeType = "application/x-tallystone-statement";
inline constexpr const char* kDesktopFile = "tallystone-standin.desktop";

}  // namespace standin
