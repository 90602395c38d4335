#include "tools/tallystone-standin/standin.h"

#include <fcntl.h>
#include <glib.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "common/file_io.h"
#include "common/windows1252.h"
#include "conversion/account_list.h"
#include "statement/tsw_file.h"
#include "xmldoc/libxml_errors.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

// The header every statement begins with, as the converter writes it.
constexpr std::string_view kHeader = qifimport::CTSWFile::kHeader;

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

xmlNode* Child(xmlNode* parent, const char* name) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (xmlNode* c = parent->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, X(name)) == 0) {
            return c;
        }
    }
    return nullptr;
}

xmlNode* Path(xmlNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        node = Child(node, name);
    }
    return node;
}

// An element's text. libxml2 gives none only when it had no memory for it,
// which must not pass for an empty field.
std::string Text(xmlNode* node) {
    if (node == nullptr) {
        return {};
    }
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr) {
        throw std::bad_alloc();
    }
    const struct Free {
        xmlChar* content;
        ~Free() { xmlFree(content); }
    } free{content};
    return reinterpret_cast<const char*>(content);
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out.fail()) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// Runs a program and waits for it; false when it cannot run or fails.
bool Run(std::initializer_list<std::string> args, std::string& error) {
    std::vector<gchar*> argv;
    for (const auto& a : args) {
        argv.push_back(g_strdup(a.c_str()));
    }
    argv.push_back(nullptr);
    gint status = 0;
    GError* gerror = nullptr;
    const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, nullptr, nullptr, &status, &gerror);
    for (gchar* a : argv) {
        g_free(a);
    }
    if (!ran) {
        error = std::string(*args.begin()) + ": " + (gerror != nullptr ? gerror->message : "");
        g_clear_error(&gerror);
        return false;
    }
    if (!g_spawn_check_wait_status(status, nullptr)) {
        error = std::string(*args.begin()) + " failed";
        return false;
    }
    return true;
}

bool HasProgram(const char* name) {
    gchar* path = g_find_program_in_path(name);
    g_free(path);
    return path != nullptr;
}

// A desktop entry's Exec argument as it stands in the file: quoted, its
// reserved characters escaped with a backslash, every backslash doubled once
// more for the key file itself, and "%" doubled, as a lone one starts a field
// code ("%f" would become the statement's name).
std::string DesktopQuote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        }
        quoted += c;
    }
    return quoted + "\"";
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFile LoadKeyFile(const fs::path& file) {
    KeyFile keys(g_key_file_new(), &g_key_file_free);
    g_key_file_load_from_file(
        keys.get(), file.c_str(),
        static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
        nullptr);
    return keys;
}

bool SaveKeyFile(const KeyFile& keys, const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    GError* gerror = nullptr;
    if (!g_key_file_save_to_file(keys.get(), file.c_str(), &gerror)) {
        error = "cannot write " + file.string() + ": " + (gerror != nullptr ? gerror->message : "");
        g_clear_error(&gerror);
        return false;
    }
    return true;
}

constexpr const char* kDefaults = "Default Applications";

// "64 MiB", or the bytes when that is not a whole number of MiB.
std::string SizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20U;
    return bytes != 0 && bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                                           : std::to_string(bytes) + " bytes";
}

// What one parse of a statement body met.
struct ParseState {
    bool documentType = false;
    bool outOfMemory = false;
    std::string error;  // the first error libxml2 reported, as one line
};

ParseState& StateOfParser(void* parser) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(parser)->_private);
}

// Called at "<!DOCTYPE name ...", before any of its declarations is read:
// the parse ends there, so no entity is ever declared, let alone expanded.
void RefuseDocumentType(void* parser, const xmlChar*, const xmlChar*, const xmlChar*) {
    StateOfParser(parser).documentType = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(parser));
}

void KeepFirstError(ParseState& state, const xmlError* error) {
    if (!state.error.empty() || error == nullptr || error->message == nullptr) {
        return;
    }
    std::string message = OneLine(error->message);
    while (!message.empty() && message.back() == ' ') {
        message.pop_back();
    }
    state.error = message + (error->line > 0 ? " (line " + std::to_string(error->line) + ")" : "");
}

// Every error of the parse comes through the thread's handler. It runs inside libxml2, which no
// exception may cross: a message there is no memory to keep is lost, and the shortage is what
// counts.
void ThreadError(void* context, xmlErrorPtr error) noexcept {
    auto& state = *static_cast<ParseState*>(context);
    if (error != nullptr && error->code == XML_ERR_NO_MEMORY) {
        state.outOfMemory = true;
    }
    try {
        KeepFirstError(state, error);
    } catch (const std::bad_alloc&) {
        state.outOfMemory = true;
    }
}

