// SPDX-License-Identifier: GPL-3.0-or-later
#include "ledger/ledger.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/file_lock.h"
#include "common/fnv1a.h"
#include "common/own_file.h"
#include "common/text.h"
#include "common/utf8.h"
#include "ledger/ledger_system.h"

namespace qifimport {

namespace {

constexpr std::string_view kVersionLine = "qifimport ledger 1";
constexpr std::string_view kFormatName = "qifimport ledger ";
constexpr std::string_view kKeyNames[] = {"bid", "bankid", "acctid"};
constexpr std::string_view kColumnsLine = "fitid\tdate\tamount\tpayee\tstatement\thanded off";
constexpr std::size_t kHeaderLines = 5;
constexpr std::size_t kFields = 6;

// Payees and statement names are kept to this many bytes, so that a bank
// file with huge texts cannot make a ledger too large to read back.
constexpr std::size_t kMaxText = 255;
// Far above kMaxEntries lines of the longest texts there can be.
constexpr std::uint64_t kMaxFileSize = 256ULL << 20U;
// Another run holds the lock for one read and one write of the ledger.
constexpr auto kLockWait = std::chrono::seconds(10);
// Names of damaged ledgers kept aside in one second before giving up.
constexpr int kAsideNames = 100;

// Tabs and line breaks would end the field or the line, and the backslash
// starts an escape.
void AppendEscaped(std::string& out, std::string_view text) {
    // Runs without a character to escape go in whole.
    const auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
    for (auto at = std::find_if(text.begin(), text.end(), special); at != text.end();
         at = std::find_if(text.begin(), text.end(), special)) {
        const auto run = static_cast<std::size_t>(at - text.begin());
        out.append(text.substr(0, run));
        const char c = *at;
        text.remove_prefix(run + 1);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    out.append(text);
}

bool Unescape(std::string_view field, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size()) {
            return false;
        }
        switch (field[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when the text has the shape of `pattern`, where '9' stands for any
// digit and every other character for itself.
bool HasShape(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == '9' ? !IsDigit(text[i]) : text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// What Amount::MinorUnits gives: an optional "-", digits, and optionally
// "." and more digits.
bool IsMinorUnits(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), IsDigit);
    };
    return point == std::string_view::npos
               ? digits(text)
               : digits(text.substr(0, point)) && digits(text.substr(point + 1));
}

// Why an entry cannot stand in a ledger; empty when it can.
std::string Invalid(const LedgerEntry& entry) {
    if (entry.fitid.empty()) {
        return "it has no FITID";
    }
    if (!HasShape(entry.date, "99999999")) {
        return "its date is not yyyymmdd";
    }
    if (!IsMinorUnits(entry.amount)) {
        return "its amount is not a number of hundredths";
    }
    if (!HasShape(entry.handedOff, "9999-99-99 99:99")) {
        return "its time of hand-off is not yyyy-mm-dd hh:mm";
    }
    return {};
}

std::string KeyText(const LedgerKey& key) {
    std::string text;
    AppendEscaped(text, key.bid);
    text += '\t';
    AppendEscaped(text, key.bankId);
    text += '\t';
    AppendEscaped(text, key.acctId);
    return text;
}

std::string Serialise(const LedgerKey& key, const std::vector<LedgerEntry>& entries) {
    std::string text;
    text.reserve(128 + entries.size() * 100);
    text += kVersionLine;
    text += '\n';
    const std::string* values[] = {&key.bid, &key.bankId, &key.acctId};
    for (std::size_t i = 0; i < std::size(kKeyNames); ++i) {
        text += kKeyNames[i];
        text += '\t';
        AppendEscaped(text, *values[i]);
        text += '\n';
    }
    text += kColumnsLine;
    text += '\n';
    for (const auto& e : entries) {
        for (const std::string* field :
             {&e.fitid, &e.date, &e.amount, &e.payee, &e.statement, &e.handedOff}) {
            if (field != &e.fitid) {
                text += '\t';
            }
            AppendEscaped(text, *field);
        }
        text += '\n';
    }
    return text;
}

struct Parsed {
    std::vector<LedgerEntry> entries;
    // Why the text is no ledger of this account; empty when it is.
    std::string damage;
};

// What one header line tells: nothing against the ledger, a broken line,
// or why it is no ledger of this account.
struct HeaderCheck {
    bool broken = false;
    std::string damage;
};

HeaderCheck CheckHeaderLine(std::size_t number, std::string_view line, const LedgerKey& key) {
    HeaderCheck check;
    if (number == 1) {
        if (line != kVersionLine) {
            check.damage = line.substr(0, kFormatName.size()) == kFormatName
                               ? "it was written in a format this version does not read"
                               : "it is not a ledger of this program";
        }
    } else if (number < kHeaderLines) {
        const std::string* values[] = {&key.bid, &key.bankId, &key.acctId};
        const auto fields = SplitTabs(line);
        const std::size_t k = number - 2;
        std::string field;
        if (fields.size() != 2 || fields[0] != kKeyNames[k] || !Unescape(fields[1], field)) {
            check.broken = true;
        } else if (field != *values[k]) {
            check.damage = "it belongs to another account";
        }
    } else {
        check.broken = line != kColumnsLine;
    }
    return check;
}

// The entry of one line after the header; nullopt for a broken line.
std::optional<LedgerEntry> EntryOf(std::string_view line) {
    const auto fields = SplitTabs(line);
    if (fields.size() != kFields) {
        return std::nullopt;
    }
    LedgerEntry entry;
    std::string* targets[] = {&entry.fitid, &entry.date,      &entry.amount,
                              &entry.payee, &entry.statement, &entry.handedOff};
    for (std::size_t i = 0; i < kFields; ++i) {
        if (!Unescape(fields[i], *targets[i])) {
            return std::nullopt;
        }
    }
    if (!Invalid(entry).empty()) {
        return std::nullopt;
    }
    return entry;
}

Parsed Parse(std::string_view bytes, const LedgerKey& key) {
    Parsed parsed;
    if (bytes.empty()) {
        parsed.damage = "it is empty";
        return parsed;
    }
    // A ledger is written whole, so one that stops inside a line was cut.
    if (bytes.back() != '\n') {
        parsed.damage = "its last line is cut short";
        return parsed;
    }
    std::size_t number = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\n', start);
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        bool broken = false;
        if (number <= kHeaderLines) {
            HeaderCheck check = CheckHeaderLine(number, line, key);
            if (!check.damage.empty()) {
                parsed.damage = std::move(check.damage);
                return parsed;
            }
            broken = check.broken;
        } else if (auto entry = EntryOf(line)) {
            parsed.entries.push_back(std::move(*entry));
        } else {
            broken = true;
        }
        if (broken) {
            parsed.entries.clear();
            parsed.damage = "line " + std::to_string(number) + " is damaged";
            return parsed;
        }
    }
    if (number < kHeaderLines) {
        parsed.damage = "it ends before its first entry";
    }
    return parsed;
}

std::string Shown(const std::filesystem::path& path) {
    return utf8::FromPath(path);
}

// The text kept of a payee or statement name.
std::string Kept(std::string_view text) {
    return std::string(utf8::Prefix(text, kMaxText));
}

// What the ledger holds after `added`: the newest kMaxEntries of the two,
// their texts cut to what is kept.
std::vector<LedgerEntry> Merged(std::vector<LedgerEntry> all, std::vector<LedgerEntry> added) {
    for (auto& entry : added) {
        for (std::string* text : {&entry.payee, &entry.statement}) {
            if (text->size() > kMaxText) {
                *text = Kept(*text);
            }
        }
    }
    if (all.empty()) {
        all = std::move(added);
    } else {
        all.insert(all.end(), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    }
    if (all.size() > Ledger::kMaxEntries) {
        all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(Ledger::kMaxEntries));
    }
    return all;
}

// The date with day and month exchanged, or empty where that gives the same
// date or none.
std::string Swapped(std::string_view date) {
    if (!HasShape(date, "99999999")) {
        return {};
    }
    const auto number = [&](std::size_t pos) {
        return (date[pos] - '0') * 10 + (date[pos + 1] - '0');
    };
    const int month = number(4);
    const int day = number(6);
    if (month == day || month < 1 || month > 12 || day < 1 || day > 12) {
        return {};
    }
    std::string swapped(date.substr(0, 4));
    swapped += date.substr(6, 2);
    swapped += date.substr(4, 2);
    return swapped;
}

constexpr char kJoin = '\x1F';  // no date or amount holds it

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string key;
    for (const auto part : parts) {
        key += part;
        key += kJoin;
    }
    return key;
}

Mark MarkOf(MarkKind kind, const LedgerEntry& entry) {
    return {kind, entry.handedOff.substr(0, 10), entry.statement};
}

}  // namespace

