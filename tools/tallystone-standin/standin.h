#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

/// Reads a TSW statement file: the exact 150-byte OFX header, then the body
/// as Windows-1252 XML, for one of the demo accounts (matched by ACCTID, and
/// BANKID for a bank account).
Statement ReadStatement(const std::filesystem::path& file);

/// The folders of the current user: $XDG_DATA_HOME (~/.local/share) and
/// $XDG_CONFIG_HOME (~/.config).
std::filesystem::path UserDataFolder();
std::filesystem::path UserConfigFolder();

/// The journal the stand-in appends imported transactions to, below the
/// user's data folder.
std::filesystem::path JournalPath(const std::filesystem::path& dataFolder);

/// Appends one tab-separated line per transaction: account, date, amount,
/// type, FITID, name, memo, source file. False when it could not write.
bool AppendToJournal(const std::filesystem::path& journal, const Statement& statement,
                     const std::filesystem::path& source, std::string& error);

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
