// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xmldoc/parser.h"
#include "xmldoc/xml_result.h"

struct _xmlNode;

namespace qifimport {

class Messages;
class ChildIndex;
class LibxmlErrorScope;
struct Query;

/// Raised where the wrapper lets an error reach its caller: a load with no
/// parser object to load into, and reading `XML` with no document. It
/// carries the same error value that LastError() gives.
class XmlError : public std::runtime_error {
  public:
    explicit XmlError(XmlResult result)
        : std::runtime_error(result.Description()), result_(std::move(result)) {}
    const XmlResult& result() const { return result_; }

  private:
    XmlResult result_;
};

/// Holds one XML document and reads and edits it through query strings
/// (element-name paths with a zero-based "[n]" on any step) instead of node
/// handles. Operations report failure through their results, and every
/// operation leaves why it failed in LastError() (see XmlError for the two
/// places where the error is raised instead).
///
/// Create it with a parser factory (Libxml2ParserFactory() in production) and,
/// for the parse-error box, a Messages seam:
///
///     CDoXML doc(Libxml2ParserFactory(), &messages);
///     doc.Initialize(CDoXML::pavBestAvailable);
///     doc.OpenFromFile(path, true);
class CDoXML {
  public:
    /// Parser versions: the values of Initialize's argument and result.
    enum ParserVersion : std::int32_t {
        pavNone = 0,
        pavMsxml = 1,
        pavMsxml26 = 2,
        pavMsxml30 = 3,
        pavMsxml40 = 4,
        pavBestAvailable = 99,
    };
    /// Where InsertNode appends: after the matched node's last sibling, or as
    /// the matched node's last child.
    enum NodeRelationship : std::int32_t { norSibling = 0, norChild = 1 };
    /// Items of the XML declaration that XMLDocumentInfo reads.
    enum XMLDocInfo : std::int32_t { xdiVersion = 0, xdiEncoding = 1, xdiStandalone = 2 };

    /// The error code for which a failed string load at version 1 is tried
    /// again through a temporary file.
    static constexpr std::int32_t kRetryThroughFileCode = static_cast<std::int32_t>(0xC00CE56FU);
    static constexpr const char* kTempFileName = "tempgoxml.xml";
    static constexpr const char* kParseErrorTitle = "XML Parse Error";

    explicit CDoXML(ParserFactory factory = Libxml2ParserFactory(), Messages* messages = nullptr);
    ~CDoXML();
    CDoXML(const CDoXML&) = delete;
    CDoXML& operator=(const CDoXML&) = delete;

    /// Markup of the whole document (UTF-8). Throws XmlError without a
    /// document; "" when it cannot be written (LastError() says why).
    std::string XML() const;
    /// Version, encoding or standalone of the XML declaration, as written;
    /// nullopt without a declaration, without that item, or for another selector.
    std::optional<std::string> XMLDocumentInfo(std::int32_t xdiDesiredInfo) const;
    /// The version chosen by the last Initialize (0 until then).
    std::int32_t XMLParserVersion() const { return pavParserVersion_; }
    /// Markup of the first match; "" on failure (LastError() says why).
    std::string ReadNodeXML(std::string_view strQueryString) const;

    /// Chooses the parser version: 99 takes the best available; any other
    /// value is taken when available. Returns the version now chosen, 0 when none.
    std::int32_t Initialize(std::int32_t pavDesiredVersion);

    /// Loads a document from a file or from text, replacing the current one
    /// whatever the outcome. With `bolVerboseError` a failure shows the
    /// parse-error box. Throws XmlError when no parser object can be created
    /// (Initialize not called, or no parser available).
    bool OpenFromFile(const std::filesystem::path& strFileName, bool bolVerboseError = false);
    bool OpenFromString(std::string_view strSource, bool bolVerboseError = false);

    /// Number of nodes the query selects; -1 when it cannot be evaluated (no
    /// document, or not a query: the empty query included).
    std::int32_t NodeCount(std::string_view strQueryString) const;
    /// Text content of the first match and all its descendants; nullopt on failure.
    std::optional<std::string> ReadNode(std::string_view strQueryString) const;
    /// Value of an attribute of the first match; nullopt when absent or on failure.
    std::optional<std::string> ReadAttribute(std::string_view strQueryString,
                                             std::string_view strAttributeName) const;
    /// Removes the first match with its descendants. The root element stays.
    bool DeleteNode(std::string_view strQueryString);
    /// Replaces the whole content of the first match with one text node.
    bool WriteNode(std::string_view strQueryString, std::string_view vntNewNodeValue);
    /// Adds or replaces an attribute of the first match.
    bool WriteAttribute(std::string_view strQueryString, std::string_view strAttributeName,
                        std::string_view vntNewAttributeValue);
    /// Puts the value into the first match as its one CDATA section; false
    /// when the match has two or more children.
    bool WriteCDataSection(std::string_view strQueryString, std::string_view vntNewCDataValue);
    /// Appends a new element (with text when a value is supplied, even an
    /// empty one) under the first match or under its parent. An attribute is
    /// set when both its name and value are supplied; a failure there leaves
    /// the element in place and returns false.
    bool InsertNode(std::string_view strQueryString, std::string_view strNewNodeName,
                    std::optional<std::string_view> vntNewNodeValue = std::nullopt,
                    std::optional<std::string_view> strNewAttributeName = std::nullopt,
                    std::optional<std::string_view> vntNewAttributeValue = std::nullopt,
                    std::int32_t norRelationship = norChild);
    /// Removes an attribute of the first match; false when it has none of that name.
    bool DeleteAttribute(std::string_view strQueryString, std::string_view strAttributeName);

