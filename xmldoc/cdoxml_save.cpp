// SPDX-License-Identifier: GPL-3.0-or-later
// CDoXML: writing the document out, to a sink, a string or a file.
#include "xmldoc/cdoxml.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <new>
#include <utility>

#include "common/file_io.h"
#include "xmldoc/cdoxml_internal.h"
#include "xmldoc/libxml_errors.h"

namespace qifimport {

using namespace cdoxml_detail;

namespace {

// Where the saved bytes go, and what went wrong on the way.
struct SinkContext {
    // Borrowed from Serialize's argument; Serialize closes the save context before returning, so
    // the pointer never outlives the sink.
    const std::function<bool(std::string_view)>* sink;
    // Set by WriteToSink so that Serialize can report the sink's own failure instead of libxml2's
    // general write error.
    bool refused = false;
    bool outOfMemory = false;
};

// Runs inside libxml2: no exception may leave it.
int WriteToSink(void* context, const char* buffer, int len) noexcept {
    // The context is the SinkContext handed to xmlSaveToIO.
    auto* target = static_cast<SinkContext*>(context);
    try {
        // Returning len tells libxml2 that every byte was taken; -1 makes it stop writing.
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

// --- writing the document out ------------------------------------------------

// The one save sequence: the node (the whole document when null) in
// `encoding`, handed to `sink` piece by piece.
XmlResult CDoXML::Serialize(xmlNode* node, const std::string& encoding, const Sink& sink) const {
    if (!HasDocument()) {
        return {XmlStatus::NoDocument, kNoDocument, 0};
    }
    LibxmlErrorScope errors;
    // XML_SAVE_NO_EMPTY writes an empty element as a start and end tag pair rather than a
    // self-closing tag.
    int options = XML_SAVE_NO_EMPTY;
    // There is no declaration for a single node, or for the whole document when the loaded
    // document had none.
    if (node != nullptr || !objXMLDoc_->hadDeclaration()) {
        options |= XML_SAVE_NO_DECL;
    }
    SinkContext context{&sink};
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(WriteToSink, nullptr, &context, encoding.c_str(), options);
    if (ctxt == nullptr) {
        // A null context is reported as UnknownEncoding, e.g. for an encoding name libxml2 has no
        // converter for.
        return errors.Result(XmlStatus::UnknownEncoding, "libxml2 cannot write " + encoding);
    }
    const long written =
        node != nullptr ? xmlSaveTree(ctxt, node) : xmlSaveDoc(ctxt, objXMLDoc_->tree());
    // Closing flushes buffered output, so the sink can still be called here; that is why the flags
    // are checked only after it.
    const bool closed = xmlSaveClose(ctxt) >= 0;
    // Precedence: memory first, then the sink's refusal, then libxml2's own failure.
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
    // This sink appends every piece and never refuses, so only libxml2 or memory can make the
    // markup fail.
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
        // XML throws rather than returning an empty string when no document is loaded, and still
        // sets error_ for readers of the last error.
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
    // A document loaded without a declaration answers nullopt for every kind of info.
    if (!objXMLDoc_->hadDeclaration()) {
        return std::nullopt;
    }
    switch (xdiDesiredInfo) {
        case xdiVersion:
            return text(doc->version);
        case xdiEncoding:
            return text(doc->encoding);
        case xdiStandalone:
            // libxml2 uses values other than 0 and 1 when no standalone value was given; those
            // give nullopt.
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
    // Success returns true; otherwise the result is recorded in error_ and the call reports
    // failure.
    return result || Fail(std::move(result));
}

bool CDoXML::Save(const std::filesystem::path& strFileName) {
    NewFile file(strFileName);
    // The bytes go to the new file, and Replace is reached only after SaveTo succeeded.
    if (!SaveTo([&file](std::string_view bytes) { return file.Write(bytes); })) {
        return false;
    }
    const FileError error = file.Replace(strFileName);
    // A failure to replace the file is reported as WriteFailed with the FileError's reason.
    return !error.failed() || Fail(XmlStatus::WriteFailed, error.Reason());
}

}  // namespace qifimport
