#include "xmldoc/cdoxml.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <fstream>
#include <limits>
#include <system_error>

#include "common/app_folder.h"
#include "common/file_io.h"
#include "common/messages.h"
#include "common/utf8.h"
#include "xmldoc/child_index.h"
#include "xmldoc/query.h"

namespace qifimport {

namespace {

const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

std::string Take(xmlChar* s) {
    if (s == nullptr) {
        return {};
    }
    std::string out(reinterpret_cast<const char*>(s));
    xmlFree(s);
    return out;
}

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

// Text as it may go into the tree; nullopt when it is too long for libxml2.
std::optional<std::string> SafeText(std::string_view text) {
    std::string safe = utf8::XmlSafe(text);
    if (safe.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return safe;
}

// Output callbacks run inside libxml2: no exception may leave them.
int WriteToString(void* context, const char* buffer, int len) noexcept {
    try {
        static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(len));
        return len;
    } catch (...) {
        return -1;
    }
}

int WriteToSink(void* context, const char* buffer, int len) noexcept {
    try {
        const auto& sink = *static_cast<std::function<bool(std::string_view)>*>(context);
        return sink(std::string_view(buffer, static_cast<std::size_t>(len))) ? len : -1;
    } catch (...) {
        return -1;
    }
}

}  // namespace

CDoXML::CDoXML(ParserFactory factory, Messages* messages)
    : factory_(std::move(factory)),
      messages_(messages),
      index_(std::make_unique<ChildIndex>()),
      tempFolder_(ExecutableFolder()) {}

CDoXML::~CDoXML() = default;

// --- choosing and creating the parser ---------------------------------------

std::int32_t CDoXML::Initialize(std::int32_t pavDesiredVersion) {
    if (pavDesiredVersion == pavBestAvailable) {
        pavParserVersion_ = BestParserVersion();
    } else if (IsParserAvailable(pavDesiredVersion)) {
        pavParserVersion_ = pavDesiredVersion;
    } else {
        pavParserVersion_ = pavNone;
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
    return LoadDocument(0, strFileName, {}, bolVerboseError);
}

bool CDoXML::OpenFromString(std::string_view strSource, bool bolVerboseError) {
    return LoadDocument(1, {}, strSource, bolVerboseError);
}

bool CDoXML::LoadDocument(int kind, const std::filesystem::path& file, std::string_view source,
                          bool bolVerboseError) {
    index_->Clear();
    objXMLDoc_ = CreateDOMObject("DOMDocument");
    if (!objXMLDoc_) {
        throw XmlError("No XML parser object could be created; call Initialize first.");
    }
    objXMLDoc_->SetResolveExternals(false);
    objXMLDoc_->SetValidateOnParse(true);
    objXMLDoc_->SetAsync(false);
    const bool ok = kind == 0 ? objXMLDoc_->Load(file) : objXMLDoc_->LoadXML(source);
    if (ok) {
        return true;
    }
    if (objXMLDoc_->parseError().errorCode == kRetryThroughFileCode && kind == 1 &&
        pavParserVersion_ == pavMsxml) {
        // The oldest parser refuses some strings that it reads from a file.
        const auto tempFile = tempFolder_ / kTempFileName;
        {
            std::ofstream out(tempFile, std::ios::binary | std::ios::trunc);
            out << source << "\r\n";
        }
        const bool result = OpenFromFile(tempFile, bolVerboseError);
        std::error_code ignored;
        std::filesystem::remove(tempFile, ignored);
        return result;
    }
    if (bolVerboseError) {
        ShowParseError();
    }
    objXMLDoc_.reset();
    return false;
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
    if (!objXMLDoc_ || objXMLDoc_->tree() == nullptr) {
        return false;
    }
    try {
        auto check = CreateDOMObject("DOMDocument");
        return check && check->LoadXML(XML());
    } catch (...) {
        return false;
    }
}

// --- document-level properties -----------------------------------------------

std::string CDoXML::Serialize(const std::string& encoding, xmlNode* node) const {
    std::string out;
    int options = XML_SAVE_NO_EMPTY;
    if (node != nullptr || !objXMLDoc_->hadDeclaration()) {
        options |= XML_SAVE_NO_DECL;
    }
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(WriteToString, nullptr, &out, encoding.c_str(), options);
    if (ctxt == nullptr) {
        throw XmlError("The document cannot be written as " + encoding + ".");
    }
    const long written =
        node != nullptr ? xmlSaveTree(ctxt, node) : xmlSaveDoc(ctxt, objXMLDoc_->tree());
    if (xmlSaveClose(ctxt) < 0 || written < 0) {
        throw XmlError("The document could not be written.");
    }
    return out;
}

std::string CDoXML::XML() const {
    if (!objXMLDoc_ || objXMLDoc_->tree() == nullptr) {
        throw XmlError("No XML document is loaded.");
    }
    return Serialize("UTF-8", nullptr);
}

std::optional<std::string> CDoXML::XMLDocumentInfo(std::int32_t xdiDesiredInfo) const {
    if (!objXMLDoc_ || objXMLDoc_->tree() == nullptr || !objXMLDoc_->hadDeclaration()) {
        return std::nullopt;
    }
    const xmlDoc* doc = objXMLDoc_->tree();
    switch (xdiDesiredInfo) {
        case xdiVersion:
            if (doc->version != nullptr) {
                return std::string(reinterpret_cast<const char*>(doc->version));
            }
            return std::nullopt;
        case xdiEncoding:
            if (doc->encoding != nullptr) {
                return std::string(reinterpret_cast<const char*>(doc->encoding));
            }
            return std::nullopt;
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
    if (!objXMLDoc_ || objXMLDoc_->tree() == nullptr) {
        return false;
    }
    int options = XML_SAVE_NO_EMPTY;
    if (!objXMLDoc_->hadDeclaration()) {
        options |= XML_SAVE_NO_DECL;
    }
    auto context = sink;
    xmlSaveCtxtPtr ctxt =
        xmlSaveToIO(WriteToSink, nullptr, &context, saveEncoding_.c_str(), options);
    if (ctxt == nullptr) {
        return false;
    }
    const long written = xmlSaveDoc(ctxt, objXMLDoc_->tree());
    const bool closed = xmlSaveClose(ctxt) >= 0;
    return written >= 0 && closed;
}

bool CDoXML::Save(const std::filesystem::path& strFileName) {
    NewFile file(strFileName);
    return SaveTo([&file](std::string_view bytes) { return file.Write(bytes); }) &&
           !file.Replace(strFileName).failed();
}

// --- queries -------------------------------------------------------------------

xmlNode* CDoXML::SelectSingle(std::string_view queryText) const {
    if (!objXMLDoc_ || objXMLDoc_->tree() == nullptr) {
        return nullptr;
    }
    return index_->SelectFirst(xmlDocGetRootElement(objXMLDoc_->tree()), queryText);
}

std::int32_t CDoXML::NodeCount(std::string_view strQueryString) const {
    if (!objXMLDoc_ || objXMLDoc_->tree() == nullptr) {
        return -1;
    }
    const auto query = ParseQuery(strQueryString);
    if (!query) {
        return -1;
    }
    std::int32_t count = 0;
    index_->ForEachMatch(xmlDocGetRootElement(objXMLDoc_->tree()), *query, [&](xmlNode*) {
        return ++count < std::numeric_limits<std::int32_t>::max();
    });
    return count;
}

std::optional<std::string> CDoXML::ReadNode(std::string_view strQueryString) const {
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return std::nullopt;
    }
    return Take(xmlNodeGetContent(node));
}

std::string CDoXML::ReadNodeXML(std::string_view strQueryString) const {
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return {};
    }
    try {
        return Serialize("UTF-8", node);
    } catch (const XmlError&) {
        return {};
    }
}

std::optional<std::string> CDoXML::ReadAttribute(std::string_view strQueryString,
                                                 std::string_view strAttributeName) const {
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return std::nullopt;
    }
    const std::string name(strAttributeName);
    xmlChar* value = xmlGetProp(node, X(name));
    if (value == nullptr) {
        return std::nullopt;
    }
    return Take(value);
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

void CDoXML::SetText(xmlNode* node, const std::string& safeText) {
    RemoveChildren(node);
    if (!safeText.empty()) {
        xmlAddChild(node,
                    xmlNewDocTextLen(node->doc, X(safeText), static_cast<int>(safeText.size())));
    }
}

bool CDoXML::WriteNode(std::string_view strQueryString, std::string_view vntNewNodeValue) {
    xmlNode* node = SelectSingle(strQueryString);
    const auto text = SafeText(vntNewNodeValue);
    if (node == nullptr || !text) {
        return false;
    }
    SetText(node, *text);
    return true;
}

bool CDoXML::InsertNode(std::string_view strQueryString, std::string_view strNewNodeName,
                        std::optional<std::string_view> vntNewNodeValue,
                        std::optional<std::string_view> strNewAttributeName,
                        std::optional<std::string_view> vntNewAttributeValue,
                        std::int32_t norRelationship) {
    if (norRelationship != norSibling && norRelationship != norChild) {
        return false;
    }
    xmlNode* match = SelectSingle(strQueryString);
    if (match == nullptr) {
        return false;
    }
    xmlNode* parent = norRelationship == norChild ? match : match->parent;
    // The document node takes no second root element.
    if (parent == nullptr || parent->type != XML_ELEMENT_NODE || !IsNewName(strNewNodeName)) {
        return false;
    }
    std::optional<std::string> text;
    if (vntNewNodeValue) {
        text = SafeText(*vntNewNodeValue);
        if (!text) {
            return false;
        }
    }
    const std::string name(strNewNodeName);
    xmlNode* element = xmlNewDocNode(parent->doc, nullptr, X(name), nullptr);
    if (element == nullptr) {
        return false;
    }
    if (text) {
        SetText(element, *text);
    }
    xmlAddChild(parent, element);
    index_->Appended(parent, element);
    if (strNewAttributeName && vntNewAttributeValue) {
        if (!IsNewName(*strNewAttributeName)) {
            return false;
        }
        const std::string attribute(*strNewAttributeName);
        const std::string value = utf8::XmlSafe(*vntNewAttributeValue);
        if (xmlSetProp(element, X(attribute), X(value)) == nullptr) {
            return false;
        }
    }
    return true;
}

bool CDoXML::DeleteNode(std::string_view strQueryString) {
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr || node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE) {
        return false;
    }
    index_->Clear();
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    return true;
}