// While one lives, every allocation libxml2 makes on this thread is watched:
// it leaves out of a document what it had no memory for, and does not always
// say so. The allocations themselves go to the allocator from before. One
// at a time.
class LibxmlAllocationWatch {
  public:
    LibxmlAllocationWatch() noexcept {
        xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
        failed_ = false;
        xmlMemSetup(free_, Malloc, Realloc, Strdup);
    }
    ~LibxmlAllocationWatch() { xmlMemSetup(free_, malloc_, realloc_, strdup_); }
    LibxmlAllocationWatch(const LibxmlAllocationWatch&) = delete;
    LibxmlAllocationWatch& operator=(const LibxmlAllocationWatch&) = delete;

    /// True once an allocation of libxml2's failed while this one lived.
    bool failed() const { return failed_; }

  private:
    static void* Noted(void* p) noexcept {
        failed_ = failed_ || p == nullptr;
        return p;
    }
    static void* Malloc(std::size_t size) noexcept { return Noted(malloc_(size)); }
    static void* Realloc(void* p, std::size_t size) noexcept { return Noted(realloc_(p, size)); }
    static char* Strdup(const char* s) noexcept {
        char* copy = strdup_(s);
        failed_ = failed_ || (copy == nullptr && s != nullptr);
        return copy;
    }

    static inline thread_local bool failed_ = false;
    static inline xmlFreeFunc free_ = nullptr;
    static inline xmlMallocFunc malloc_ = nullptr;
    static inline xmlReallocFunc realloc_ = nullptr;
    static inline xmlStrdupFunc strdup_ = nullptr;
};

// The bytes that Windows-1252 leaves undefined.
constexpr std::string_view kUndefinedBytes = "\x81\x8D\x8F\x90\x9D";

// The body, Windows-1252, as UTF-8. It is decoded here rather than by
// libxml2, which, short of memory while it converts, goes on to parse from
// a buffer it has lost. A byte the code page leaves undefined makes the body
// unreadable: the result is empty and `error` says which byte and where.
std::string BodyAsUtf8(std::string_view body, std::string& error) {
    const std::size_t undefined = body.find_first_of(kUndefinedBytes);
    if (undefined != std::string_view::npos) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(body[undefined]));
        const auto line =
            std::count(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(undefined), '\n') +
            1;
        error = "the byte " + std::string(byte) + " is not a Windows-1252 character (line " +
                std::to_string(line) + ")";
        return {};
    }
    return qifimport::cp1252::DecodeToUtf8(body);
}

// Parses the body, UTF-8 whatever its XML declaration says, with libxml2's
// limits on text size and depth in force, no DTD loaded, no entity
// substituted, nothing fetched, and nothing printed; a document type
// declaration stops the parse. The caller frees the result.
xmlDocPtr ParseBody(std::string_view body, ParseState& state) {
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) {
        state.outOfMemory = true;
        return nullptr;
    }
    parser->_private = &state;
    parser->sax->internalSubset = RefuseDocumentType;
    const xmlStructuredErrorFunc previous = xmlStructuredError;
    void* const previousContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&state, ThreadError);
    xmlDocPtr doc = xmlCtxtReadMemory(
        parser, body.data(), static_cast<int>(body.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
    state.outOfMemory = state.outOfMemory || parser->errNo == XML_ERR_NO_MEMORY;
    xmlSetStructuredErrorFunc(previousContext, previous);
    xmlFreeParserCtxt(parser);
    return doc;
}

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

}  // namespace

const std::vector<Account>& DemoAccounts() {
    static const std::vector<Account> accounts = {
        {"Cheque Account", "CHECKING", "AUD", "12345678", "062000", "TLYS-DEMO"},
        {"Savings Account", "SAVINGS", "AUD", "87654321", "062000", "TLYS-DEMO"},
        {"Visa Card", "CREDIT", "AUD", "4111222233334444", "062000", "TLYS-DEMO"},
    };
    return accounts;
}

std::string AccountListText() {
    std::vector<qifimport::CAcctInfo> accounts;
    for (const auto& a : DemoAccounts()) {
        accounts.push_back({a.name, a.type, a.currency, a.number, a.branch, a.bid});
    }
    return qifimport::AccountListText(accounts);
}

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

