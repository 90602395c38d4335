// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmldoc/parser.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "common/file_io.h"
#include "common/utf8.h"
#include "common/windows1252.h"
#include "xmldoc/libxml_errors.h"

namespace qifimport {

namespace {

// libxml2 loads external entities and DTDs through one process-wide loader.
// While one of our loads runs on a thread, that thread's requests are refused;
// other users of libxml2 in the process keep the default behaviour.
thread_local int t_loadsRunning = 0;
xmlExternalEntityLoader g_defaultLoader = nullptr;

xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    if (t_loadsRunning > 0 || g_defaultLoader == nullptr) {
        return nullptr;
    }
    return g_defaultLoader(url, id, ctxt);
}

// Windows-1252 by our own table rather than by iconv, so that every byte
// survives a round trip (the five bytes the code page leaves undefined
// included) and Windows builds without iconv read and write it alike.
int Cp1252ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (in == nullptr || out == nullptr) {
        // Nothing to convert, or no memory for the output (libxml2 says so).
        *outlen = 0;
        *inlen = 0;
        return in == nullptr ? 0 : -1;
    }
    int produced = 0;
    int consumed = 0;
    // Runs inside libxml2: nothing here may allocate or throw.
    while (consumed < *inlen) {
        const char32_t cp = cp1252::ToUnicode(in[consumed]);
        const int need = cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
        if (produced + need > *outlen) {
            break;
        }
        if (need == 1) {
            out[produced++] = static_cast<unsigned char>(cp);
        } else if (need == 2) {
            out[produced++] = static_cast<unsigned char>(0xC0U | (cp >> 6U));
            out[produced++] = static_cast<unsigned char>(0x80U | (cp & 0x3FU));
        } else {
            out[produced++] = static_cast<unsigned char>(0xE0U | (cp >> 12U));
            out[produced++] = static_cast<unsigned char>(0x80U | ((cp >> 6U) & 0x3FU));
            out[produced++] = static_cast<unsigned char>(0x80U | (cp & 0x3FU));
        }
        ++consumed;
    }
    *outlen = produced;
    *inlen = consumed;
    return produced;
}

// Copies the ASCII bytes at the start of `in` (at most `size`), eight at a
// time while none of them has its high bit set; returns how many.
std::size_t CopyAscii(unsigned char* out, const unsigned char* in, std::size_t size) {
    std::size_t done = 0;
    for (std::uint64_t word = 0; done + sizeof word <= size; done += sizeof word) {
        std::memcpy(&word, in + done, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) {
            break;
        }
        std::memcpy(out + done, &word, sizeof word);
    }
    while (done < size && in[done] < 0x80U) {
        out[done] = in[done];
        ++done;
    }
    return done;
}

int Utf8ToCp1252(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (in == nullptr) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    if (out == nullptr) {
        // libxml2 had no memory for the output buffer; it says so itself.
        *outlen = 0;
        *inlen = 0;
        return -1;
    }
    const std::string_view input(reinterpret_cast<const char*>(in),
                                 static_cast<std::size_t>(*inlen));
    const auto room = static_cast<std::size_t>(*outlen);
    std::size_t produced = 0;
    std::size_t consumed = 0;
    while (consumed < input.size() && produced < room) {
        // Almost every byte of a statement is ASCII.
        const std::size_t run = std::min(input.size() - consumed, room - produced);
        const std::size_t ascii = CopyAscii(out + produced, in + consumed, run);
        produced += ascii;
        consumed += ascii;
        if (ascii == run) {
            continue;
        }
        const auto lead = in[consumed];
        const std::size_t need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (consumed + need > input.size()) {
            break;  // the rest of this character comes with the next call
        }
        const auto d = utf8::DecodeAt(input, consumed);
        const int byte = d.codePoint == utf8::kInvalid ? -1 : cp1252::FromUnicode(d.codePoint);
        if (byte < 0) {
            // libxml2 writes a character reference for it and goes on.
            *outlen = static_cast<int>(produced);
            *inlen = static_cast<int>(consumed);
            return -2;
        }
        out[produced++] = static_cast<unsigned char>(byte);
        consumed += d.length;
    }
    *outlen = static_cast<int>(produced);
    *inlen = static_cast<int>(consumed);
    return static_cast<int>(produced);
}

void InitLibxml2() {
    static std::once_flag once;
    std::call_once(once, [] {
        const LibxmlErrorScope errors;
        xmlInitParser();
        xmlNewCharEncodingHandler("windows-1252", Cp1252ToUtf8, Utf8ToCp1252);
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(GuardedLoader);
    });
}

// Collects the first fatal error and the first validity error of one parse,
// and keeps libxml2 from printing anything.
struct ErrorCollector {
    xmlError fatal{};
    bool haveFatal = false;
    xmlError validity{};
    bool haveValidity = false;
    // Once memory ran out, later errors may only be its consequences.
    bool outOfMemory = false;
};
thread_local ErrorCollector* t_collector = nullptr;

void CopyError(xmlError& to, const xmlError& from) {
    xmlResetError(&to);
    xmlCopyError(const_cast<xmlError*>(&from), &to);
}

void CollectError(void*, xmlErrorPtr error) {
    if (t_collector == nullptr || error == nullptr) {
        return;
    }
    t_collector->outOfMemory = t_collector->outOfMemory || error->code == XML_ERR_NO_MEMORY;
    if (error->level == XML_ERR_FATAL && !t_collector->haveFatal) {
        CopyError(t_collector->fatal, *error);
        t_collector->haveFatal = true;
    } else if (error->domain == XML_FROM_VALID && error->level == XML_ERR_ERROR &&
               !t_collector->haveValidity) {
        CopyError(t_collector->validity, *error);
        t_collector->haveValidity = true;
    }
}

