// SPDX-License-Identifier: GPL-3.0-or-later
// Path-addressed reads and edits, with their failure results and the partial
// effects they are allowed to leave.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/failing_libxml_memory.h"
#include "tests/support/temp_dir.h"
#include "xmldoc/cdoxml.h"
#include "xmldoc/libxml_errors.h"
#include "xmldoc/xml_result.h"

namespace qifimport {
namespace {

class Edit : public ::testing::Test {
  protected:
    // Every load here starts with Initialize, then OpenFromString; the fatal assertion stops the
    // test if the source does not parse.
    void Load(const std::string& source) {
        doc.Initialize(CDoXML::pavBestAvailable);
        ASSERT_TRUE(doc.OpenFromString(source));
    }
    // Reads the serialized root element, so one comparison checks everything below the root;
    // rootName stays "OFX" in these tests.
    std::string Markup() { return doc.ReadNodeXML("/" + rootName); }

    CDoXML doc;
    std::string rootName = "OFX";
};

// New children go after the existing ones, in call order. A text argument, even an empty one,
// gives an open and close tag pair, and & < > are escaped, so "Shop & <Co>" becomes "Shop &amp;
// &lt;Co&gt;". A dotted name such as TLYS.BID is accepted.
TEST_F(Edit, InsertNodeAppendsChildrenInOrder) {
    Load("<OFX></OFX>\r\n");
    EXPECT_TRUE(doc.InsertNode("/OFX", "SIGNONMSGSRSV1"));
    EXPECT_TRUE(doc.InsertNode("/OFX", "BANKMSGSRSV1"));
    EXPECT_TRUE(doc.InsertNode("/OFX/SIGNONMSGSRSV1", "CODE", "0"));
    EXPECT_TRUE(doc.InsertNode("/OFX/SIGNONMSGSRSV1", "MEMO", ""));
    EXPECT_TRUE(doc.InsertNode("/OFX/SIGNONMSGSRSV1", "TLYS.BID", "Shop & <Co>"));
    EXPECT_EQ(Markup(),
              "<OFX><SIGNONMSGSRSV1><CODE>0</CODE><MEMO></MEMO>"
              "<TLYS.BID>Shop &amp; &lt;Co&gt;</TLYS.BID></SIGNONMSGSRSV1>"
              "<BANKMSGSRSV1></BANKMSGSRSV1></OFX>");
}

// The failing calls are an empty path, a path that matches nothing, relationships 2 and -1, a
// sibling of the root, and names that are empty, start with a digit or hold a space. The unchanged
// markup shows that none of them leaves a partial node behind.
TEST_F(Edit, InsertNodeFailuresLeaveTheDocumentUnchanged) {
    Load("<OFX><A/><C/></OFX>");
    const std::string before = Markup();
    EXPECT_FALSE(doc.InsertNode("", "OFX"));
    EXPECT_FALSE(doc.InsertNode("/OFX/B", "X"));
    EXPECT_FALSE(doc.InsertNode("/OFX/A", "X", std::nullopt, std::nullopt, std::nullopt, 2));
    EXPECT_FALSE(doc.InsertNode("/OFX/A", "X", std::nullopt, std::nullopt, std::nullopt, -1));
    EXPECT_FALSE(doc.InsertNode("/OFX", "X", std::nullopt, std::nullopt, std::nullopt, 0));
    EXPECT_FALSE(doc.InsertNode("/OFX", "1X"));
    EXPECT_FALSE(doc.InsertNode("/OFX", ""));
    EXPECT_FALSE(doc.InsertNode("/OFX", "a b"));
    EXPECT_EQ(Markup(), before);
}

// Relationship 0 makes a sibling, but it goes at the end of the parent, not next to the addressed
// node: B lands after C.
TEST_F(Edit, SiblingRelationshipAppendsToTheEndOfTheParent) {
    Load("<OFX><A/><C/></OFX>");
    EXPECT_TRUE(doc.InsertNode("/OFX/A", "B", std::nullopt, std::nullopt, std::nullopt, 0));
    EXPECT_EQ(Markup(), "<OFX><A></A><C></C><B></B></OFX>");
}

TEST_F(Edit, InsertNodeAttributeStep) {
    Load("<OFX/>");
    // The arguments after the element name are its text, the attribute name and the attribute
    // value.
    EXPECT_TRUE(doc.InsertNode("/OFX", "A", "t", "id", "7"));
    EXPECT_EQ(doc.ReadAttribute("/OFX/A", "id"), "7");
    // An attribute value without a name sets nothing and is no failure.
    EXPECT_TRUE(doc.InsertNode("/OFX", "B", std::nullopt, std::nullopt, "7"));
    // A supplied but empty name fails after the element was appended.
    EXPECT_FALSE(doc.InsertNode("/OFX", "C", std::nullopt, "", "7"));
    // C appears in the markup even though its InsertNode returned false.
    EXPECT_EQ(Markup(), "<OFX><A id=\"7\">t</A><B></B><C></C></OFX>");
}

// WriteNode drops the child elements and the mixed text alike, leaving one text in their place.
TEST_F(Edit, WriteNodeReplacesTheWholeContent) {
    Load("<OFX><A>old<B>child</B>tail</A><D></D></OFX>");
    EXPECT_TRUE(doc.WriteNode("/OFX/A", "new"));
    EXPECT_TRUE(doc.WriteNode("/OFX/D", "20080315"));
    EXPECT_EQ(Markup(), "<OFX><A>new</A><D>20080315</D></OFX>");
    EXPECT_TRUE(doc.WriteNode("/OFX/D", ""));
    EXPECT_EQ(doc.ReadNode("/OFX/D"), "");
    // Around the length that a text node holds in itself.
    for (const std::string text :
         {"a", "fifteen bytes.!", "sixteen bytes..!", "seventeen bytes.!"}) {
        // Each length goes through both WriteNode and InsertNode's text argument; E is deleted
        // again so that every pass starts from the same D.
        EXPECT_TRUE(doc.WriteNode("/OFX/D", text));
        EXPECT_EQ(doc.ReadNode("/OFX/D"), text);
        EXPECT_TRUE(doc.InsertNode("/OFX/D", "E", text));
        EXPECT_EQ(doc.ReadNodeXML("/OFX/D/E"), "<E>" + text + "</E>");
        EXPECT_TRUE(doc.DeleteNode("/OFX/D/E"));
    }
    // Shows that the serialized result of all these edits still parses.
    EXPECT_TRUE(doc.Reparse());
    EXPECT_FALSE(doc.WriteNode("/OFX/MISSING", "x"));
    EXPECT_FALSE(doc.WriteNode("", "x"));
}

TEST_F(Edit, TextIsMadeSafeForXml) {
    Load("<OFX/>");
    // The source is 6 bytes with an embedded NUL. The NUL and the 0x01 byte each become a space,
    // the tab is kept, so the read gives "A B \tC", and Reparse confirms that the output is
    // well-formed.
    EXPECT_TRUE(doc.InsertNode("/OFX", "NAME", std::string("A\0B\x01\tC", 6)));
    EXPECT_EQ(doc.ReadNode("/OFX/NAME"), "A B \tC");
    EXPECT_TRUE(doc.Reparse());
}

// ReadNode returns the text of the element's descendants, so A gives "inner" from B. A missing
// element gives nullopt for ReadNode but an empty string for ReadNodeXML. A missing attribute or a
// missing element both give nullopt for ReadAttribute.
TEST_F(Edit, ReadsAndTheirFailureResults) {
    Load("<OFX><A x=\"1\"><B>inner</B></A></OFX>");
    EXPECT_EQ(doc.ReadNode("/OFX/A"), "inner");
    EXPECT_EQ(doc.ReadNode("/OFX/Z"), std::nullopt);
    EXPECT_EQ(doc.ReadNodeXML("/OFX/A"), "<A x=\"1\"><B>inner</B></A>");
    EXPECT_EQ(doc.ReadNodeXML("/OFX/Z"), "");
    EXPECT_EQ(doc.ReadAttribute("/OFX/A", "x"), "1");
    EXPECT_EQ(doc.ReadAttribute("/OFX/A", "y"), std::nullopt);
    EXPECT_EQ(doc.ReadAttribute("/OFX/Z", "x"), std::nullopt);
}

// After Initialize but before any load, every call fails, each in its own form: -1 for a count,
// nullopt, an empty string or false.
TEST_F(Edit, NothingWorksWithoutADocument) {
    doc.Initialize(CDoXML::pavBestAvailable);
    EXPECT_EQ(doc.NodeCount("/OFX"), -1);
    EXPECT_EQ(doc.ReadNode("/OFX"), std::nullopt);
    EXPECT_EQ(doc.ReadNodeXML("/OFX"), "");
    EXPECT_EQ(doc.ReadAttribute("/OFX", "a"), std::nullopt);
    EXPECT_FALSE(doc.DeleteNode("/OFX"));
    EXPECT_FALSE(doc.WriteAttribute("/OFX", "a", "1"));
    EXPECT_FALSE(doc.WriteCDataSection("/OFX", "x"));
    EXPECT_FALSE(doc.DeleteAttribute("/OFX", "a"));
    EXPECT_FALSE(doc.InsertNode("/OFX", "A"));
    EXPECT_FALSE(doc.Reparse());
    EXPECT_EQ(doc.XMLDocumentInfo(0), std::nullopt);
}

// Indexes are zero-based: T[39] is the last of 40. Deleting T[1], which holds "1", moves each
// later sibling down one place, so T[1] then reads "2" and T[38] reads "39". Deleting L takes its
// children with it, and the count is 0 rather than -1 because the document still exists.
TEST_F(Edit, DeleteNodeShiftsTheLaterSiblings) {
    std::string source = "<OFX><L>";
    for (int i = 0; i < 40; ++i) {
        source += "<T>" + std::to_string(i) + "</T>";
    }
    source += "</L></OFX>";
    Load(source);
    ASSERT_EQ(doc.ReadNode("/OFX/L/T[39]"), "39");  // builds the index
    EXPECT_TRUE(doc.DeleteNode("/OFX/L/T[1]"));
    EXPECT_EQ(doc.NodeCount("/OFX/L/T"), 39);
    EXPECT_EQ(doc.ReadNode("/OFX/L/T[1]"), "2");
    EXPECT_EQ(doc.ReadNode("/OFX/L/T[38]"), "39");
    EXPECT_TRUE(doc.DeleteNode("/OFX/L"));
    EXPECT_EQ(doc.NodeCount("/OFX/L/T"), 0);
    // A fresh L and T are found at index 0 after the old index was discarded.
    EXPECT_TRUE(doc.InsertNode("/OFX", "L"));
    EXPECT_TRUE(doc.InsertNode("/OFX/L", "T", "new"));
    EXPECT_EQ(doc.ReadNode("/OFX/L/T[0]"), "new");
    EXPECT_FALSE(doc.DeleteNode("/OFX"));  // the root stays
    EXPECT_FALSE(doc.DeleteNode("/OFX/Z"));
}

// A second write to the same attribute replaces its value; & and the quotes are escaped in the
// markup. A name that is empty or holds a space is refused, and deleting an attribute that is
// already gone fails.
TEST_F(Edit, Attributes) {
    Load("<OFX><A/></OFX>");
    EXPECT_TRUE(doc.WriteAttribute("/OFX/A", "k", "1"));
    EXPECT_TRUE(doc.WriteAttribute("/OFX/A", "k", "2 & \"3\""));
    EXPECT_EQ(Markup(), "<OFX><A k=\"2 &amp; &quot;3&quot;\"></A></OFX>");
    EXPECT_FALSE(doc.WriteAttribute("/OFX/A", "", "1"));
    EXPECT_FALSE(doc.WriteAttribute("/OFX/A", "no good", "1"));
    EXPECT_TRUE(doc.DeleteAttribute("/OFX/A", "k"));
    EXPECT_FALSE(doc.DeleteAttribute("/OFX/A", "k"));
    EXPECT_EQ(Markup(), "<OFX><A></A></OFX>");
}

// A CDATA write replaces the earlier content, so E holds only the second section. T's "x]]>y"
// contains the section terminator yet reads back whole, and Reparse shows that the output is still
// well-formed. TWO, which holds both text and an element, is refused and left as it was.
TEST_F(Edit, CDataSections) {
    Load("<OFX><E/><T>text</T><TWO>a<b/></TWO></OFX>");
    EXPECT_TRUE(doc.WriteCDataSection("/OFX/E", "one"));
    EXPECT_TRUE(doc.WriteCDataSection("/OFX/E", "two <raw>"));
    EXPECT_TRUE(doc.WriteCDataSection("/OFX/T", "x]]>y"));
    EXPECT_FALSE(doc.WriteCDataSection("/OFX/TWO", "z"));
    EXPECT_EQ(doc.ReadNode("/OFX/E"), "two <raw>");
    EXPECT_EQ(doc.ReadNode("/OFX/T"), "x]]>y");
    EXPECT_EQ(doc.ReadNodeXML("/OFX/E"), "<E><![CDATA[two <raw>]]></E>");
    EXPECT_EQ(doc.ReadNodeXML("/OFX/TWO"), "<TWO>a<b></b></TWO>");
    EXPECT_TRUE(doc.Reparse());
}

// The three selectors read the XML declaration; a selector outside them gives nullopt.
TEST_F(Edit, DocumentInfoFromTheDeclaration) {
    Load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?><OFX/>");
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiVersion), "1.0");
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiEncoding), "ISO-8859-1");
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiStandalone), "no");
    EXPECT_EQ(doc.XMLDocumentInfo(7), std::nullopt);

    // Opening again replaces the document. Attributes missing from the declaration give nullopt,
    // and a document with no declaration has no version either.
    ASSERT_TRUE(doc.OpenFromString("<?xml version=\"1.0\"?><OFX/>"));
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiEncoding), std::nullopt);
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiStandalone), std::nullopt);

    ASSERT_TRUE(doc.OpenFromString("<OFX/>"));
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiVersion), std::nullopt);
}