    /// True when the current markup parses again; the document is not
    /// changed. On false, LastError() holds why it could not be written or
    /// did not parse.
    bool Reparse();
    /// Writes the document to the file, creating or replacing it whole: on
    /// failure what was there before stays.
    bool Save(const std::filesystem::path& strFileName);
    /// Hands the bytes Save writes (in the save encoding) to `sink`, piece
    /// by piece; false without a document, when they cannot be written in
    /// that encoding, or when the sink returns false.
    bool SaveTo(const std::function<bool(std::string_view)>& sink) const;
    /// For documents whose memory comes from an arena that takes it back
    /// whole (libxml_arena::ReleaseSince): destroying this object then
    /// leaves the last document's tree to it instead of freeing its
    /// millions of pieces one by one.
    void SetFreedByArena(bool freedByArena) { freedByArena_ = freedByArena; }

    /// Why the last operation failed; a result that converts to true after
    /// one that did not fail.
    const XmlResult& LastError() const { return error_; }

    /// An element found once by its path, that appends then go under
    /// without a path being evaluated again: the statement writer's list
    /// of transactions. It stays good until the next load or an edit that
    /// removes elements; operations on it then fail with XmlStatus::Gone.
    class ElementRef {
      public:
        ElementRef() = default;

      private:
        friend class CDoXML;
        ElementRef(_xmlNode* node, std::uint64_t generation)
            : node_(node), generation_(generation) {}
        _xmlNode* node_ = nullptr;
        std::uint64_t generation_ = 0;
    };
    /// One child element of AppendElement, with its text (empty text gives
    /// an element without content).
    struct ChildElement {
        std::string_view name;
        std::string_view text;
    };
    /// The first element the query selects, to append to later; nullopt on
    /// failure.
    std::optional<ElementRef> FindElement(std::string_view strQueryString);
    /// Appends an element named `name`, holding `children` in order, as the
    /// last child of `parent`: the same element that an InsertNode of it and
    /// one InsertNode per child would build, made in one step. All or
    /// nothing: when any part cannot be made (a name that is no XML name,
    /// no memory), nothing is appended.
    bool AppendElement(const ElementRef& parent, std::string_view name,
                       std::span<const ChildElement> children);

    /// The encoding Save writes (UTF-8 unless told otherwise), by libxml2's
    /// name for it, such as "windows-1252".
    void SetSaveEncoding(std::string encoding) { saveEncoding_ = std::move(encoding); }
    /// Where the temporary file of the string-load retry goes; the
    /// application folder unless told otherwise.
    void SetTempFolder(std::filesystem::path folder) { tempFolder_ = std::move(folder); }

  private:
    enum class SourceKind { File, String };
    using Sink = std::function<bool(std::string_view)>;

    bool LoadDocument(SourceKind kind, const std::filesystem::path& file, std::string_view source,
                      bool bolVerboseError);
    bool RetryThroughFile(std::string_view source, bool bolVerboseError);
    std::unique_ptr<ParserDocument> CreateDOMObject(const std::string& strClassName) const;
    bool IsParserAvailable(std::int32_t version) const;
    std::int32_t BestParserVersion() const;
    void ShowParseError() const;

    bool HasDocument() const;
    std::optional<std::string_view> SafeText(std::string_view text, std::string& scratch) const;
    _xmlNode* SelectSingle(std::string_view queryText) const;
    XmlResult Serialize(_xmlNode* node, const std::string& encoding, const Sink& sink) const;
    std::optional<std::string> Markup(_xmlNode* node) const;
    bool SetText(_xmlNode* node, std::string_view safeText);
    void RemoveChildren(_xmlNode* node);
    _xmlNode* NewElement(std::string_view name, std::string_view safeText,
                         const LibxmlErrorScope& errors);
    const unsigned char* KnownName(std::string_view name);
    void NoteKnownName(const _xmlNode* element);
    bool SetAttribute(_xmlNode* element, std::string_view name, std::string_view value,
                      const LibxmlErrorScope& errors);
    // Records why the operation failed; returns false for the caller to return.
    bool Fail(XmlStatus status, std::string message) const;
    bool Fail(XmlResult result) const;

    ParserFactory factory_;
    Messages* messages_;
    std::unique_ptr<ParserDocument> objXMLDoc_;
    bool freedByArena_ = false;
    std::int32_t pavParserVersion_ = pavNone;
    std::unique_ptr<ChildIndex> index_;
    // Element names already checked, as the document's dictionary holds them.
    std::vector<const unsigned char*> knownNames_;
    std::string saveEncoding_ = "UTF-8";
    std::filesystem::path tempFolder_;
    mutable XmlResult error_;
};

}  // namespace qifimport
