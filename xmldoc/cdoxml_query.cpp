// SPDX-License-Identifier: GPL-3.0-or-later
// CDoXML: finding nodes and reading them.
#include "xmldoc/cdoxml.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <limits>

#include "xmldoc/cdoxml_internal.h"
#include "xmldoc/child_index.h"
#include "xmldoc/libxml_errors.h"
#include "xmldoc/query.h"

namespace qifimport {

using namespace cdoxml_detail;

// --- queries -------------------------------------------------------------------

xmlNode* CDoXML::SelectSingle(std::string_view queryText) const {
    // Failures are recorded through Fail and the caller only sees null; every public caller resets
    // error_ before calling, so the status left behind is the one from this lookup.
    if (!HasDocument()) {
        Fail(XmlStatus::NoDocument, kNoDocument);
        return nullptr;
    }
    // SelectFirst may answer from the index's remembered answers without parsing the query again;
    // the path is evaluated from the root element, not from the document node.
    xmlNode* node = index_->SelectFirst(xmlDocGetRootElement(objXMLDoc_->tree()), queryText);
    if (node == nullptr) {
        // The query is parsed a second time only to tell the two failures apart: text that parses
        // but selects no element gives NoMatch, text that does not parse gives BadQuery.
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
    // NodeCount reports every failure as -1, so 0 always means a valid query that selected
    // nothing.
    const auto query = ParseQuery(strQueryString);
    if (!query) {
        Fail(XmlStatus::BadQuery, "the query is not an element path");
        return -1;
    }
    std::int32_t count = 0;
    index_->ForEachMatch(xmlDocGetRootElement(objXMLDoc_->tree()), *query, [&](xmlNode*) {
        // The visitor returns false once the count reaches INT32_MAX, which stops the walk before
        // the counter could overflow.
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
    // xmlNodeGetContent joins the text of all descendants into a freshly allocated string, freed
    // once it has been copied; a null result is reported with OutOfMemory as the fallback status.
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
    // Failure gives an empty string, the same as for a node with no markup; only error_ tells the
    // two apart.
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
        // A missing attribute also comes back as null; the error scope reports it with NoMatch as
        // the fallback status.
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
    // The reference carries the index generation, so AppendElement refuses it after any Clear, for
    // example one done by DeleteNode.
    return ElementRef(node, index_->generation());
}

}  // namespace qifimport
