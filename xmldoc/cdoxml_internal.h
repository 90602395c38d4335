// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the parts of CDoXML share: the texts of its two commonest failures,
// libxml2's string type and length limit, and the check of a new name.

#include <libxml/tree.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "common/text.h"

namespace qifimport::cdoxml_detail {

inline constexpr const char* kNoMemory = kNotEnoughMemory;
inline constexpr const char* kNoDocument = "no XML document is loaded";

inline const xmlChar* X(std::string_view s) {
    return reinterpret_cast<const xmlChar*>(s.data());
}

// libxml2 counts lengths in int.
inline constexpr std::size_t kMaxText = static_cast<std::size_t>(std::numeric_limits<int>::max());

// A name libxml2 would accept for a new element or attribute.
bool IsNewName(std::string_view name);

}  // namespace qifimport::cdoxml_detail