namespace {

// The statement file's bytes, or why they were not read. The size is known
// before anything is read: a device or a pipe could go on for ever, and a
// huge file would be read whole.
std::string ReadStatementBytes(const fs::path& file, std::uintmax_t maxBytes, std::string& bytes) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) {
        return "The file " + file.string() +
               " cannot be read: " + (ec ? ec.message() : std::string("it is not a regular file")) +
               ".";
    }
    const std::string tooLarge = "The file " + file.string() + " is larger than " +
                                 SizeText(maxBytes) +
                                 ", far more than any statement; it was not read.";
    if (const std::uintmax_t size = fs::file_size(file, ec); !ec && size > maxBytes) {
        return tooLarge;
    }
    qifimport::FileError readError;
    auto read = qifimport::ReadWholeFile(file, &readError);
    if (!read) {
        return "The file " + file.string() + " cannot be read: " + readError.Reason() + ".";
    }
    bytes = std::move(*read);
    // It may have grown while it was being read (the parser takes an int size).
    return bytes.size() > maxBytes ? tooLarge : std::string();
}

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Why a statement was not read when memory ran out while it was.
std::string NotEnoughMemory(const fs::path& file) {
    return "The statement in " + file.string() +
           " cannot be read: there is not enough memory. Close other programs and try again.";
}

// The statement's body as a document with an OFX root, or why it is none.
// A document libxml2 ran short of memory for is never taken: it may lack
// any part of the statement without a word.
Document ParseStatement(const fs::path& file, const std::string& bytes,
                        const LibxmlAllocationWatch& watch, std::string& error) {
    Document none(nullptr, &xmlFreeDoc);
    if (bytes.compare(0, kHeader.size(), kHeader) != 0) {
        error = file.string() +
                " is not a statement file: it does not begin with the OFX 1.02 "
                "header.";
        return none;
    }
    ParseState parse;
    const std::string body =
        BodyAsUtf8(std::string_view(bytes).substr(kHeader.size()), parse.error);
    Document doc(parse.error.empty() ? ParseBody(body, parse) : nullptr, &xmlFreeDoc);
    if (parse.documentType) {
        error = "The statement in " + file.string() +
                " is refused: it has a document type declaration (<!DOCTYPE ...>), which "
                "statements never have.";
        return none;
    }
    if (parse.outOfMemory || watch.failed()) {
        error = NotEnoughMemory(file);
        return none;
    }
    if (doc == nullptr) {
        error = "The statement in " + file.string() + " cannot be read" +
                (parse.error.empty() ? std::string(".") : std::string(": ") + parse.error);
        return none;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || xmlStrcmp(root->name, X("OFX")) != 0) {
        error = "The statement in " + file.string() + " has no OFX element.";
        return none;
    }
    return doc;
}

