// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmldoc/libxml_errors.h"

#include <libxml/globals.h>

#include <cstring>
#include <string>

namespace qifimport {

// Saves the four current handler globals before replacing them, so the destructor can put back
// exactly what was there.
LibxmlErrorScope::LibxmlErrorScope() noexcept
    : previousStructured_(xmlStructuredError),
      previousStructuredContext_(xmlStructuredErrorContext),
      previousGeneric_(xmlGenericError),
      previousGenericContext_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(this, Collect);
    // A few corners of libxml2 print through the generic channel directly.
    xmlSetGenericErrorFunc(this, Discard);
}

LibxmlErrorScope::~LibxmlErrorScope() {
    // Scopes must end in reverse order of creation: otherwise an outer scope's handler could be
    // restored pointing at a scope already gone.
    xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
}

void LibxmlErrorScope::Collect(void* context, xmlErrorPtr error) noexcept {
    auto* scope = static_cast<LibxmlErrorScope*>(context);
    // Warnings, which have levels below XML_ERR_ERROR, are dropped; errors and fatal errors count.
    if (scope == nullptr || error == nullptr || error->level < XML_ERR_ERROR) {
        return;
    }
    // Out of memory is noted from every report, even after the first is kept, so Result can prefer
    // it.
    scope->outOfMemory_ = scope->outOfMemory_ || error->code == XML_ERR_NO_MEMORY;
    if (scope->reported_) {
        return;
    }
    scope->reported_ = true;
    scope->code_ = error->code;
    scope->domain_ = error->domain;
    scope->line_ = error->line;
    const char* message = error->message != nullptr ? error->message : "";
    // Copies at most 255 bytes and terminates explicitly, truncating long messages without
    // allocating.
    std::strncpy(scope->message_, message, sizeof scope->message_ - 1);
    scope->message_[sizeof scope->message_ - 1] = '\0';
}

void LibxmlErrorScope::Discard(void*, const char*, ...) noexcept {}

XmlResult LibxmlErrorScope::Result(XmlStatus status, std::string_view message) const {
    if (!reported_) {
        return {status, std::string(message), 0};
    }
    std::string text = message_;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    // Out of memory wins, then unknown encoding, then I/O, output or conversion domains as write
    // failures.
    if (outOfMemory_) {
        status = XmlStatus::OutOfMemory;
    } else if (code_ == XML_SAVE_UNKNOWN_ENCODING) {
        status = XmlStatus::UnknownEncoding;
    } else if (domain_ == XML_FROM_IO || domain_ == XML_FROM_OUTPUT || domain_ == XML_FROM_I18N) {
        status = XmlStatus::WriteFailed;
    }
    return {status, std::move(text), line_};
}

}  // namespace qifimport
