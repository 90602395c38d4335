// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of what the stand-in imported: locked while one import adds
// to it, written whole, and keyed by FITID so that nothing comes in twice.
#include "tools/tallystone-standin/standin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "common/file_io.h"
#include "tools/tallystone-standin/standin_text.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

// The journal's fields are separated by tabs, its lines by line feeds.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

constexpr std::size_t kAccountField = 0;
constexpr std::size_t kFitidField = 4;

// The FITIDs the journal holds for the account. A line cut short before the
// tab that ends its FITID field holds no complete id.
std::unordered_set<std::string> KnownIds(std::string_view journal, std::string_view account) {
    std::unordered_set<std::string> ids;
    for (std::size_t start = 0; start < journal.size();) {
        std::size_t end = journal.find('\n', start);
        if (end == std::string_view::npos) {
            end = journal.size();
        }
        const auto fields = Fields(journal.substr(start, end - start));
        if (fields.size() > kFitidField + 1 && fields[kAccountField] == account &&
            !fields[kFitidField].empty()) {
            ids.emplace(fields[kFitidField]);
        }
        start = end + 1;
    }
    return ids;
}

// Holds an exclusive lock on a file beside the journal while one import
// reads the journal and puts its new version in place, so that two imports
// at once cannot each add to the same old journal and lose the other's lines.
class JournalLock {
  public:
    explicit JournalLock(const fs::path& journal) {
        const fs::path file = journal.string() + ".lock";
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        int result = -1;
        if (fd_ >= 0) {
            do {
                result = ::flock(fd_, LOCK_EX);
            } while (result != 0 && errno == EINTR);
        }
        if (result != 0) {
            error_ = "The journal " + journal.string() + " cannot be locked: " +
                     std::error_code(errno, std::generic_category()).message() + ".";
        }
    }
    ~JournalLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    std::string error_;
};

// Journals hold bank data: only their owner reads them.
constexpr int kJournalMode = 0600;

// The new journal is written under a temporary name beside it, as NewFile
// names such files: the journal's name, a dot, ten digits or small letters,
// and NewFile's suffix.
constexpr std::size_t kCopyNameDigits = 10;
constexpr std::string_view kCopyNameAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

bool IsJournalCopyName(std::string_view name, std::string_view journalName) {
    constexpr std::string_view suffix = qifimport::NewFile::kTemporarySuffix;
    if (name.size() != journalName.size() + 1 + kCopyNameDigits + suffix.size() ||
        name.substr(0, journalName.size()) != journalName || name[journalName.size()] != '.' ||
        name.substr(name.size() - suffix.size()) != suffix) {
        return false;
    }
    return name.substr(journalName.size() + 1, kCopyNameDigits)
               .find_first_not_of(kCopyNameAlphabet) == std::string_view::npos;
}

// Removes the copies of the journal that runs killed while they wrote one
// left beside it: a whole copy when killed between naming the new journal
// and renaming it over the old, part of one where files cannot be created
// unnamed. Called under the journal's lock, which every run holds while its
// copy exists, so that none found then is in use; only the user's own
// regular files go.
void RemoveLeftoverCopies(const fs::path& journal, qifimport::FileOps& ops) {
    const std::string journalName = journal.filename().string();
    std::error_code ec;
    fs::directory_iterator it(qifimport::FolderOf(journal), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        qifimport::FileStatus status;
        if (IsJournalCopyName(path.filename().string(), journalName) &&
            !ops.StatusAt(path, status) && status.regular &&
            status.owner == qifimport::CurrentUserId()) {
            ops.Remove(path);
        }
    }
}

ImportResult AddToJournal(const fs::path& journal, const Statement& statement,
                          const fs::path& source, qifimport::FileOps& ops) {
    ImportResult result;
    if (statement.account == nullptr) {
        result.error = "The statement is for none of your accounts.";
        return result;
    }
    std::error_code ec;
    fs::create_directories(qifimport::FolderOf(journal), ec);
    const JournalLock lock(journal);
    if (!lock.error().empty()) {
        result.error = lock.error();
        return result;
    }
    RemoveLeftoverCopies(journal, ops);
    // A journal that cannot be read must never pass for an empty one: the
    // new journal would replace it.
    std::string old;
    const fs::file_status found = fs::status(journal, ec);
    if (found.type() != fs::file_type::not_found) {
        std::string why = ec                            ? ec.message()
                          : !fs::is_regular_file(found) ? "it is not a regular file"
                                                        : "";
        qifimport::FileError readError;
        if (auto read =
                why.empty() ? qifimport::ReadWholeFile(journal, &readError) : std::nullopt) {
            old = std::move(*read);
        } else if (why.empty()) {
            why = readError.Reason();
        }
        if (!why.empty()) {
            result.error = "The journal " + journal.string() + " cannot be read: " + why + ".";
            return result;
        }
    }
    const std::string account = OneLine(statement.account->name);
    std::unordered_set<std::string> known = KnownIds(old, account);
    std::string lines;
    for (const auto& t : statement.transactions) {
        const std::string fitid = OneLine(t.fitid);
        if (!fitid.empty() && !known.insert(fitid).second) {
            ++result.skipped;
            continue;
        }
        ++result.imported;
        lines += account + "\t" + OneLine(t.date) + "\t" + OneLine(t.amount) + "\t" +
                 OneLine(t.type) + "\t" + fitid + "\t" + OneLine(t.name) + "\t" + OneLine(t.memo) +
                 "\t" + OneLine(source.string()) + "\n";
    }
    if (lines.empty()) {
        return result;
    }
    const std::string_view end = !old.empty() && old.back() != '\n' ? "\n" : "";
    if (const auto e = qifimport::WriteFileWhole(journal, {old, end, lines}, kJournalMode, ops);
        e.failed()) {
        result = {};
        result.error =
            "The journal " + journal.string() + " cannot be written: " + e.Reason() + ".";
    }
    return result;
}

}  // namespace

fs::path JournalPath(const fs::path& dataFolder) {
    return dataFolder / "tallystone-standin" / "journal.txt";
}

ImportResult ImportIntoJournal(const fs::path& journal, const Statement& statement,
                               const fs::path& source, qifimport::FileOps& ops) {
    try {
        return AddToJournal(journal, statement, source, ops);
    } catch (const std::bad_alloc&) {
        // The journal is written whole or not at all: it is as it was.
        ImportResult result;
        result.error = "The journal " + journal.string() +
                       " cannot be written: there is not enough memory. Close other programs "
                       "and try again.";
        return result;
    }
}

std::string ImportReport(const ImportResult& result, const Statement& statement,
                         const fs::path& file) {
    const auto count = [](std::size_t n) {
        return std::to_string(n) + (n == 1 ? " transaction" : " transactions");
    };
    std::string text = "Imported " + count(result.imported) + " into " + statement.account->name +
                       " from " + file.filename().string();
    if (result.skipped == 1) {
        text += "; 1 was already there and was skipped";
    } else if (result.skipped > 1) {
        text += "; " + std::to_string(result.skipped) + " were already there and were skipped";
    }
    return text + ".";
}

}  // namespace standin