LedgerKey LedgerKey::Of(const CAcctInfo& account) {
    return {account.BID, account.BranchNum, account.AcctNum};
}

std::string Mark::Reason() const {
    switch (kind) {
        case MarkKind::None:
            break;
        case MarkKind::HandedOff:
            return "handed off to this account on " + when + " (" + statement + ")";
        case MarkKind::LooksLike:
            return "looks like one handed off on " + when + ": same date and amount, other text";
        case MarkKind::DayMonthSwapped:
            return "the same amount and payee were handed off on " + when +
                   " with day and month the other way round";
    }
    return {};
}

std::string LedgerRead::Note() const {
    if (problem.empty()) {
        return {};
    }
    return "earlier imports could not be read: " + problem + "; possible repeats are not marked";
}

struct Ledger::Loaded {
    enum class State { Missing, Read, Unreadable, Damaged };
    State state = State::Missing;
    LedgerRead read;
    // The damaged file was renamed aside, so a new ledger may take its name.
    bool keptAside = false;
    FileIdentity identity;
};

Ledger::Ledger(std::filesystem::path folder, FileOps& ops)
    : folder_(std::move(folder)), ops_(ops) {}

std::filesystem::path Ledger::PathOf(const LedgerKey& key) const {
    // Named by a hash of the key, so that any characters in it are safe in
    // a file name; the key itself is in the file.
    return folder_ / ("ledger-" + Fnv1a128(KeyText(key)).Hex() + ".txt");
}