// The demo account the statement is for and its transactions.
void TakeStatement(xmlNode* root, const fs::path& file, Statement& statement) {
    xmlNode* bank = Path(root, {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS"});
    xmlNode* card = Path(root, {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS"});
    xmlNode* stmt = bank != nullptr ? bank : card;
    if (stmt == nullptr) {
        statement.error = "The file " + file.string() + " holds no bank or credit-card statement.";
        return;
    }
    const std::string number =
        Text(Path(stmt, {bank != nullptr ? "BANKACCTFROM" : "CCACCTFROM", "ACCTID"}));
    const std::string branch = bank != nullptr ? Text(Path(bank, {"BANKACCTFROM", "BANKID"})) : "";
    for (const auto& a : DemoAccounts()) {
        const bool credit = a.type == "CREDIT";
        if (a.number == number && (card == stmt ? credit : !credit && a.branch == branch)) {
            statement.account = &a;
        }
    }
    if (statement.account == nullptr) {
        statement.error = "The statement in " + file.string() + " is for account " +
                          (number.empty() ? std::string("(none)") : number) +
                          (bank != nullptr ? " at bank " + (branch.empty() ? "(none)" : branch)
                                           : std::string(" (credit card)")) +
                          ", which is not one of your Tallystone accounts.";
        return;
    }
    xmlNode* list = Child(stmt, "BANKTRANLIST");
    for (xmlNode* t = list != nullptr ? list->children : nullptr; t != nullptr; t = t->next) {
        if (t->type == XML_ELEMENT_NODE && xmlStrcmp(t->name, X("STMTTRN")) == 0) {
            statement.transactions.push_back({Text(Child(t, "DTPOSTED")), Text(Child(t, "TRNAMT")),
                                              Text(Child(t, "TRNTYPE")), Text(Child(t, "FITID")),
                                              Text(Child(t, "NAME")), Text(Child(t, "MEMO"))});
        }
    }
}

}  // namespace

Statement ReadStatement(const fs::path& file, std::uintmax_t maxBytes) {
    Statement statement;
    try {
        std::string bytes;
        statement.error = ReadStatementBytes(file, maxBytes, bytes);
        if (!statement.error.empty()) {
            return statement;
        }
        // libxml2 says nothing on the terminal, also when it runs short
        // while the statement is taken from the document.
        const qifimport::LibxmlErrorScope quiet;
        const LibxmlAllocationWatch watch;
        const Document doc = ParseStatement(file, bytes, watch, statement.error);
        if (doc != nullptr) {
            TakeStatement(xmlDocGetRootElement(doc.get()), file, statement);
        }
        if (watch.failed() || quiet.outOfMemory()) {
            throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        // What was taken so far goes, which also frees the memory to say so.
        statement = {};
        statement.error = NotEnoughMemory(file);
    }
    return statement;
}

fs::path UserDataFolder() {
    return g_get_user_data_dir();
}

fs::path UserConfigFolder() {
    return g_get_user_config_dir();
}

fs::path JournalPath(const fs::path& dataFolder) {
    return dataFolder / "tallystone-standin" / "journal.txt";
}

namespace {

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

bool Register(const fs::path& executable, const fs::path& dataFolder, const fs::path& configFolder,
              std::string& error) {
    const std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        std::string(kMimeType) +
        "\">\n"
        "    <comment>Tallystone statement file</comment>\n"
        "    <glob pattern=\"*.tsw\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    if (!WriteText(dataFolder / "mime" / "packages" / "tallystone-standin.xml", mime, error) ||
        !Run({"update-mime-database", (dataFolder / "mime").string()}, error)) {
        return false;
    }
    // GLib looks the program of an entry up before it undoes "%%", and
    // takes an entry whose program it cannot find for none: a path with a
    // "%" is run through env, which GLib finds.
    const std::string path = fs::absolute(executable).string();
    const std::string desktop =
        "[Desktop Entry]\nType=Application\nName=Tallystone (stand-in)\n"
        "Comment=Imports TSW statement files into the demo accounts\n"
        "Exec=" +
        std::string(path.find('%') != std::string::npos ? "env " : "") + DesktopQuote(path) +
        " %f\nMimeType=" + std::string(kMimeType) + ";\nNoDisplay=true\nTerminal=false\n";
    if (!WriteText(dataFolder / "applications" / kDesktopFile, desktop, error)) {
        return false;
    }
    if (HasProgram("update-desktop-database") &&
        !Run({"update-desktop-database", (dataFolder / "applications").string()}, error)) {
        return false;
    }
    const fs::path list = configFolder / "mimeapps.list";
    KeyFile keys = LoadKeyFile(list);
    g_key_file_set_string(keys.get(), kDefaults, kMimeType, kDesktopFile);
    return SaveKeyFile(keys, list, error);
}

bool Unregister(const fs::path& dataFolder, const fs::path& configFolder, std::string& error) {
    std::error_code ec;
    if (fs::remove(dataFolder / "mime" / "packages" / "tallystone-standin.xml", ec) &&
        !Run({"update-mime-database", (dataFolder / "mime").string()}, error)) {
        return false;
    }
    if (fs::remove(dataFolder / "applications" / kDesktopFile, ec) &&
        HasProgram("update-desktop-database") &&
        !Run({"update-desktop-database", (dataFolder / "applications").string()}, error)) {
        return false;
    }
    const fs::path list = configFolder / "mimeapps.list";
    if (!fs::exists(list)) {
        return true;
    }
    KeyFile keys = LoadKeyFile(list);
    gsize count = 0;
    gchar** apps = g_key_file_get_string_list(keys.get(), kDefaults, kMimeType, &count, nullptr);
    if (apps == nullptr) {
        return true;
    }
    std::vector<const gchar*> kept;
    for (gsize i = 0; i < count; ++i) {
        if (std::string_view(apps[i]) != kDesktopFile) {
            kept.push_back(apps[i]);
        }
    }
    if (kept.size() != count) {
        if (kept.empty()) {
            g_key_file_remove_key(keys.get(), kDefaults, kMimeType, nullptr);
        } else {
            g_key_file_set_string_list(keys.get(), kDefaults, kMimeType, kept.data(), kept.size());
        }
    }
    g_strfreev(apps);
    return kept.size() == count || SaveKeyFile(keys, list, error);
}

}  // namespace standin
