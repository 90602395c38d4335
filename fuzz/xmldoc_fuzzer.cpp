// SPDX-License-Identifier: GPL-3.0-or-later
// The XML wrapper: the first line is a query, the rest a document. After a
// load, reads and edits along the query must leave markup that parses again.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "xmldoc/cdoxml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qifimport;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string query(input.substr(0, std::min(newline, std::size_t{200})));
    const std::string_view source =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    CDoXML doc;
    doc.Initialize(CDoXML::pavBestAvailable);
    if (!doc.OpenFromString(source)) {
        return 0;
    }
    doc.NodeCount(query);
    doc.ReadNode(query);
    doc.ReadNodeXML(query);
    doc.ReadAttribute(query, "a");
    const std::string value(source.substr(0, 40));
    doc.InsertNode(query, "X", value, "k", value);
    doc.InsertNode(query, "Y", std::nullopt, std::nullopt, std::nullopt, 0);
    doc.WriteNode(query + "/X", value);
    doc.WriteAttribute(query, "k", value);
    doc.WriteCDataSection(query, value + "]]>" + value);
    doc.DeleteAttribute(query, "k");
    const auto found = doc.FindElement(query);
    const CDoXML::ChildElement children[] = {{"X", value}, {"Y", ""}};
    if (found) {
        doc.AppendElement(*found, "Z", children);
    }
    doc.DeleteNode(query + "/Y");
    if (found) {
        // Refused once nodes were removed: the element may be gone.
        doc.AppendElement(*found, "Z", children);
    }
    // A document with a DTD of its own may no longer be valid after the
    // edits; any other must parse again.
    if (source.find("<!DOCTYPE") == std::string_view::npos && !doc.Reparse()) {
        std::abort();
    }
    (void)doc.XML();
    return 0;
}
