// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// libxml2's document type, without pulling its headers into every user.
struct _xmlDoc;

namespace qifimport {

/// What a failed load leaves behind: the parser's error code and reason, and
/// where in the source the error lies.
struct ParseErrorRecord {
    std::int32_t errorCode = 0;
    /// The parser's explanation, ending in CR LF.
    std::string reason;
    std::int32_t line = 0;
    std::int32_t linepos = 0;
    /// The text of the source line that holds the error (UTF-8, shortened
    /// when very long; empty when there is none).
    std::string srcText;
};

/// One parser document object: it loads a document from a file or a string
/// under the load settings its owner chose and keeps the result. libxml2
/// does the parsing. Loads never touch the network, never load an external
/// DTD or external entity, and keep entity expansion bounded.
///
/// Load and LoadXML are virtual so that tests can stand in a parser that
/// fails in a chosen way.
class ParserDocument {
  public:
    ParserDocument();
    virtual ~ParserDocument();
    ParserDocument(const ParserDocument&) = delete;
    ParserDocument& operator=(const ParserDocument&) = delete;

    /// External entities and DTDs are never resolved; the setting is kept
    /// only so that a caller can state it.
    void SetResolveExternals(bool value) { resolveExternals_ = value; }
    /// With validation on, a document whose own DTD declares elements is
    /// validated against it; a document without one needs only be well-formed.
    void SetValidateOnParse(bool value) { validateOnParse_ = value; }
    /// Loads are always synchronous.
    void SetAsync(bool value) { async_ = value; }

    bool resolveExternals() const { return resolveExternals_; }
    bool validateOnParse() const { return validateOnParse_; }
    bool async() const { return async_; }

    /// Loads the document held in the file. False on failure; see parseError().
    virtual bool Load(const std::filesystem::path& fileName);
    /// Parses `text` as a document. False on failure; see parseError().
    virtual bool LoadXML(std::string_view text);

    const ParseErrorRecord& parseError() const { return parseError_; }

    /// The loaded tree (owned by this object), or null.
    _xmlDoc* tree() const { return doc_; }
    /// Hands the tree over to the caller, who must free it with xmlFreeDoc.
    _xmlDoc* ReleaseTree();

    /// True when the loaded source began with an XML declaration.
    bool hadDeclaration() const { return hadDeclaration_; }

  protected:
    /// Lets a stand-in parser report an error of its own choosing.
    void SetParseError(ParseErrorRecord record);

  private:
    bool Parse(std::string_view bytes, const std::string& url);
    void Reset();

    bool resolveExternals_ = false;
    bool validateOnParse_ = true;
    bool async_ = false;
    _xmlDoc* doc_ = nullptr;
    bool hadDeclaration_ = false;
    ParseErrorRecord parseError_;
};

/// Creates a parser document object for a programmatic identifier, or
/// returns null when no parser of that identifier is available. A factory may
/// also throw; callers treat that as "not available".
using ParserFactory = std::function<std::unique_ptr<ParserDocument>(const std::string& progId)>;

/// Programmatic identifiers of the parser versions.
namespace progid {
inline constexpr const char* kV1 = "Msxml.DOMDocument";
inline constexpr const char* kV26 = "Msxml2.DOMDocument.2.6";
inline constexpr const char* kV30 = "Msxml2.DOMDocument.3.0";
inline constexpr const char* kV40 = "Msxml2.DOMDocument.4.0";
/// The identifier that versions 2, 3 and 4 create their documents under.
inline constexpr const char* kV2Document = "Msxml2.DOMDocument";
}  // namespace progid

/// The production factory: libxml2 stands behind every known identifier.
ParserFactory Libxml2ParserFactory();

}  // namespace qifimport
