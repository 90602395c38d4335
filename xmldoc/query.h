// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qifimport {

/// One step of a query: an element name and, optionally, the zero-based
/// position among the same-named children of one parent.
struct QueryStep {
    std::string name;
    std::optional<std::size_t> index;
};

/// A parsed query string. Absolute queries ("/OFX/SIGNONMSGSRSV1") name the
/// root element first; relative ones ("SIGNONMSGSRSV1/SONRS") start among the
/// root element's children.
struct Query {
    bool absolute = false;
    std::vector<QueryStep> steps;
};

/// Parses element-name paths with an optional "[n]" on any step. Anything
/// else (an empty query, an empty step, a predicate other than a plain
/// decimal index, an axis, a function, a wildcard) gives nullopt.
std::optional<Query> ParseQuery(std::string_view text);

/// True when `name` can stand as an element or attribute name.
bool IsXmlName(std::string_view name);

}  // namespace qifimport
