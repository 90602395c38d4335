// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmldoc/cdoxml.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <new>
#include <system_error>
#include <utility>

#include "common/app_folder.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/utf8.h"
#include "xmldoc/cdoxml_internal.h"
#include "xmldoc/child_index.h"
#include "xmldoc/libxml_errors.h"

namespace qifimport {

using namespace cdoxml_detail;

// A name is new-usable only when it passes the wrapper's own name check, is valid UTF-8, and
// libxml2's xmlValidateName accepts it with blanks not allowed (second argument 0).
bool cdoxml_detail::IsNewName(std::string_view name) {
    if (!IsXmlName(name) || !utf8::IsValid(name)) {
        return false;
    }
    // The view need not end in a NUL, and libxml2 reads a C string, so it gets a copy.
    const std::string copy(name);
    return xmlValidateName(X(copy), 0) == 0;
}

namespace {

// Unknown versions, pavNone and pavBestAvailable included, give "", which IsParserAvailable takes
// as unavailable.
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
    // Any code other than an I/O load error or no memory counts as a document that is not well
    // formed.
    XmlStatus status = XmlStatus::NotWellFormed;
    if (record.errorCode == XML_IO_LOAD_ERROR) {
        status = XmlStatus::Unreadable;
    } else if (record.errorCode == XML_ERR_NO_MEMORY) {
        status = XmlStatus::OutOfMemory;
    }
    std::string message = record.reason;
    // Trailing line ends are cut from the reason, so "bad tag\r\n" becomes "bad tag".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return {status, std::move(message), record.line};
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

CDoXML::~CDoXML() {
    // With an arena taking the memory back whole, the tree is released here before objXMLDoc_ is
    // destroyed, so it is not freed node by node.
    if (freedByArena_ && objXMLDoc_) {
        objXMLDoc_->ReleaseTree();
    }
}

// The line is always 0 here; returning false lets callers write `return Fail(...)`.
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
    // Text that is short enough and already safe is returned as it is, with no copy.
    if (text.size() <= kMaxText && utf8::IsXmlSafe(text)) {
        return text;
    }
    if (text.size() <= kMaxText) {
        scratch = utf8::XmlSafe(text);
        // Making the text safe can lengthen it, so the copy is checked against the limit again.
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
    // The failure is recorded, but the result is still 0 so the caller can test it.
    if (pavParserVersion_ == pavNone) {
        Fail(XmlStatus::NoParser, "no XML parser of the version asked for is available");
    }
    return pavParserVersion_;
}

std::int32_t CDoXML::BestParserVersion() const {
    // Newest first: 4, then 3, 2 and 1, so the first available wins.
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
    // The probe object is made only to be tested and is dropped at once; a factory that throws
    // counts as no parser.
    try {
        return factory_(progId) != nullptr;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<ParserDocument> CDoXML::CreateDOMObject(const std::string& strClassName) const {
    std::string prefix;
    // Version 1 uses "Msxml" and versions 2 to 4 use "Msxml2", so version 3 asking for
    // "DOMDocument" gives "Msxml2.DOMDocument"; any other version gives no object.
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
    // Error, child index and checked names are cleared first, and the old document goes even when
    // the new load fails.
    error_ = {};
    index_->Clear();
    knownNames_.clear();
    objXMLDoc_ = CreateDOMObject("DOMDocument");
    if (!objXMLDoc_) {
        XmlResult result{XmlStatus::NoParser,
                         "No XML parser object could be created; call Initialize first.", 0};
        // The error is stored as well as thrown, so LastError() agrees with the exception.
        error_ = result;
        throw XmlError(std::move(result));
    }
    objXMLDoc_->SetResolveExternals(false);
    objXMLDoc_->SetValidateOnParse(true);
    objXMLDoc_->SetAsync(false);
    // The scope spans the load so that allocation failures the parser does not report are still
    // seen below.
    LibxmlErrorScope errors;
    if (kind == SourceKind::File ? objXMLDoc_->Load(file) : objXMLDoc_->LoadXML(source)) {
        return true;
    }
    // Only a string load at version 1 with this code is retried; the retry loads a file, so it
    // cannot retry again.
    if (objXMLDoc_->parseError().errorCode == kRetryThroughFileCode && kind == SourceKind::String &&
        pavParserVersion_ == pavMsxml) {
        return RetryThroughFile(source, bolVerboseError);
    }
    // The box reads objXMLDoc_'s parse error, so it comes before the reset below.
    if (bolVerboseError) {
        ShowParseError();
    }
    error_ = ResultOf(objXMLDoc_->parseError());
    // Some of libxml2's allocations fail without the parser saying so.
    if (errors.outOfMemory()) {
        error_.status = XmlStatus::OutOfMemory;
    }
    // A failed load leaves no document, so HasDocument() is false.
    objXMLDoc_.reset();
    return false;
}

// The oldest parser refuses some strings that it reads from a file.
bool CDoXML::RetryThroughFile(std::string_view source, bool bolVerboseError) {
    const auto tempFile = tempFolder_ / kTempFileName;
    // A file that cannot be written fails the load that follows, which
    // says why.
    FileOps& ops = SystemFileOps();
    // The write's result is not checked: a file that cannot be written makes the load below fail
    // and report it.
    WriteFileWhole(tempFile, {source, "\r\n"}, kPrivateFileMode, ops, Overwrite::Any());
    const bool result = OpenFromFile(tempFile, bolVerboseError);
    // The temporary file is removed whether the load worked or not.
    ops.Remove(tempFile);
    return result;
}

void CDoXML::ShowParseError() const {
    // With no Messages seam or no document there is nothing to show, and nothing is shown.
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
        // The whole document is written out and parsed into a separate object, which is discarded,
        // so the current tree never changes.
        const auto markup = Markup(nullptr);
        if (!markup) {
            return false;
        }
        const auto check = CreateDOMObject("DOMDocument");
        if (!check) {
            return Fail(XmlStatus::NoParser, "no XML parser object could be created");
        }
        LibxmlErrorScope errors;
        // A successful parse returns true at once; otherwise the check parser's error record
        // becomes LastError().
        return check->LoadXML(*markup) || Fail(ResultOf(check->parseError()));
    } catch (const std::bad_alloc&) {
        // An allocation failure anywhere in writing or parsing ends as an out-of-memory error, not
        // an exception.
        return Fail(XmlStatus::OutOfMemory, kNoMemory);
    }
}

}  // namespace qifimport
