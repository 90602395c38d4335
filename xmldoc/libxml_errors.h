// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include <libxml/xmlerror.h>

#include "xmldoc/xml_result.h"

namespace qifimport {

/// While one lives, the error reports libxml2 makes on this thread come
/// here instead of the terminal ("out of memory", "I/O error : write
/// error" and the like), and the first of them is kept for the error value
/// of the operation. Put one around every call into libxml2; scopes nest,
/// and the handlers from before come back when a scope ends.
class LibxmlErrorScope {
  public:
    LibxmlErrorScope() noexcept;
    ~LibxmlErrorScope();
    LibxmlErrorScope(const LibxmlErrorScope&) = delete;
    LibxmlErrorScope& operator=(const LibxmlErrorScope&) = delete;

    /// True once libxml2 reported an error in this scope.
    bool reported() const { return reported_; }
    /// True once libxml2 reported a shortage of memory in this scope.
    bool outOfMemory() const { return outOfMemory_; }

    /// What libxml2 reported, as a failure: out of memory when any report
    /// says so (once memory ran out, other reports may be its consequences);
    /// else the first report, as a write or conversion error or `status` for
    /// anything else, with libxml2's message. Without a report, `status`
    /// with `message`.
    XmlResult Result(XmlStatus status, std::string_view message) const;

  private:
    static void Collect(void* scope, xmlErrorPtr error) noexcept;
    static void Discard(void* scope, const char* format, ...) noexcept;

    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;

    bool reported_ = false;
    bool outOfMemory_ = false;
    int code_ = 0;
    int domain_ = 0;
    int line_ = 0;
    // The callback may run because memory ran out: it copies into this
    // buffer instead of allocating.
    char message_[256] = "";
};

}  // namespace qifimport