bool CDoXML::WriteAttribute(std::string_view strQueryString, std::string_view strAttributeName,
                            std::string_view vntNewAttributeValue) {
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr || !IsNewName(strAttributeName)) {
        return false;
    }
    const std::string name(strAttributeName);
    const std::string value = utf8::XmlSafe(vntNewAttributeValue);
    return xmlSetProp(node, X(name), X(value)) != nullptr;
}

bool CDoXML::DeleteAttribute(std::string_view strQueryString, std::string_view strAttributeName) {
    xmlNode* node = SelectSingle(strQueryString);
    if (node == nullptr) {
        return false;
    }
    const std::string name(strAttributeName);
    xmlAttr* attribute = xmlHasProp(node, X(name));
    // xmlHasProp also reports defaults from the DTD, which are no attribute of the node.
    if (attribute == nullptr || attribute->type != XML_ATTRIBUTE_NODE) {
        return false;
    }
    return xmlRemoveProp(attribute) == 0;
}

bool CDoXML::WriteCDataSection(std::string_view strQueryString, std::string_view vntNewCDataValue) {
    xmlNode* node = SelectSingle(strQueryString);
    const auto text = SafeText(vntNewCDataValue);
    if (node == nullptr || !text) {
        return false;
    }
    const std::string& value = *text;
    const int length = static_cast<int>(value.size());
    xmlNode* only = node->children;
    if (only != nullptr && only->next != nullptr) {
        return false;
    }
    if (only != nullptr && only->type == XML_CDATA_SECTION_NODE) {
        xmlNodeSetContentLen(only, X(value), length);
        return true;
    }
    if (only != nullptr) {
        RemoveChildren(node);
    }
    xmlNode* section = xmlNewCDataBlock(node->doc, X(value), length);
    return section != nullptr && xmlAddChild(node, section) != nullptr;
}

}  // namespace qifimport