// Reads the ledger; the caller holds its lock.
Ledger::Loaded Ledger::Load(const LedgerKey& key) const {
    using State = Loaded::State;
    Loaded loaded;
    const auto path = PathOf(key);
    FileStatus status;
    if (const auto e = ops_.StatusAt(path, status); e && IsMissing(e)) {
        return loaded;
    }
    loaded.identity = status.identity;
    OwnFileRead file = ReadOwnFile(path, kMaxFileSize, ops_);
    std::string damage;
    switch (file.status) {
        case OwnFileRead::Status::Missing:
            return loaded;
        case OwnFileRead::Status::Refused:
        case OwnFileRead::Status::Failed:
            loaded.state = State::Unreadable;
            loaded.read.problem = "the file " + Shown(path) + " cannot be read: " + file.reason;
            return loaded;
        case OwnFileRead::Status::TooLarge:
            damage = file.reason;
            break;
        case OwnFileRead::Status::Read: {
            Parsed parsed = Parse(file.bytes, key);
            if (parsed.damage.empty()) {
                loaded.state = State::Read;
                loaded.read.entries = std::move(parsed.entries);
                return loaded;
            }
            damage = std::move(parsed.damage);
            break;
        }
    }
    loaded.state = State::Damaged;
    loaded.read.problem = "the file " + Shown(path) + " is damaged (" + damage + ")";
    // Kept under a name of its own, never replacing anything, for the user
    // or a support person to look at.
    const std::string stamp = ledger_system::LocalTime(std::time(nullptr), "%Y%m%d-%H%M%S");
    std::error_code e;
    for (int n = 1; n <= kAsideNames; ++n) {
        auto aside = path;
        std::string suffix = ".damaged-" + stamp;
        if (n > 1) {
            suffix += '-';
            suffix += std::to_string(n);
        }
        aside += suffix;
        e = ops_.MoveNew(path, aside);
        if (!e) {
            ops_.SyncFolder(folder_);
            loaded.keptAside = true;
            loaded.read.problem += "; it was kept as " + Shown(aside.filename());
            return loaded;
        }
        if (e != std::errc::file_exists) {
            break;
        }
    }
    loaded.read.problem += " and could not be renamed aside: " + e.message();
    return loaded;
}

