// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tallystone-standin/standin.h"

#include <glib.h>

#include "common/file_io.h"
#include "conversion/account_list.h"
#include "tools/tallystone-standin/standin_text.h"

namespace standin {

namespace fs = std::filesystem;

// Replaces each tab, CR and LF with a space and keeps the length, so that a value can never split
// the journal's tab-separated fields or its line-feed-ended lines; "a\tb\r\n" becomes "a b  ".
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// A function-local static, built once on the first call, so the references and element addresses
// handed out stay valid for the rest of the run.
const std::vector<Account>& DemoAccounts() {
    static const std::vector<Account> accounts = {
        {"Cheque Account", "CHECKING", "AUD", "12345678", "062000", "TLYS-DEMO"},
        {"Savings Account", "SAVINGS", "AUD", "87654321", "062000", "TLYS-DEMO"},
        {"Visa Card", "CREDIT", "AUD", "4111222233334444", "062000", "TLYS-DEMO"},
    };
    return accounts;
}

// Copies each demo account into qifimport's record field for field, in the same order from name to
// bid, and leaves the line format to qifimport.
std::string AccountListText() {
    std::vector<qifimport::CAcctInfo> accounts;
    for (const auto& a : DemoAccounts()) {
        accounts.push_back({a.name, a.type, a.currency, a.number, a.branch, a.bid});
    }
    return qifimport::AccountListText(accounts);
}

// On failure the error names the file as well as the reason, for the caller to print.
bool WriteAccountList(const fs::path& file, std::string& error) {
    const std::string text = AccountListText();
    const qifimport::FileError e =
        qifimport::WriteFileWhole(file, {text}, qifimport::kOwnerWritable);
    if (e.failed()) {
        error = "cannot write " + file.string() + ": " + e.Reason();
        return false;
    }
    return true;
}

// GLib takes $XDG_DATA_HOME when set and otherwise falls back to ~/.local/share; the config folder
// works the same way.
fs::path UserDataFolder() {
    return g_get_user_data_dir();
}

fs::path UserConfigFolder() {
    return g_get_user_config_dir();
}

}  // namespace standin
