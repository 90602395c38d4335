#include "xmldoc/cdoxml.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "common/app_folder.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/utf8.h"
#include "xmldoc/child_index.h"
#include "xmldoc/libxml_errors.h"
#include "xmldoc/query.h"

namespace qifimport {

namespace {

constexpr const char* kNoMemory = "there is not enough memory";
constexpr const char* kNoDocument = "no XML document is loaded";

const xmlChar* X(std::string_view s) {
    return reinterpret_cast<const xmlChar*>(s.data());
}

// libxml2 counts lengths in int.
constexpr std::size_t kMaxText = static_cast<std::size_t>(std::numeric_limits<int>::max());

// A name libxml2 would accept for a new element or attribute.
bool IsNewName(std::string_view name) {
    if (!IsXmlName(name) || !utf8::IsValid(name)) {
        return false;
    }
    const std::string copy(name);
    return xmlValidateName(X(copy), 0) == 0;
}

const char* ProbeProgId(std::int32_t version) {
    switch (version) {
        case CDoXML::pavMsxml:
            return progid::kV1;
        case CDoXML::pavMsxml26:
            return progid::kV26;
        case CDoXML::pavMsxml30:
            return progid::kV30;
        case CDoXML::pavMsxml40:
            return progid::kV40;
        default:
            return "";
    }
}

// The parser's error record as the wrapper's error value.
XmlResult ResultOf(const ParseErrorRecord& record) {
    XmlStatus status = XmlStatus::NotWellFormed;
    if (record.errorCode == XML_IO_LOAD_ERROR) {
        status = XmlStatus::Unreadable;
    } else if (record.errorCode == XML_ERR_NO_MEMORY) {
        status = XmlStatus::OutOfMemory;
    }
    std::string message = record.reason;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return {status, std::move(message), record.line};
}

// Where the saved bytes go, and what went wrong on the way.
struct SinkContext {
    const std::function<bool(std::string_view)>* sink;
    bool refused = false;
    bool outOfMemory = false;
};

// Runs inside libxml2: no exception may leave it.
int WriteToSink(void* context, const char* buffer, int len) noexcept {
    auto* target = static_cast<SinkContext*>(context);
    try {
        if ((*target->sink)(std::string_view(buffer, static_cast<std::size_t>(len)))) {
            return len;
        }
        target->refused = true;
    } catch (const std::bad_alloc&) {
        target->outOfMemory = true;
    } catch (...) {
        target->refused = true;
    }
    return -1;
}

}  // namespace

std::string XmlResult::Description() const {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

CDoXML::CDoXML(ParserFactory factory, Messages* messages)
    : factory_(std::move(factory)),
      messages_(messages),
      index_(std::make_unique<ChildIndex>()),
      tempFolder_(ExecutableFolder()) {}

CDoXML::~CDoXML() = default;

bool CDoXML::Fail(XmlStatus status, std::string message) const {
    error_ = {status, std::move(message), 0};
    return false;
}

bool CDoXML::Fail(XmlResult result) const {
    error_ = std::move(result);
    return false;
}

// Text as it may go into the tree: the text itself when it needs no change,
// else a safe copy kept in `scratch`; nullopt (the reason recorded) when it
// is too long for libxml2.
std::optional<std::string_view> CDoXML::SafeText(std::string_view text,
                                                 std::string& scratch) const {
    if (text.size() <= kMaxText && utf8::IsXmlSafe(text)) {
        return text;
    }
    if (text.size() <= kMaxText) {
        scratch = utf8::XmlSafe(text);
        if (scratch.size() <= kMaxText) {
            return std::string_view(scratch);
        }
    }
    Fail(XmlStatus::TooLarge, "the text is too long for an XML document");
    return std::nullopt;
}

bool CDoXML::HasDocument() const {
    return objXMLDoc_ && objXMLDoc_->tree() != nullptr;
}

// --- choosing and creating the parser ---------------------------------------

std::int32_t CDoXML::Initialize(std::int32_t pavDesiredVersion) {
    error_ = {};
    if (pavDesiredVersion == pavBestAvailable) {
        pavParserVersion_ = BestParserVersion();
    } else if (IsParserAvailable(pavDesiredVersion)) {
        pavParserVersion_ = pavDesiredVersion;
    } else {
        pavParserVersion_ = pavNone;
    }
    if (pavParserVersion_ == pavNone) {
        Fail(XmlStatus::NoParser, "no XML parser of the version asked for is available");
    }
    return pavParserVersion_;
}

std::int32_t CDoXML::BestParserVersion() const {
    for (const std::int32_t version : {pavMsxml40, pavMsxml30, pavMsxml26, pavMsxml}) {
        if (IsParserAvailable(version)) {
            return version;
        }
    }
    return pavNone;
}

bool CDoXML::IsParserAvailable(std::int32_t version) const {
    const std::string progId = ProbeProgId(version);
    if (progId.empty() || !factory_) {
        return false;
    }
    try {
        return factory_(progId) != nullptr;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<ParserDocument> CDoXML::CreateDOMObject(const std::string& strClassName) const {
    std::string prefix;
    if (pavParserVersion_ == pavMsxml) {
        prefix = "Msxml";
    } else if (pavParserVersion_ >= pavMsxml26 && pavParserVersion_ <= pavMsxml40) {
        prefix = "Msxml2";
    } else {
        return nullptr;
    }
    try {
        return factory_ ? factory_(prefix + "." + strClassName) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// --- loading -----------------------------------------------------------------

bool CDoXML::OpenFromFile(const std::filesystem::path& strFileName, bool bolVerboseError) {
    return LoadDocument(SourceKind::File, strFileName, {}, bolVerboseError);
}

bool CDoXML::OpenFromString(std::string_view strSource, bool bolVerboseError) {
    return LoadDocument(SourceKind::String, {}, strSource, bolVerboseError);
}

bool CDoXML::LoadDocument(SourceKind kind, const std::filesystem::path& file,
                          std::string_view source, bool bolVerboseError) {
    error_ = {};
    index_->Clear();
    knownNames_.clear();
    objXMLDoc_ = CreateDOMObject("DOMDocument");
    if (!objXMLDoc_) {
        XmlResult result{XmlStatus::NoParser,
                         "No XML parser object could be created; call Initialize first.", 0};
        error_ = result;
        throw XmlError(std::move(result));
    }
    objXMLDoc_->SetResolveExternals(false);
    objXMLDoc_->SetValidateOnParse(true);
    objXMLDoc_->SetAsync(false);
    LibxmlErrorScope errors;
    if (kind == SourceKind::File ? objXMLDoc_->Load(file) : objXMLDoc_->LoadXML(source)) {
        return true;
    }
    if (objXMLDoc_->parseError().errorCode == kRetryThroughFileCode && kind == SourceKind::String &&
        pavParserVersion_ == pavMsxml) {
        return RetryThroughFile(source, bolVerboseError);
    }
    if (bolVerboseError) {
        ShowParseError();
    }
    error_ = ResultOf(objXMLDoc_->parseError());
    // Some of libxml2's allocations fail without the parser saying so.
    if (errors.outOfMemory()) {
        error_.status = XmlStatus::OutOfMemory;
    }
    objXMLDoc_.reset();
    return false;
}

// The oldest parser refuses some strings that it reads from a file.
bool CDoXML::RetryThroughFile(std::string_view source, bool bolVerboseError) {
    const auto tempFile = tempFolder_ / kTempFileName;
    // A file that cannot be written fails the load that follows, which
    // says why.
    FileOps& ops = SystemFileOps();
    WriteFileWhole(tempFile, {source, "\r\n"}, kPrivateFileMode, ops, Overwrite::Any());
    const bool result = OpenFromFile(tempFile, bolVerboseError);
    ops.Remove(tempFile);
    return result;
}

void CDoXML::ShowParseError() const {
    if (messages_ == nullptr || !objXMLDoc_) {
        return;
    }
    const ParseErrorRecord& e = objXMLDoc_->parseError();
    const std::string text = "Error loading XML\r\n\r\n" + std::to_string(e.errorCode) + "\r\n" +
                             e.reason + "Line " + std::to_string(e.line) + ", Position " +
                             std::to_string(e.linepos) + "\r\n\r\n" + e.srcText + "\r\n";
    messages_->Show(text, style::kParseError, kParseErrorTitle);
}

bool CDoXML::Reparse() {
    error_ = {};
    try {
        const auto markup = Markup(nullptr);
        if (!markup) {
            return false;
        }
        const auto check = CreateDOMObject("DOMDocument");
        if (!check) {
            return Fail(XmlStatus::NoParser, "no XML parser object could be created");
        }
        LibxmlErrorScope errors;
        return check->LoadXML(*markup) || Fail(ResultOf(check->parseError()));
    } catch (const std::bad_alloc&) {
        return Fail(XmlStatus::OutOfMemory, kNoMemory);
    }
}

// --- writing the document out ------------------------------------------------

// The one save sequence: the node (the whole document when null) in
// `encoding`, handed to `sink` piece by piece.
XmlResult CDoXML::Serialize(xmlNode* node, const std::string& encoding, const Sink& sink) const {
    if (!HasDocument()) {
        return {XmlStatus::NoDocument, kNoDocument, 0};
    }
    LibxmlErrorScope errors;
    int options = XML_SAVE_NO_EMPTY;
    if (node != nullptr || !objXMLDoc_->hadDeclaration()) {
        options |= XML_SAVE_NO_DECL;
    }
    SinkContext context{&sink};
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(WriteToSink, nullptr, &context, encoding.c_str(), options);
    if (ctxt == nullptr) {
        return errors.Result(XmlStatus::UnknownEncoding, "libxml2 cannot write " + encoding);
    }
    const long written =
        node != nullptr ? xmlSaveTree(ctxt, node) : xmlSaveDoc(ctxt, objXMLDoc_->tree());
    const bool closed = xmlSaveClose(ctxt) >= 0;
    if (context.outOfMemory) {
        return {XmlStatus::OutOfMemory, kNoMemory, 0};
    }
    if (context.refused) {
        return {XmlStatus::WriteFailed, "the saved bytes could not be written", 0};
    }
    if (written < 0 || !closed) {
        return errors.Result(XmlStatus::WriteFailed, "the document could not be written");
    }
    return {};
}

// The markup of a node (the whole document when null) as UTF-8.
std::optional<std::string> CDoXML::Markup(xmlNode* node) const {
    std::string out;
    XmlResult result = Serialize(node, "UTF-8", [&out](std::string_view bytes) {
        out.append(bytes);
        return true;
    });
    if (!result) {
        Fail(std::move(result));
        return std::nullopt;
    }
    return out;
}

std::string CDoXML::XML() const {
    error_ = {};
    if (!HasDocument()) {
        XmlResult result{XmlStatus::NoDocument, "No XML document is loaded.", 0};
        error_ = result;
        throw XmlError(std::move(result));
    }
    return Markup(nullptr).value_or(std::string());
}

std::optional<std::string> CDoXML::XMLDocumentInfo(std::int32_t xdiDesiredInfo) const {
    error_ = {};
    if (!HasDocument()) {
        Fail(XmlStatus::NoDocument, kNoDocument);
        return std::nullopt;
    }
    const xmlDoc* doc = objXMLDoc_->tree();
    const auto text = [](const xmlChar* value) -> std::optional<std::string> {
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(value));
    };
    if (!objXMLDoc_->hadDeclaration()) {
        return std::nullopt;
    }
    switch (xdiDesiredInfo) {
        case xdiVersion:
            return text(doc->version);
        case xdiEncoding:
            return text(doc->encoding);
        case xdiStandalone:
            if (doc->standalone == 0 || doc->standalone == 1) {
                return std::string(doc->standalone == 1 ? "yes" : "no");
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

bool CDoXML::SaveTo(const std::function<bool(std::string_view)>& sink) const {
    error_ = {};
    XmlResult result = Serialize(nullptr, saveEncoding_, sink);
    return result || Fail(std::move(result));
}

bool CDoXML::Save(const std::filesystem::path& strFileName) {
    NewFile file(strFileName);
    if (!SaveTo([&file](std::string_view bytes) { return file.Write(bytes); })) {
        return false;
    }
    const FileError error = file.Replace(strFileName);
    return !error.failed() || Fail(XmlStatus::WriteFailed, error.Reason());
}

// --- queries -------------------------------------------------------------------

xmlNode* CDoXML::SelectSingle(std::string_view queryText) const {
    if (!HasDocument()) {
        Fail(XmlStatus::NoDocument, kNoDocument);
        return nullptr;
    }
    xmlNode* node = index_->SelectFirst(xmlDocGetRootElement(objXMLDoc_->tree()), queryText);
    if (node == nullptr) {
        if (ParseQuery(queryText)) {
            Fail(XmlStatus::NoMatch, "nothing matches the query");
        } else {
            Fail(XmlStatus::BadQuery, "the query is not an element path");
        }
    }
    return node;
}

std::int32_t CDoXML::NodeCount(std::string_view strQueryString) const {
    error_ = {};
    if (!HasDocument()) {
        Fail(XmlStatus::NoDocument, kNoDocument);
        return -1;
    }
    const auto query = ParseQuery(strQueryString);
    if (!query) {
        Fail(XmlStatus::BadQuery, "the query is not an element path");
        return -1;
    }
    std::int32_t count = 0;
    index_->ForEachMatch(xmlDocGetRootElement(objXMLDoc_->tree()), *query, [&](xmlNode*) {
        return ++count < std::numeric_limits<std::int32_t>::max();
    });
    return count;
}

std::optional<std::string> CDoXML::ReadNode(std::string_view strQueryString) const {
    error_ = {};
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return std::nullopt;
    }
    LibxmlErrorScope errors;
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr) {
        Fail(errors.Result(XmlStatus::OutOfMemory, kNoMemory));
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

std::string CDoXML::ReadNodeXML(std::string_view strQueryString) const {
    error_ = {};
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return {};
    }
    return Markup(node).value_or(std::string());
}

std::optional<std::string> CDoXML::ReadAttribute(std::string_view strQueryString,
                                                 std::string_view strAttributeName) const {
    error_ = {};
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return std::nullopt;
    }
    const std::string name(strAttributeName);
    LibxmlErrorScope errors;
    xmlChar* value = xmlGetProp(node, X(name));
    if (value == nullptr) {
        Fail(errors.Result(XmlStatus::NoMatch, "the element has no attribute of that name"));
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::optional<CDoXML::ElementRef> CDoXML::FindElement(std::string_view strQueryString) {
    error_ = {};
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return std::nullopt;
    }
    return ElementRef(node, index_->generation());
}

// --- edits ---------------------------------------------------------------------

void CDoXML::RemoveChildren(xmlNode* node) {
    bool removedElement = false;
    while (node->children != nullptr) {
        xmlNode* child = node->children;
        removedElement = removedElement || child->type == XML_ELEMENT_NODE;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    if (removedElement) {
        // Freed elements may have been indexed as parents.
        index_->Clear();
    }
}

// Replaces the content with one text node (none for empty text); false,
// leaving the content as it was, when the text node cannot be made.
bool CDoXML::SetText(xmlNode* node, std::string_view safeText) {
    xmlNode* text = nullptr;
    if (!safeText.empty()) {
        text = xmlNewDocTextLen(node->doc, X(safeText), static_cast<int>(safeText.size()));
        // libxml2 hands back the node even when there was no memory for its text.
        if (text == nullptr || text->content == nullptr) {
            xmlFreeNode(text);
            return false;
        }
    }
    RemoveChildren(node);
    if (text != nullptr) {
        xmlAddChild(node, text);
    }
    return true;
}

// A new element of the document, not yet in the tree; null (with the
// reason recorded) when the name is none or memory ran out.
xmlNode* CDoXML::NewElement(std::string_view name, std::string_view safeText,
                            const LibxmlErrorScope& errors) {
    const xmlChar* known = KnownName(name);
    if (known == nullptr && !IsNewName(name)) {
        Fail(XmlStatus::Refused, "the name is not an XML name");
        return nullptr;
    }
    xmlDoc* doc = objXMLDoc_->tree();
    xmlNode* element = nullptr;
    if (known != nullptr) {
        // The name belongs to the document's dictionary, which keeps it.
        element = xmlNewDocNodeEatName(doc, nullptr, const_cast<xmlChar*>(known), nullptr);
    } else {
        const std::string copy(name);
        element = xmlNewDocNode(doc, nullptr, X(copy), nullptr);
        NoteKnownName(element);
    }
    if (element == nullptr || !SetText(element, safeText)) {
        xmlFreeNode(element);
        Fail(errors.Result(XmlStatus::OutOfMemory, kNoMemory));
        return nullptr;
    }
    return element;
}

// Elements are named from a handful of names over and over: once a name
// has been checked, the document's dictionary gives it again.
const xmlChar* CDoXML::KnownName(std::string_view name) {
    xmlDict* dict = objXMLDoc_->tree()->dict;
    if (dict == nullptr || knownNames_.empty() || name.size() > kMaxText) {
        return nullptr;
    }
    // xmlDictExists only looks: it adds nothing to the dictionary.
    const xmlChar* interned = xmlDictExists(dict, X(name), static_cast<int>(name.size()));
    if (interned == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < knownNames_.size(); ++i) {
        if (knownNames_[i] == interned) {
            // Names asked for often move to the front.
            if (i > 0) {
                std::swap(knownNames_[i], knownNames_[i - 1]);
            }
            return interned;
        }
    }
    return nullptr;
}

void CDoXML::NoteKnownName(const xmlNode* element) {
    constexpr std::size_t kKept = 32;
    xmlDict* dict = objXMLDoc_->tree()->dict;
    if (element != nullptr && dict != nullptr && knownNames_.size() < kKept &&
        xmlDictOwns(dict, element->name) == 1) {
        knownNames_.push_back(element->name);
    }
}

bool CDoXML::SetAttribute(xmlNode* element, std::string_view name, std::string_view value,
                          const LibxmlErrorScope& errors) {
    if (!IsNewName(name)) {
        return Fail(XmlStatus::Refused, "the name is not an XML name");
    }
    const std::string attribute(name);
    const std::string safe = utf8::XmlSafe(value);
    return (xmlSetProp(element, X(attribute), X(safe)) != nullptr && !errors.outOfMemory()) ||
           Fail(errors.Result(XmlStatus::OutOfMemory, kNoMemory));
}

bool CDoXML::WriteNode(std::string_view strQueryString, std::string_view vntNewNodeValue) {
    error_ = {};
    std::string scratch;
    const auto text = SafeText(vntNewNodeValue, scratch);
    xmlNode* node = text ? SelectSingle(strQueryString) : nullptr;
    if (node == nullptr) {
        return false;
    }
    LibxmlErrorScope errors;
    return SetText(node, *text) || Fail(errors.Result(XmlStatus::OutOfMemory, kNoMemory));
}

bool CDoXML::InsertNode(std::string_view strQueryString, std::string_view strNewNodeName,
                        std::optional<std::string_view> vntNewNodeValue,
                        std::optional<std::string_view> strNewAttributeName,
                        std::optional<std::string_view> vntNewAttributeValue,
                        std::int32_t norRelationship) {
    error_ = {};
    if (norRelationship != norSibling && norRelationship != norChild) {
        return Fail(XmlStatus::Refused, "the relationship is neither 0 (sibling) nor 1 (child)");
    }
    xmlNode* match = SelectSingle(strQueryString);
    if (match == nullptr) {
        return false;
    }
    xmlNode* parent = norRelationship == norChild ? match : match->parent;
    // The document node takes no second root element.
    if (parent == nullptr || parent->type != XML_ELEMENT_NODE) {
        return Fail(XmlStatus::Refused, "the document takes no second root element");
    }
    std::string scratch;
    const auto text = SafeText(vntNewNodeValue.value_or(std::string_view()), scratch);
    if (!text) {
        return false;
    }
    LibxmlErrorScope errors;
    xmlNode* element = NewElement(strNewNodeName, *text, errors);
    if (element == nullptr) {
        return false;
    }
    xmlAddChild(parent, element);
    index_->Appended(parent, element);
    if (strNewAttributeName && vntNewAttributeValue) {
        return SetAttribute(element, *strNewAttributeName, *vntNewAttributeValue, errors);
    }
    return true;
}

bool CDoXML::AppendElement(const ElementRef& parent, std::string_view name,
                           std::span<const ChildElement> children) {
    error_ = {};
    if (!HasDocument()) {
        return Fail(XmlStatus::NoDocument, kNoDocument);
    }
    if (parent.node_ == nullptr || parent.generation_ != index_->generation() ||
        parent.node_->doc != objXMLDoc_->tree()) {
        return Fail(XmlStatus::Gone, "the element is no longer in the document");
    }
    LibxmlErrorScope errors;
    xmlNode* element = NewElement(name, {}, errors);
    std::string scratch;
    for (std::size_t i = 0; element != nullptr && i < children.size(); ++i) {
        const auto text = SafeText(children[i].text, scratch);
        xmlNode* child = text ? NewElement(children[i].name, *text, errors) : nullptr;
        if (child == nullptr) {
            xmlFreeNode(element);
            return false;
        }
        xmlAddChild(element, child);
    }
    if (element == nullptr) {
        return false;
    }
    xmlAddChild(parent.node_, element);
    index_->Appended(parent.node_, element);
    return true;
}

bool CDoXML::DeleteNode(std::string_view strQueryString) {
    error_ = {};
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return false;
    }
    if (node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE) {
        return Fail(XmlStatus::Refused, "the root element cannot be removed");
    }
    index_->Clear();
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    return true;
}

bool CDoXML::WriteAttribute(std::string_view strQueryString, std::string_view strAttributeName,
                            std::string_view vntNewAttributeValue) {
    error_ = {};
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return false;
    }
    LibxmlErrorScope errors;
    return SetAttribute(node, strAttributeName, vntNewAttributeValue, errors);
}

bool CDoXML::DeleteAttribute(std::string_view strQueryString, std::string_view strAttributeName) {
    error_ = {};
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return false;
    }
    const std::string name(strAttributeName);
    xmlAttr* attribute = xmlHasProp(node, X(name));
    // xmlHasProp also reports defaults from the DTD, which are no attribute of the node.
    if (attribute == nullptr || attribute->type != XML_ATTRIBUTE_NODE) {
        return Fail(XmlStatus::NoMatch, "the element has no attribute of that name");
    }
    return xmlRemoveProp(attribute) == 0 || Fail(XmlStatus::Refused, "libxml2 kept the attribute");
}

bool CDoXML::WriteCDataSection(std::string_view strQueryString, std::string_view vntNewCDataValue) {
    error_ = {};
    std::string scratch;
    const auto text = SafeText(vntNewCDataValue, scratch);
    xmlNode* node = text ? SelectSingle(strQueryString) : nullptr;
    if (node == nullptr) {
        return false;
    }
    xmlNode* only = node->children;
    if (only != nullptr && only->next != nullptr) {
        return Fail(XmlStatus::Refused, "the element has more than one child");
    }
    LibxmlErrorScope errors;
    const int length = static_cast<int>(text->size());
    if (only != nullptr && only->type == XML_CDATA_SECTION_NODE) {
        xmlNodeSetContentLen(only, X(*text), length);
        return !errors.outOfMemory() || Fail(errors.Result(XmlStatus::OutOfMemory, kNoMemory));
    }
    xmlNode* section = xmlNewCDataBlock(node->doc, X(*text), length);
    if (section == nullptr || errors.outOfMemory()) {
        xmlFreeNode(section);
        return Fail(errors.Result(XmlStatus::OutOfMemory, kNoMemory));
    }
    if (only != nullptr) {
        RemoveChildren(node);
    }
    xmlAddChild(node, section);
    return true;
}

}  // namespace qifimport