class LoadScope {
  public:
    explicit LoadScope(ErrorCollector& collector) : previous_(t_collector) {
        ++t_loadsRunning;
        t_collector = &collector;
    }
    ~LoadScope() {
        --t_loadsRunning;
        t_collector = previous_;
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

  private:
    ErrorCollector* previous_;
};

constexpr std::size_t kMaxSourceLine = 1000;

// The text of line `line` (1-based) of the source, for the error message.
std::string SourceLine(std::string_view source, int line) {
    if (line < 1) {
        return {};
    }
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
        const auto nl = source.find('\n', start);
        if (nl == std::string_view::npos) {
            return {};
        }
        start = nl + 1;
    }
    auto end = source.find('\n', start);
    if (end == std::string_view::npos) {
        end = source.size();
    }
    auto text = source.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    if (text.size() > kMaxSourceLine) {
        text = text.substr(0, kMaxSourceLine);
    }
    return utf8::XmlSafe(text);
}

std::string Reason(const char* message) {
    std::string reason = message != nullptr ? message : "";
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason + "\r\n";
}

ParseErrorRecord RecordFrom(const xmlError& error, std::string_view source) {
    ParseErrorRecord record;
    record.errorCode = error.code;
    record.reason = Reason(error.message);
    record.line = error.line;
    record.linepos = error.int2;
    record.srcText = SourceLine(source, error.line);
    return record;
}

bool DeclaresElements(const xmlDoc* doc) {
    return doc->intSubset != nullptr && doc->intSubset->elements != nullptr;
}

// The document one parse gave, when it is taken; else null (the document
// freed) with the error record filled in.
xmlDocPtr Taken(xmlDocPtr doc, const ErrorCollector& collector, bool invalid, const xmlError* last,
                std::string_view bytes, ParseErrorRecord& record) {
    if (collector.outOfMemory) {
        // libxml2 may hand back a document that misses what it had no
        // memory for.
        xmlFreeDoc(doc);
        record.errorCode = XML_ERR_NO_MEMORY;
        record.reason = Reason("Out of memory.");
        return nullptr;
    }
    if (doc == nullptr) {
        if (collector.haveFatal) {
            record = RecordFrom(collector.fatal, bytes);
        } else if (last != nullptr && last->code != XML_ERR_OK) {
            record = RecordFrom(*last, bytes);
        } else {
            record.errorCode = XML_ERR_INTERNAL_ERROR;
            record.reason = Reason("The document could not be loaded.");
        }
        return nullptr;
    }
    if (invalid && DeclaresElements(doc) && collector.haveValidity) {
        // Only a DTD that the document carries itself counts; a document
        // without one (or whose declarations are all external) is taken when
        // it is well-formed.
        record = RecordFrom(collector.validity, bytes);
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

}  // namespace

ParserDocument::ParserDocument() {
    InitLibxml2();
}

ParserDocument::~ParserDocument() {
    Reset();
}

void ParserDocument::Reset() {
    if (doc_ != nullptr) {
        xmlFreeDoc(doc_);
        doc_ = nullptr;
    }
    hadDeclaration_ = false;
    parseError_ = {};
}

_xmlDoc* ParserDocument::ReleaseTree() {
    return std::exchange(doc_, nullptr);
}

void ParserDocument::SetParseError(ParseErrorRecord record) {
    parseError_ = std::move(record);
}

bool ParserDocument::Load(const std::filesystem::path& fileName) {
    Reset();
    const auto bytes = ReadWholeFile(fileName);
    if (!bytes) {
        parseError_.errorCode = XML_IO_LOAD_ERROR;
        parseError_.reason =
            Reason(("The file '" + utf8::FromPath(fileName) + "' could not be read.").c_str());
        return false;
    }
    return Parse(*bytes, utf8::FromPath(fileName));
}

bool ParserDocument::LoadXML(std::string_view text) {
    Reset();
    return Parse(text, {});
}

bool ParserDocument::Parse(std::string_view bytes, const std::string& url) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        parseError_.errorCode = XML_ERR_NO_MEMORY;
        parseError_.reason = Reason("The document is too large to load.");
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        parseError_.errorCode = XML_ERR_NO_MEMORY;
        parseError_.reason = Reason("Out of memory.");
        return false;
    }
    ctxt->sax->serror = CollectError;
    // No XML_PARSE_HUGE: libxml2's limits on text size and nesting depth stay
    // in force. Entities are substituted so that the tree holds plain text;
    // libxml2 refuses entity expansion that grows out of proportion.
    int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (validateOnParse_) {
        options |= XML_PARSE_DTDVALID;
    }
    ErrorCollector collector;
    xmlDocPtr doc = nullptr;
    int valid = 1;
    {
        LoadScope scope(collector);
        doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                url.empty() ? nullptr : url.c_str(), nullptr, options);
        valid = ctxt->valid;
    }
    doc = Taken(doc, collector, validateOnParse_ && valid == 0, xmlCtxtGetLastError(ctxt), bytes,
                parseError_);
    xmlResetError(&collector.fatal);
    xmlResetError(&collector.validity);
    xmlFreeParserCtxt(ctxt);
    if (doc == nullptr) {
        return false;
    }
    doc_ = doc;
    // libxml2 records standalone -1 when the source had no XML declaration.
    hadDeclaration_ = doc->standalone != -1;
    return true;
}

ParserFactory Libxml2ParserFactory() {
    return [](const std::string& progId) -> std::unique_ptr<ParserDocument> {
        for (const char* known :
             {progid::kV1, progid::kV26, progid::kV30, progid::kV40, progid::kV2Document}) {
            if (progId == known) {
                return std::make_unique<ParserDocument>();
            }
        }
        return nullptr;
    };
}

}  // namespace qifimport