// The serialized text is identical before and after Reparse, including the node inserted after the
// load.
TEST_F(Edit, ReparseLeavesTheDocumentAsItWas) {
    Load("<OFX><A>1</A></OFX>");
    ASSERT_TRUE(doc.InsertNode("/OFX", "B", "2"));
    const std::string before = doc.XML();
    EXPECT_TRUE(doc.Reparse());
    EXPECT_EQ(doc.XML(), before);
}

// The children of one transaction, as the statement writer appends them.
const std::vector<CDoXML::ChildElement> kChildren = {
    {"TRNTYPE", "DEBIT"}, {"NAME", "Shop & <Co>"}, {"MEMO", ""}, {"CTRL", "a\x01z"}};

// AppendElement builds the element and all its children in one call on a reference from
// FindElement. The test compares it with the same element built step by step through InsertNode at
// T[1]. Both escape the text the same way and turn the 0x01 in "a\x01z" into a space.
TEST_F(Edit, AppendElementBuildsWhatInsertNodeWould) {
    Load("<OFX><L><DTSTART/></L></OFX>");
    const auto list = doc.FindElement("/OFX/L");
    ASSERT_TRUE(list);
    ASSERT_TRUE(doc.AppendElement(*list, "T", kChildren));
    ASSERT_TRUE(doc.InsertNode("/OFX/L", "T"));
    for (const auto& child : kChildren) {
        ASSERT_TRUE(doc.InsertNode("/OFX/L/T[1]", child.name, child.text));
    }
    EXPECT_EQ(doc.ReadNodeXML("/OFX/L/T[0]"), doc.ReadNodeXML("/OFX/L/T[1]"));
    EXPECT_EQ(doc.ReadNodeXML("/OFX/L/T[0]"),
              "<T><TRNTYPE>DEBIT</TRNTYPE><NAME>Shop &amp; &lt;Co&gt;</NAME><MEMO></MEMO>"
              "<CTRL>a z</CTRL></T>");
    // Appends keep an index of the parent's children up to date.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(doc.AppendElement(*list, "T", {}));
    }
    // One T from AppendElement, one from InsertNode and 40 empty ones make 42, so the next append
    // must be found by path at index 42.
    EXPECT_EQ(doc.NodeCount("/OFX/L/T"), 42);
    ASSERT_TRUE(doc.AppendElement(*list, "T", kChildren));
    EXPECT_EQ(doc.ReadNode("/OFX/L/T[42]/TRNTYPE"), "DEBIT");
    EXPECT_TRUE(doc.Reparse());
}

