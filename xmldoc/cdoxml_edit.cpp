// SPDX-License-Identifier: GPL-3.0-or-later
// CDoXML: changing the document: text, elements, attributes, CDATA.
#include "xmldoc/cdoxml.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>

#include "common/utf8.h"
#include "xmldoc/cdoxml_internal.h"
#include "xmldoc/child_index.h"
#include "xmldoc/libxml_errors.h"
#include "xmldoc/query.h"

namespace qifimport {

using namespace cdoxml_detail;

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

// Texts shorter than this fit into a text node's properties and nsDef.
constexpr std::size_t kTextInNode = 2 * sizeof(void*);
static_assert(offsetof(xmlNode, nsDef) == offsetof(xmlNode, properties) + sizeof(void*) &&
              offsetof(xmlNode, psvi) == offsetof(xmlNode, nsDef) + sizeof(void*));

// Replaces the content with one text node (none for empty text); false,
// leaving the content as it was, when the text node cannot be made.
bool CDoXML::SetText(xmlNode* node, std::string_view safeText) {
    xmlNode* text = nullptr;
    if (safeText.size() >= kTextInNode) {
        text = xmlNewDocTextLen(node->doc, X(safeText), static_cast<int>(safeText.size()));
        // libxml2 hands back the node even when there was no memory for its text.
        if (text == nullptr || text->content == nullptr) {
            xmlFreeNode(text);
            return false;
        }
    } else if (!safeText.empty()) {
        // A short text lives in the text node itself, in the two pointers a
        // text node has no use for, as libxml2's compact parsing keeps it;
        // libxml2 knows such content and never frees it on its own.
        text = xmlNewDocTextLen(node->doc, nullptr, 0);
        if (text == nullptr) {
            return false;
        }
        auto* inside = reinterpret_cast<xmlChar*>(&text->properties);
        std::memcpy(inside, safeText.data(), safeText.size());
        inside[safeText.size()] = '\0';
        text->content = inside;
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
