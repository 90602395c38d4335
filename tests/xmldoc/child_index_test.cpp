// SPDX-License-Identifier: GPL-3.0-or-later
// The child index against a plain walk of the siblings: small and large
// parents, appended children, prefixed names, and what Clear() forgets.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "xmldoc/child_index.h"

namespace qifimport {
namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// The n-th element child named `name`, walking from the first child.
xmlNode* Walk(xmlNode* parent, const std::string& name, std::size_t n) {
    std::size_t seen = 0;
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (ElementNameIs(child, name) && seen++ == n) {
            return child;
        }
    }
    return nullptr;
}

// Children A, B, p:A (a prefixed A) and text in turn, `count` elements.
void AddChildren(ChildIndex& index, xmlNode* root, xmlNs* ns, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        xmlNs* const spaces[] = {nullptr, nullptr, ns};
        const char* const names[] = {"A", "B", "A"};
        xmlNode* child = xmlNewChild(root, spaces[i % 3], X(names[i % 3]), nullptr);
        index.Appended(root, child);
        xmlAddChild(root, xmlNewText(X(" ")));
    }
}

void ExpectAsWalked(ChildIndex& index, xmlNode* root, std::size_t count) {
    for (const std::string name : {"A", "B", "p:A", "C", "p", ""}) {
        for (std::size_t n = 0; n <= count / 3 + 1; ++n) {
            EXPECT_EQ(index.Nth(root, name, n), Walk(root, name, n))
                << count << " children, " << name << "[" << n << "]";
        }
    }
}

TEST(ChildIndex, FindsWhatAWalkFindsBeforeAndAfterAppending) {
    // Around the size from which a parent gets an index of its own.
    for (const std::size_t count : {0u, 1u, 31u, 32u, 33u, 100u}) {
        Doc doc(xmlNewDoc(X("1.0")));
        xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X("R"), nullptr);
        xmlDocSetRootElement(doc.get(), root);
        xmlNs* ns = xmlNewNs(root, X("urn:p"), X("p"));
        ChildIndex index;
        AddChildren(index, root, ns, 0, count);
        ExpectAsWalked(index, root, count);
        // Appended after the index was built: found in their place.
        AddChildren(index, root, ns, count, 40);
        ExpectAsWalked(index, root, count + 40);
    }
}

TEST(ChildIndex, ClearForgetsRemovedChildrenAndRememberedAnswers) {
    Doc doc(xmlNewDoc(X("1.0")));
    xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X("R"), nullptr);
    xmlDocSetRootElement(doc.get(), root);
    xmlNs* ns = xmlNewNs(root, X("urn:p"), X("p"));
    ChildIndex index;
    AddChildren(index, root, ns, 0, 60);
    xmlNode* first = index.Nth(root, "A", 0);
    ASSERT_EQ(index.SelectFirst(root, "/R/A"), first);
    xmlNode* second = Walk(root, "A", 1);
    ASSERT_NE(second, nullptr);

    const auto generation = index.generation();
    xmlUnlinkNode(first);
    xmlFreeNode(first);
    index.Clear();
    EXPECT_GT(index.generation(), generation);
    EXPECT_EQ(index.Nth(root, "A", 0), second);
    EXPECT_EQ(index.SelectFirst(root, "/R/A"), second);
    ExpectAsWalked(index, root, 59);

    // A remembered answer stays right while children are only appended.
    AddChildren(index, root, ns, 60, 3);
    EXPECT_EQ(index.SelectFirst(root, "/R/A"), second);
    EXPECT_EQ(index.SelectFirst(root, "/R/p:A[19]"), Walk(root, "p:A", 19));
    EXPECT_EQ(index.SelectFirst(root, "/R/B[99]"), nullptr);
    EXPECT_EQ(index.SelectFirst(root, "/R/A[x]"), nullptr);
}

}  // namespace
}  // namespace qifimport
