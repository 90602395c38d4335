// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xmldoc/query.h"

struct _xmlNode;

namespace qifimport {

/// True when the element's qualified name (prefix:local) is `name`.
bool ElementNameIs(const _xmlNode* node, std::string_view name);

/// Finds element children by name and position without walking the siblings
/// from the first one every time: a parent with many children gets a list of
/// its children per name, built once and kept up to date as elements are
/// appended. Any other change to the tree must call Clear().
class ChildIndex {
  public:
    /// The n-th (zero-based) element child of `parent` named `name`, or null.
    _xmlNode* Nth(_xmlNode* parent, std::string_view name, std::size_t n);
    /// `child` was just appended as the last child of `parent`.
    void Appended(const _xmlNode* parent, _xmlNode* child);
    /// Forgets everything: the tree lost nodes or was replaced.
    void Clear();
    /// Raised by every Clear(): a node remembered under an older generation
    /// may be gone.
    std::uint64_t generation() const { return generation_; }

    /// Calls `visit` for every element that `query` selects below `root`, in
    /// document order, until `visit` returns false. `backtracked` (optional)
    /// tells whether a step had to try a later candidate after an earlier one
    /// led nowhere.
    template <class Visit>
    void ForEachMatch(_xmlNode* root, const Query& query, Visit visit, bool* backtracked = nullptr);

    /// The first element that the query text selects, or null; `root` is the
    /// root element. Callers that append to the same element several times in
    /// a row (as the statement writer does) find it again without evaluating
    /// the query anew.
    _xmlNode* SelectFirst(_xmlNode* root, std::string_view queryText);

  private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using ByName =
        std::unordered_map<std::string, std::vector<_xmlNode*>, StringHash, std::equal_to<>>;

    /// The children of one parent that a step names, one at a time.
    class Cursor {
      public:
        Cursor(ChildIndex& index, _xmlNode* parent, const QueryStep& step);
        _xmlNode* Next();

      private:
        const QueryStep* step_;
        _xmlNode* single_ = nullptr;  // an indexed step's one candidate
        const std::vector<_xmlNode*>* list_ = nullptr;
        std::size_t pos_ = 0;
        _xmlNode* sibling_ = nullptr;  // next child to look at when walking
        bool walking_ = false;
    };

    const ByName* Find(const _xmlNode* parent) const;
    const ByName& Build(_xmlNode* parent);

    std::unordered_map<const _xmlNode*, ByName> byParent_;
    std::uint64_t generation_ = 0;

    // Recent answers of SelectFirst. An answer found without backtracking stays
    // right while elements are only appended: an appended element comes after
    // every candidate that was there before. Anything else clears them.
    struct Remembered {
        std::string query;
        _xmlNode* node = nullptr;
        std::size_t lastUse = 0;
    };
    std::array<Remembered, 4> remembered_;
    std::size_t uses_ = 0;
};

template <class Visit>
void ChildIndex::ForEachMatch(_xmlNode* root, const Query& query, Visit visit, bool* backtracked) {
    if (backtracked != nullptr) {
        *backtracked = false;
    }
    if (root == nullptr || query.steps.empty()) {
        return;
    }
    std::size_t first = 0;
    if (query.absolute) {
        const auto& top = query.steps.front();
        if (!ElementNameIs(root, top.name) || (top.index && *top.index != 0)) {
            return;
        }
        first = 1;
        if (query.steps.size() == 1) {
            visit(root);
            return;
        }
    }
    // Depth first, children in order: the matches come out in document order.
    struct Frame {
        Cursor cursor;
        std::size_t step;
        bool yielded = false;
    };
    std::vector<Frame> stack;
    stack.reserve(query.steps.size());
    stack.push_back({Cursor(*this, root, query.steps[first]), first});
    while (!stack.empty()) {
        _xmlNode* node = stack.back().cursor.Next();
        const std::size_t step = stack.back().step;
        if (node != nullptr) {
            if (stack.back().yielded && backtracked != nullptr) {
                *backtracked = true;
            }
            stack.back().yielded = true;
        }
        if (node == nullptr) {
            stack.pop_back();
        } else if (step + 1 == query.steps.size()) {
            if (!visit(node)) {
                return;
            }
        } else {
            stack.push_back({Cursor(*this, node, query.steps[step + 1]), step + 1});
        }
    }
}

}  // namespace qifimport
