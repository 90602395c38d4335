// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qifimport {

/// Why an operation of the XML wrapper failed.
enum class XmlStatus {
    Ok,          ///< nothing failed
    NoParser,    ///< no parser object could be created: Initialize was not called or found none
    NoDocument,  ///< no document is loaded (none yet, or the last load failed)
    Unreadable,  ///< the file to load could not be read
    /// The source is not well-formed XML, or not valid against the DTD it
    /// carries itself; the line tells where.
    NotWellFormed,
    /// The query is none of the language's: empty, a wildcard, an axis, a
    /// predicate other than a decimal index.
    BadQuery,
    NoMatch,  ///< the query, or the attribute name, selects nothing
    /// The element remembered by FindElement was removed, or its document
    /// replaced, since it was found.
    Gone,
    /// The document does not take the edit: a name that is no XML name, a
    /// second root element, a match without a parent element, two children
    /// where one CDATA section goes, a relationship other than 0 or 1.
    Refused,
    TooLarge,         ///< a text or a document longer than libxml2 takes (2 GiB)
    OutOfMemory,      ///< memory ran out, in libxml2 or on the way to it
    UnknownEncoding,  ///< libxml2 has no converter for the save encoding
    /// The saved bytes could not be handed on: the receiver refused them (a
    /// full disk, a failed write), or libxml2 could not convert them.
    WriteFailed,
};

/// What an operation of the XML wrapper came to: a status, the message
/// (libxml2's own where it gave one), and the line of the source where a
/// load failed. Converts to true when nothing failed.
struct XmlResult {
    XmlStatus status = XmlStatus::Ok;
    std::string message;
    /// The line of the source that holds a load's error (from 1); 0 where
    /// there is none.
    int line = 0;

    explicit operator bool() const { return status == XmlStatus::Ok; }
    /// The message, with the line in front where there is one
    /// ("line 2: Opening and ending tag mismatch: b line 2 and c").
    std::string Description() const;
};

}  // namespace qifimport