// Nothing of an element that cannot be made whole is left in the document.
TEST_F(Edit, AppendElementIsAllOrNothing) {
    // allocations counts libxml2 allocations let through before the failing one; status is what
    // LastError must report.
    struct Case {
        const char* what;
        std::vector<CDoXML::ChildElement> children;
        int allocations;  // libxml2's allocations before the one that fails; -1: none fails
        XmlStatus status;
    };
    const Case cases[] = {
        {"a child name that is no name", {{"NAME", "x"}, {"1X", "y"}}, -1, XmlStatus::Refused},
        {"an empty child name", {{"", "y"}}, -1, XmlStatus::Refused},
        {"no memory for the element", kChildren, 0, XmlStatus::OutOfMemory},
        {"no memory for the first child", kChildren, 1, XmlStatus::OutOfMemory},
        {"no memory for a text node", kChildren, 3, XmlStatus::OutOfMemory},
        // libxml2 makes the text node all the same, without its text.
        {"no memory for the characters of a text", kChildren, 4, XmlStatus::OutOfMemory},
        {"no memory for the characters of a later text", kChildren, 7, XmlStatus::OutOfMemory},
        // Texts under 16 bytes live in their text node; longer ones have
        // characters of their own.
        {"no memory for the characters of a long text",
         {{"NAME", "Payee with a long name"}},
         3,
         XmlStatus::OutOfMemory},
    };
    // Each case reloads the document so that the cases do not affect one another. Every case must
    // leave L empty, print nothing, and leave the same reference usable for a full append
    // afterwards.
    for (const auto& c : cases) {
        Load("<OFX><L/></OFX>");
        const auto list = doc.FindElement("/OFX/L");
        ASSERT_TRUE(list);
        bool appended = false;
        ::testing::internal::CaptureStderr();
        if (c.allocations < 0) {
            appended = doc.AppendElement(*list, "T", c.children);
        } else {
            // Its scope ends with this block, so the checks below run after it is gone.
            testing::FailingLibxmlMemory failing(c.allocations);
            appended = doc.AppendElement(*list, "T", c.children);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_FALSE(appended) << c.what;
        EXPECT_EQ(doc.LastError().status, c.status) << c.what;
        EXPECT_EQ(Markup(), "<OFX><L></L></OFX>") << c.what;
        EXPECT_TRUE(doc.AppendElement(*list, "T", kChildren)) << c.what;
    }
}

// A remembered element is refused once it may be gone.
TEST_F(Edit, RememberedElementGoesStaleWithTheNodes) {
    // Each edit deletes, replaces or reloads L or its parent's content, so the reference taken
    // before it no longer points to a live node.
    const std::function<void(CDoXML&)> edits[] = {
        [](CDoXML& d) { ASSERT_TRUE(d.DeleteNode("/OFX/A/L")); },
        [](CDoXML& d) { ASSERT_TRUE(d.WriteNode("/OFX/A", "text")); },
        [](CDoXML& d) { ASSERT_TRUE(d.WriteCDataSection("/OFX/A", "data")); },
        [](CDoXML& d) { ASSERT_TRUE(d.OpenFromString("<OFX><A><L/></A></OFX>")); },
    };
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        Load("<OFX><A><L/></A></OFX>");
        const auto list = doc.FindElement("/OFX/A/L");
        ASSERT_TRUE(list);
        edits[i](doc);
        EXPECT_FALSE(doc.AppendElement(*list, "T", kChildren)) << i;
        EXPECT_EQ(doc.LastError().status, XmlStatus::Gone) << i;
    }
    // Edits that only add or change text leave it good.
    Load("<OFX><A><L/></A></OFX>");
    const auto list = doc.FindElement("/OFX/A/L");
    ASSERT_TRUE(list);
    // Adding the sibling B and rewriting B's text leave L untouched, so the reference stays good.
    // A default-constructed ElementRef is refused with the same Gone status.
    ASSERT_TRUE(doc.InsertNode("/OFX/A", "B", "1"));
    ASSERT_TRUE(doc.WriteNode("/OFX/A/B", "2"));
    EXPECT_TRUE(doc.AppendElement(*list, "T", kChildren));
    EXPECT_FALSE(doc.AppendElement(CDoXML::ElementRef(), "T", kChildren));
    EXPECT_EQ(doc.LastError().status, XmlStatus::Gone);
}

