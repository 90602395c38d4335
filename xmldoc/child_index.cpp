// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmldoc/child_index.h"

#include <libxml/tree.h>

#include <utility>

namespace qifimport {

namespace {

// Parents with fewer element children than this are searched directly; an
// index would cost more than it saves.
constexpr std::size_t kIndexAfter = 32;

// A null string becomes an empty view, so a missing prefix or name compares as empty.
std::string_view View(const xmlChar* s) {
    return s == nullptr ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(s));
}

// Builds the "prefix:local" key, e.g. "ns:item", under which Build and Appended file an element;
// it matches the names that query steps use.
std::string QualifiedName(const xmlNode* node) {
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        return std::string(View(node->ns->prefix)) + ":" + std::string(View(node->name));
    }
    return std::string(View(node->name));
}

}  // namespace

bool ElementNameIs(const xmlNode* node, std::string_view name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE) {
        return false;
    }
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        const auto prefix = View(node->ns->prefix);
        // For prefix "a" and local name "b", the name must be exactly "a:b"; the size check keeps
        // name[prefix.size()] in range.
        return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
               name[prefix.size()] == ':' && name.substr(prefix.size() + 1) == View(node->name);
    }
    // An unprefixed element matches only its bare local name, so "x:b" never selects an unprefixed
    // b.
    return name == View(node->name);
}

void ChildIndex::Clear() {
    // Raising the generation invalidates ElementRefs handed out earlier; remembered answers are
    // emptied because their nodes may have been freed.
    ++generation_;
    byParent_.clear();
    for (auto& r : remembered_) {
        r = {};
    }
}

xmlNode* ChildIndex::SelectFirst(xmlNode* root, std::string_view queryText) {
    ++uses_;
    for (auto& r : remembered_) {
        // The query text must match exactly, so two spellings of the same path are remembered
        // separately.
        if (r.node != nullptr && r.query == queryText) {
            r.lastUse = uses_;
            return r.node;
        }
    }
    const auto query = ParseQuery(queryText);
    if (!query) {
        return nullptr;
    }
    xmlNode* found = nullptr;
    bool backtracked = false;
    ForEachMatch(
        root, *query,
        [&](xmlNode* node) {
            found = node;
            return false;
        },
        &backtracked);
    // For a/b/c where the first b has no c and the answer sits under the second b, a c appended
    // later under the first b would come first; such answers are not remembered.
    if (found != nullptr && !backtracked) {
        // The least recently used answer makes room.
        auto* slot = &remembered_[0];
        // The search starts at slot 0; unused slots have lastUse 0, so they fill first, and ties
        // go to the earliest slot.
        for (auto& r : remembered_) {
            if (r.lastUse < slot->lastUse) {
                slot = &r;
            }
        }
        slot->query.assign(queryText);
        slot->node = found;
        slot->lastUse = uses_;
    }
    return found;
}

const ChildIndex::ByName* ChildIndex::Find(const xmlNode* parent) const {
    const auto it = byParent_.find(parent);
    return it == byParent_.end() ? nullptr : &it->second;
}

const ChildIndex::ByName& ChildIndex::Build(xmlNode* parent) {
    // operator[] creates the entry if needed, and clear() makes a rebuild start from an empty map.
    auto& byName = byParent_[parent];
    byName.clear();
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            byName[QualifiedName(child)].push_back(child);
        }
    }
    return byName;
}

// Without an index, Nth walks the children and counts elements of any name; after 32 elements
// without an answer it builds the parent's index and answers from it. For example, a match at
// element position 35 triggers a build at element 32.
xmlNode* ChildIndex::Nth(xmlNode* parent, std::string_view name, std::size_t n) {
    const ByName* byName = Find(parent);
    if (byName == nullptr) {
        std::size_t seen = 0;
        std::size_t elements = 0;
        for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            // seen counts only the matching elements, so the match at zero-based position n is
            // returned.
            if (ElementNameIs(child, name) && seen++ == n) {
                return child;
            }
            if (++elements >= kIndexAfter) {
                byName = &Build(parent);
                break;
            }
        }
        // The walk ended before 32 elements, so no index was built and there is no n-th match.
        if (byName == nullptr) {
            return nullptr;
        }
    }
    const auto it = byName->find(name);
    if (it == byName->end() || n >= it->second.size()) {
        return nullptr;
    }
    return it->second[n];
}

void ChildIndex::Appended(const xmlNode* parent, xmlNode* child) {
    const auto it = byParent_.find(parent);
    // Only parents that already have an index are updated; other parents are walked on every
    // lookup and need no update.
    if (it != byParent_.end() && child->type == XML_ELEMENT_NODE) {
        it->second[QualifiedName(child)].push_back(child);
    }
}

ChildIndex::Cursor::Cursor(ChildIndex& index, xmlNode* parent, const QueryStep& step)
    : step_(&step) {
    // A step with a position has at most one candidate, which Nth finds.
    if (step.index) {
        single_ = index.Nth(parent, step.name, *step.index);
        return;
    }
    if (const ByName* byName = index.Find(parent)) {
        const auto it = byName->find(step.name);
        list_ = it == byName->end() ? nullptr : &it->second;
        return;
    }
    walking_ = true;
    // Unindexed parent without a position: Next walks every child and filters by name.
    sibling_ = parent->children;
}

xmlNode* ChildIndex::Cursor::Next() {
    if (walking_) {
        while (sibling_ != nullptr) {
            xmlNode* candidate = sibling_;
            sibling_ = sibling_->next;
            if (ElementNameIs(candidate, step_->name)) {
                return candidate;
            }
        }
        return nullptr;
    }
    if (list_ != nullptr) {
        return pos_ < list_->size() ? (*list_)[pos_++] : nullptr;
    }
    // The single candidate is handed out once, then null.
    return std::exchange(single_, nullptr);
}

}  // namespace qifimport
