#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "xmldoc/parser.h"

struct _xmlNode;

namespace qifimport {

class Messages;
class ChildIndex;
struct Query;

/// Raised where the wrapper lets an error reach its caller: a load with no
/// parser object to load into, and reading `XML` with no document.
class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Holds one XML document and reads and edits it through query strings
/// (element-name paths with a zero-based "[n]" on any step) instead of node
/// handles. Operations report failure through their results; see XmlError for
/// the two exceptions.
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

    /// Markup of the whole document (UTF-8). Throws XmlError without a document.
    std::string XML() const;
    /// Version, encoding or standalone of the XML declaration, as written;
    /// nullopt without a declaration, without that item, or for another selector.
    std::optional<std::string> XMLDocumentInfo(std::int32_t xdiDesiredInfo) const;
    /// The version chosen by the last Initialize (0 until then).
    std::int32_t XMLParserVersion() const { return pavParserVersion_; }
    /// Markup of the first match; "" on failure.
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

    /// True when the current markup parses again; the document is not changed.
    bool Reparse();
    /// Writes the document to the file, creating or replacing it whole: on
    /// failure what was there before stays.
    bool Save(const std::filesystem::path& strFileName);
    /// Hands the bytes Save writes (in the save encoding) to `sink`, piece
    /// by piece; false without a document, when they cannot be written in
    /// that encoding, or when the sink returns false.
    bool SaveTo(const std::function<bool(std::string_view)>& sink) const;

    /// The encoding Save writes (UTF-8 unless told otherwise), by libxml2's
    /// name for it, such as "windows-1252".
    void SetSaveEncoding(std::string encoding) { saveEncoding_ = std::move(encoding); }
    /// Where the temporary file of the string-load retry goes; the
    /// application folder unless told otherwise.
    void SetTempFolder(std::filesystem::path folder) { tempFolder_ = std::move(folder); }

  private:
    bool LoadDocument(int kind, const std::filesystem::path& file, std::string_view source,
                      bool bolVerboseError);
    std::unique_ptr<ParserDocument> CreateDOMObject(const std::string& strClassName) const;
    bool IsParserAvailable(std::int32_t version) const;
    std::int32_t BestParserVersion() const;
    void ShowParseError() const;

    _xmlNode* SelectSingle(std::string_view queryText) const;
    std::string Serialize(const std::string& encoding, _xmlNode* node) const;
    void SetText(_xmlNode* node, const std::string& safeText);
    void RemoveChildren(_xmlNode* node);

    ParserFactory factory_;
    Messages* messages_;
    std::unique_ptr<ParserDocument> objXMLDoc_;
    std::int32_t pavParserVersion_ = pavNone;
    std::unique_ptr<ChildIndex> index_;
    std::string saveEncoding_ = "UTF-8";
    std::filesystem::path tempFolder_;
};

}  // namespace qifimport