// Every failure says why, the same way: a status, a message and, for a
// load, the line.
TEST_F(Edit, FailuresSayWhy) {
    // The temporary folder provides a missing subfolder for the save case and a missing file for
    // the load case.
    testing::TempDir dir;
    struct Case {
        const char* what;
        std::function<bool(CDoXML&)> fails;
        XmlStatus status;
    };
    // Each lambda reduces its call to a bool that is false on failure; the count is compared with
    // 0 and the optional reads are tested with has_value. A "*" step is a bad query rather than a
    // missing match.
    const Case cases[] = {
        {"no document", [](CDoXML& d) { return d.InsertNode("/OFX", "A"); }, XmlStatus::NoDocument},
        {"empty query", [](CDoXML& d) { return d.NodeCount("") >= 0; }, XmlStatus::BadQuery},
        {"wildcard", [](CDoXML& d) { return d.ReadNode("/OFX/*").has_value(); },
         XmlStatus::BadQuery},
        {"no match", [](CDoXML& d) { return d.WriteNode("/OFX/Z", "1"); }, XmlStatus::NoMatch},
        {"no attribute", [](CDoXML& d) { return d.ReadAttribute("/OFX/A", "k").has_value(); },
         XmlStatus::NoMatch},
        {"bad name", [](CDoXML& d) { return d.InsertNode("/OFX", "a b"); }, XmlStatus::Refused},
        {"relationship", [](CDoXML& d) { return d.InsertNode("/OFX", "A", {}, {}, {}, 2); },
         XmlStatus::Refused},
        {"second root", [](CDoXML& d) { return d.InsertNode("/OFX", "A", {}, {}, {}, 0); },
         XmlStatus::Refused},
        {"root removed", [](CDoXML& d) { return d.DeleteNode("/OFX"); }, XmlStatus::Refused},
        {"encoding",
         [](CDoXML& d) {
             // The encoding name alone makes the save fail, even though the sink accepts every
             // chunk.
             d.SetSaveEncoding("no-such-encoding");
             return d.SaveTo([](std::string_view) { return true; });
         },
         XmlStatus::UnknownEncoding},
        {"sink refuses", [](CDoXML& d) { return d.SaveTo([](std::string_view) { return false; }); },
         XmlStatus::WriteFailed},
        {"no folder", [&dir](CDoXML& d) { return d.Save(dir / "missing" / "a.xml"); },
         XmlStatus::WriteFailed},
        {"not well-formed", [](CDoXML& d) { return d.OpenFromString("<a>\n<b></c>\n</a>"); },
         XmlStatus::NotWellFormed},
        {"no file", [&dir](CDoXML& d) { return d.OpenFromFile(dir / "none.xml"); },
         XmlStatus::Unreadable},
    };
    for (const auto& c : cases) {
        CDoXML d;
        d.Initialize(CDoXML::pavBestAvailable);
        // Every case except the no-document one starts from a loaded document.
        if (c.status != XmlStatus::NoDocument) {
            ASSERT_TRUE(d.OpenFromString("<OFX><A/></OFX>"));
        }
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(c.fails(d)) << c.what;
        // libxml2's own lines ("I/O error : write error") never reach the terminal.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(d.LastError().status, c.status) << c.what;
        // A failed result converts to false and always carries a message.
        EXPECT_FALSE(d.LastError()) << c.what;
        EXPECT_FALSE(d.LastError().message.empty()) << c.what;
    }
    CDoXML d;
    d.Initialize(CDoXML::pavBestAvailable);
    ASSERT_FALSE(d.OpenFromString("<a>\n<b></c>\n</a>"));
    EXPECT_EQ(d.LastError().line, 2);
    EXPECT_EQ(d.LastError().Description(), "line 2: " + d.LastError().message);
    // XML() has no failure return value, so it throws XmlError and also records the same status in
    // LastError.
    try {
        (void)d.XML();
        ADD_FAILURE() << "XML() without a document must raise";
    } catch (const XmlError& e) {
        EXPECT_EQ(e.result().status, XmlStatus::NoDocument);
        EXPECT_EQ(d.LastError().status, XmlStatus::NoDocument);
    }
    // A later successful call resets LastError to a result that tests true.
    ASSERT_TRUE(d.OpenFromString("<OFX/>"));
    EXPECT_EQ(d.NodeCount("/OFX"), 1);
    EXPECT_TRUE(d.LastError());
}

