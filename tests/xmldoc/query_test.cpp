// SPDX-License-Identifier: GPL-3.0-or-later
// The query language: element-name paths with a zero-based index on any step.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "xmldoc/cdoxml.h"
#include "xmldoc/query.h"

namespace qifimport {
namespace {

const char* kStatement =
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE></STATUS></SONRS></SIGNONMSGSRSV1>"
    "<BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST><DTSTART>1</DTSTART><DTEND>2</DTEND>"
    "<STMTTRN><FITID>0</FITID><NAME>first</NAME></STMTTRN>"
    "<STMTTRN><FITID>1</FITID></STMTTRN>"
    "<STMTTRN><FITID>2</FITID><NAME>third</NAME></STMTTRN>"
    "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
    "<p:X xmlns:p=\"urn:x\"/></OFX>";

class Query : public ::testing::Test {
  protected:
    void SetUp() override {
        doc.Initialize(CDoXML::pavBestAvailable);
        ASSERT_TRUE(doc.OpenFromString(kStatement));
    }
    CDoXML doc;
};

TEST_F(Query, CountsWhatEachQuerySelects) {
    const std::string list = "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS/BANKTRANLIST";
    struct Case {
        std::string query;
        std::int32_t count;
    };
    const Case cases[] = {
        {"/OFX", 1},
        {"/OFX[0]", 1},
        {"/OFX[1]", 0},
        {"/NOTROOT", 0},
        {"/OFX/SIGNONMSGSRSV1/SONRS", 1},
        {list + "/STMTTRN", 3},
        {list + "/STMTTRN[0]", 1},
        {list + "/STMTTRN[2]", 1},
        {list + "/STMTTRN[3]", 0},
        {list + "/STMTTRN/NAME", 2},
        {list + "/STMTTRN[1]/NAME", 0},
        {list + "/stmttrn", 0},
        {"BANKMSGSRSV1/STMTTRNRS", 1},
        {"OFX", 0},
        {"/OFX/p:X", 1},
        {"/OFX/X", 0},
        // Not queries of this language: nothing can be evaluated.
        {"", -1},
        {"/", -1},
        {"//STMTTRN", -1},
        {list + "/", -1},
        {list + "/STMTTRN[last()]", -1},
        {list + "/STMTTRN[-1]", -1},
        {list + "/STMTTRN[]", -1},
        {list + "/STMTTRN[ 1]", -1},
        {list + "/STMTTRN[FITID='1']", -1},
        {list + "/STMTTRN[99999999999999999999999]", -1},
        {list + "/*", -1},
        {list + "/@x", -1},
        {"/OFX/..", -1},
        {"count(/OFX)", -1},
        {"/OFX | /OFX", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doc.NodeCount(c.query), c.count) << c.query;
    }
}

TEST_F(Query, SingleSelectionTakesTheFirstInDocumentOrder) {
    const std::string list = "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS/BANKTRANLIST";
    // The first STMTTRN has a NAME; the second does not, the third does.
    EXPECT_EQ(doc.ReadNode(list + "/STMTTRN/NAME"), "first");
    EXPECT_EQ(doc.ReadNode(list + "/STMTTRN[2]/NAME"), "third");
    EXPECT_EQ(doc.ReadNode(list + "/STMTTRN[1]/FITID"), "1");
    EXPECT_EQ(doc.ReadNode("/OFX/SIGNONMSGSRSV1"), "0");
    EXPECT_EQ(doc.ReadNode(list + "/STMTTRN[1]/NAME"), std::nullopt);
    EXPECT_EQ(doc.ReadNode(""), std::nullopt);
}

// Appending can put a new first match in front of the one found before when
// the first candidate of a step led nowhere then.
TEST(QueryIndex, AppendsCanChangeTheFirstMatch) {
    CDoXML doc;
    doc.Initialize(CDoXML::pavBestAvailable);
    ASSERT_TRUE(doc.OpenFromString("<R><A/><A><B>second</B></A></R>"));
    EXPECT_EQ(doc.ReadNode("/R/A/B"), "second");
    ASSERT_TRUE(doc.InsertNode("/R/A[0]", "B", "first"));
    EXPECT_EQ(doc.ReadNode("/R/A/B"), "first");
    // A match found straight away stays the first match whatever is appended.
    ASSERT_TRUE(doc.InsertNode("/R/A/B", "C", "1"));
    ASSERT_TRUE(doc.InsertNode("/R/A/B", "C", "2"));
    EXPECT_EQ(doc.ReadNodeXML("/R/A[0]"), "<A><B>first<C>1</C><C>2</C></B></A>");
    // Removing nodes forgets every earlier answer.
    ASSERT_TRUE(doc.DeleteNode("/R/A[0]"));
    EXPECT_EQ(doc.ReadNode("/R/A/B"), "second");
}

// Edits that free nodes must not leave a remembered answer naming one of
// them (run under AddressSanitizer, a stale answer is a use after free).
TEST(QueryIndex, EditsForgetAnswersAboutNodesTheyRemove) {
    CDoXML doc;
    doc.Initialize(CDoXML::pavBestAvailable);
    ASSERT_TRUE(doc.OpenFromString("<R><A><B><C>old</C></B></A></R>"));
    EXPECT_EQ(doc.ReadNode("/R/A/B/C"), "old");
    ASSERT_TRUE(doc.WriteNode("/R/A/B", "text"));
    EXPECT_EQ(doc.ReadNode("/R/A/B/C"), std::nullopt);
    EXPECT_FALSE(doc.WriteNode("/R/A/B/C", "x"));
    EXPECT_EQ(doc.NodeCount("/R/A/B/C"), 0);
    ASSERT_TRUE(doc.InsertNode("/R/A/B", "C", "new"));
    EXPECT_EQ(doc.ReadNode("/R/A/B/C"), "new");

    EXPECT_EQ(doc.ReadNode("/R/A/B/C"), "new");
    ASSERT_TRUE(doc.WriteCDataSection("/R/A", "data"));
    EXPECT_EQ(doc.ReadNode("/R/A/B/C"), std::nullopt);
    EXPECT_FALSE(doc.InsertNode("/R/A/B/C", "D"));
    EXPECT_EQ(doc.ReadNodeXML("/R"), "<R><A><![CDATA[data]]></A></R>");
}

// A sibling appended under a parent that keeps an index of its children
// shows in the count and at the last index.
TEST(QueryIndex, SiblingAppendUnderAnIndexedParent) {
    CDoXML doc;
    doc.Initialize(CDoXML::pavBestAvailable);
    ASSERT_TRUE(doc.OpenFromString("<R></R>"));
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(doc.InsertNode("/R", "T", std::to_string(i)));
    }
    EXPECT_EQ(doc.ReadNode("/R/T[39]"), "39");  // builds the index
    ASSERT_TRUE(
        doc.InsertNode("/R/T[5]", "T", "40", std::nullopt, std::nullopt, CDoXML::norSibling));
    ASSERT_TRUE(
        doc.InsertNode("/R/T[0]", "U", "u", std::nullopt, std::nullopt, CDoXML::norSibling));
    EXPECT_EQ(doc.NodeCount("/R/T"), 41);
    EXPECT_EQ(doc.ReadNode("/R/T[40]"), "40");
    EXPECT_EQ(doc.NodeCount("/R/T[41]"), 0);
    EXPECT_EQ(doc.ReadNode("/R/U[0]"), "u");
}

TEST(QueryParse, StepsAndIndexes) {
    const auto q = ParseQuery("/OFX/A[12]/B");
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->absolute);
    ASSERT_EQ(q->steps.size(), 3U);
    EXPECT_EQ(q->steps[1].name, "A");
    EXPECT_EQ(q->steps[1].index, 12U);
    EXPECT_FALSE(q->steps[2].index);
    const auto relative = ParseQuery("TLYS.BID");
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->absolute);
}