LedgerRead Ledger::Read(const LedgerKey& key) const {
    LedgerRead read;
    if (folder_.empty()) {
        read.problem = "no folder for them is known (HOME is not set)";
        return read;
    }
    // No ledger yet needs no lock (nor a folder made for one).
    FileStatus status;
    if (const auto e = ops_.StatusAt(PathOf(key), status); e && IsMissing(e)) {
        return read;
    }
    auto lockPath = PathOf(key).replace_extension(".lock");
    const FileLock lock(lockPath, kLockWait);
    if (lock.error().failed()) {
        read.problem =
            "the file " + Shown(lockPath) + " cannot be locked: " + lock.error().Reason();
        return read;
    }
    return Load(key).read;
}

LedgerWrite Ledger::Append(const LedgerKey& key, std::vector<LedgerEntry> entries) const {
    using State = Loaded::State;
    LedgerWrite result;
    if (entries.empty()) {
        return result;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (const std::string why = Invalid(entries[i]); !why.empty()) {
            result.problem = "transaction " + entries[i].fitid + " cannot be recorded: " + why;
            return result;
        }
    }
    if (folder_.empty()) {
        result.problem = "no folder for the ledger is known (HOME is not set)";
        return result;
    }
    if (const auto e = ledger_system::MakePrivateFolder(folder_)) {
        result.problem = "the folder " + Shown(folder_) + " cannot be created: " + e.message();
        return result;
    }
    const auto path = PathOf(key);
    auto lockPath = PathOf(key).replace_extension(".lock");
    const FileLock lock(lockPath, kLockWait);
    if (lock.error().failed()) {
        result.problem =
            "the file " + Shown(lockPath) + " cannot be locked: " + lock.error().Reason();
        return result;
    }
    Loaded loaded = Load(key);
    if (loaded.state == State::Unreadable ||
        (loaded.state == State::Damaged && !loaded.keptAside)) {
        // Writing now would lose what it holds.
        result.problem = loaded.read.problem + ", so nothing was added to it";
        return result;
    }
    const Overwrite overwrite =
        loaded.state == State::Read ? Overwrite::Only(loaded.identity) : Overwrite::None();
    const std::vector<LedgerEntry> all = Merged(std::move(loaded.read.entries), std::move(entries));
    const FileError e =
        WriteFileWhole(path, {Serialise(key, all)}, kPrivateFileMode, ops_, overwrite);
    if (e.failed()) {
        result.problem = "the file " + Shown(path) + " could not be written: " + e.Reason();
    }
    return result;
}

namespace {

// Marks the transactions of one statement against what the account was
// given: first the transactions handed off before, then, among the rest,
// those that look like an entry that is not one of this statement's.
class Matcher {
  public:
    Matcher(const std::vector<LedgerEntry>& given, const Statement& statement)
        : given_(given), txs_(statement.transactions), marks_(txs_.size()) {}

    std::vector<Mark> Marks() {
        if (!given_.empty()) {
            MarkHandedOff();
            IndexTheRest();
            MarkLookAlikes();
        }
        return std::move(marks_);
    }