// The wrapper's error handler is its own only while it runs: a handler that
// was there before is there again afterwards.
TEST_F(Edit, ErrorHandlerOfTheCallerComesBack) {
    // A captureless lambda is needed to get a C function pointer, so the counter is a static local
    // it can reach; it is reset to 0 because the static outlives a single run.
    static int seen = 0;
    seen = 0;
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) { ++seen; });
    Load("<OFX/>");
    // The wrapper's failed save reports through libxml2, yet the caller's counter stays at 0. A
    // parse made directly afterwards reaches the caller's handler, so the handler is back in
    // place.
    EXPECT_FALSE(doc.SaveTo([](std::string_view) { return false; }));
    EXPECT_EQ(seen, 0);
    xmlDocPtr broken = xmlReadMemory("<a>", 3, nullptr, nullptr, 0);
    EXPECT_EQ(broken, nullptr);
    EXPECT_GT(seen, 0);
    // Clears the global handler so that later tests do not call it.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

// Scopes nest: the inner one takes what is reported while it lives, the
// outer one what comes after; the result says what libxml2 said.
TEST(LibxmlErrorScope, CollectsWhatLibxml2ReportsWhileItLives) {
    const auto parseBroken = [] {
        // The 10 bytes are the whole of the broken source, whose </a> does not match <b>.
        xmlDocPtr doc = xmlReadMemory("<a><b></a>", 10, nullptr, nullptr, 0);
        EXPECT_EQ(doc, nullptr);
    };
    LibxmlErrorScope outer;
    {
        LibxmlErrorScope inner;
        parseBroken();
        EXPECT_TRUE(inner.reported());
        EXPECT_FALSE(inner.outOfMemory());
        // Because the scope saw a report, the message comes from libxml2 and the "unused" fallback
        // is ignored.
        const XmlResult result = inner.Result(XmlStatus::NotWellFormed, "unused");
        EXPECT_EQ(result.status, XmlStatus::NotWellFormed);
        EXPECT_NE(result.message.find("mismatch"), std::string::npos) << result.message;
        EXPECT_FALSE(result);
    }
    // The report made while the inner scope lived went only to the inner scope. With nothing
    // reported, the outer result takes the given status and message as they are.
    EXPECT_FALSE(outer.reported());
    const XmlResult nothing = outer.Result(XmlStatus::NoMatch, "no such element");
    EXPECT_EQ(nothing.status, XmlStatus::NoMatch);
    EXPECT_EQ(nothing.message, "no such element");
    // With the inner scope gone, the outer one collects the report.
    parseBroken();
    EXPECT_TRUE(outer.reported());
    // A default-constructed result counts as success.
    EXPECT_TRUE(XmlResult{});
}

}  // namespace
}  // namespace qifimport