// Indexed steps must agree with a plain walk whatever the mix of names and
// however the children came to be there (loaded, or appended one by one).
TEST(QueryIndex, AgreesWithAPlainWalk) {
    std::mt19937 random(7);
    // "p:A" and "pA" must stay apart: a prefixed name is one name with its colon.
    const char* names[] = {"A", "B", "C", "p:A", "pA"};
    constexpr std::size_t kNames = std::size(names);
    std::string source = "<R xmlns:p=\"urn:x\">";
    std::vector<std::string> order;
    for (int i = 0; i < 150; ++i) {
        const std::string name = names[random() % kNames];
        source += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
        order.push_back(name);
    }
    source += "</R>";
    CDoXML doc;
    doc.Initialize(CDoXML::pavBestAvailable);
    ASSERT_TRUE(doc.OpenFromString(source));
    for (int i = 150; i < 300; ++i) {
        const std::string name = names[random() % kNames];
        ASSERT_TRUE(doc.InsertNode("/R", name, std::to_string(i)));
        order.push_back(name);
        if (i % 25 == 0) {
            // Asking in between builds the index halfway through the appends.
            EXPECT_EQ(doc.NodeCount("/R/" + name),
                      static_cast<std::int32_t>(std::count(order.begin(), order.end(), name)));
        }
    }
    for (const char* name : names) {
        std::size_t nth = 0;
        for (std::size_t pos = 0; pos < order.size(); ++pos) {
            if (order[pos] == name) {
                EXPECT_EQ(doc.ReadNode("/R/" + std::string(name) + "[" + std::to_string(nth) + "]"),
                          std::to_string(pos));
                ++nth;
            }
        }
        EXPECT_EQ(doc.NodeCount("/R/" + std::string(name) + "[" + std::to_string(nth) + "]"), 0);
    }
}

}  // namespace
}  // namespace qifimport