  private:
    // The same FITID alone is not enough: ids numbered in order repeat from
    // one statement to the next, and unticking a new transaction for that
    // would lose it. Date, amount and payee must agree as well.
    void MarkHandedOff() {
        entryPayees_.resize(given_.size());
        entryKeys_.resize(given_.size());
        std::unordered_map<std::string, std::size_t> same;
        same.reserve(given_.size());
        for (std::size_t i = 0; i < given_.size(); ++i) {
            const auto& e = given_[i];
            entryPayees_[i] = ComparableText(e.payee);
            entryKeys_[i] = Joined({e.fitid, e.date, e.amount, entryPayees_[i]});
            same.insert_or_assign(entryKeys_[i], i);  // the newest hand-off wins
        }
        amounts_.resize(txs_.size());
        payees_.resize(txs_.size());
        for (std::size_t t = 0; t < txs_.size(); ++t) {
            const auto& tx = txs_[t];
            amounts_[t] = tx.amount.MinorUnits();
            payees_[t] = ComparableText(utf8::Prefix(tx.tx.sPayee(), kMaxText));
            const auto it = same.find(Joined({tx.fitid, tx.tx.sDate(), amounts_[t], payees_[t]}));
            if (it != same.end()) {
                marks_[t] = MarkOf(MarkKind::HandedOff, given_[it->second]);
                found_.insert(it->first);
            }
        }
    }

    // An entry that is in this statement itself is no sign that another
    // transaction of it repeats one.
    void IndexTheRest() {
        for (std::size_t i = 0; i < given_.size(); ++i) {
            if (found_.count(entryKeys_[i]) != 0) {
                continue;
            }
            const auto& e = given_[i];
            byDateAmount_.insert_or_assign(Joined({e.date, e.amount}), i);
            byDateAmountPayee_.insert_or_assign(Joined({e.date, e.amount, entryPayees_[i]}), i);
        }
    }

    void MarkLookAlikes() {
        for (std::size_t t = 0; t < txs_.size(); ++t) {
            if (marks_[t].kind != MarkKind::None) {
                continue;
            }
            const auto& date = txs_[t].tx.sDate();
            if (const auto it = byDateAmount_.find(Joined({date, amounts_[t]}));
                it != byDateAmount_.end()) {
                marks_[t] = MarkOf(MarkKind::LooksLike, given_[it->second]);
                continue;
            }
            const std::string swapped = Swapped(date);
            if (swapped.empty()) {
                continue;
            }
            if (const auto it = byDateAmountPayee_.find(Joined({swapped, amounts_[t], payees_[t]}));
                it != byDateAmountPayee_.end()) {
                marks_[t] = MarkOf(MarkKind::DayMonthSwapped, given_[it->second]);
            }
        }
    }

    const std::vector<LedgerEntry>& given_;
    const std::vector<StatementTransaction>& txs_;
    std::vector<Mark> marks_;
    std::vector<std::string> entryPayees_;
    std::vector<std::string> entryKeys_;
    std::vector<std::string> amounts_;
    std::vector<std::string> payees_;
    std::unordered_set<std::string> found_;
    std::unordered_map<std::string, std::size_t> byDateAmount_;
    std::unordered_map<std::string, std::size_t> byDateAmountPayee_;
};

}  // namespace

std::vector<Mark> MatchStatement(const std::vector<LedgerEntry>& given,
                                 const Statement& statement) {
    return Matcher(given, statement).Marks();
}

std::vector<LedgerEntry> EntriesFor(const Statement& statement, const std::vector<bool>& handedOff,
                                    const std::string& statementName, const std::string& when) {
    std::vector<LedgerEntry> entries;
    const auto& txs = statement.transactions;
    entries.reserve(txs.size());
    const std::string name = Kept(statementName);
    for (std::size_t i = 0; i < txs.size(); ++i) {
        if (!handedOff.empty() && (i >= handedOff.size() || !handedOff[i])) {
            continue;
        }
        const auto& tx = txs[i];
        entries.push_back(
            {tx.fitid, tx.tx.sDate(), tx.amount.MinorUnits(), Kept(tx.tx.sPayee()), name, when});
    }
    return entries;
}

std::string HandedOffTime(std::time_t moment) {
    return ledger_system::LocalTime(moment, "%Y-%m-%d %H:%M");
}

}  // namespace qifimport
