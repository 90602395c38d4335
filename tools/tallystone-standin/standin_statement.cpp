// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a statement file as the accounting product does: whole, or not
// at all, whatever the file or the memory left.
#include "tools/tallystone-standin/standin.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>
#include <system_error>

#include "common/windows1252.h"
#include "statement/tsw_file.h"
#include "tools/tallystone-standin/standin_text.h"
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

}  // namespace standin
