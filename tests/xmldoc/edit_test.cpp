// Path-addressed reads and edits, with their failure results and the partial
// effects they are allowed to leave.
#include <gtest/gtest.h>

#include <string>

#include "xmldoc/cdoxml.h"

namespace qifimport {
namespace {

class Edit : public ::testing::Test {
  protected:
    void Load(const std::string& source) {
        doc.Initialize(CDoXML::pavBestAvailable);
        ASSERT_TRUE(doc.OpenFromString(source));
    }
    std::string Markup() { return doc.ReadNodeXML("/" + rootName); }

    CDoXML doc;
    std::string rootName = "OFX";
};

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

TEST_F(Edit, SiblingRelationshipAppendsToTheEndOfTheParent) {
    Load("<OFX><A/><C/></OFX>");
    EXPECT_TRUE(doc.InsertNode("/OFX/A", "B", std::nullopt, std::nullopt, std::nullopt, 0));
    EXPECT_EQ(Markup(), "<OFX><A></A><C></C><B></B></OFX>");
}

TEST_F(Edit, InsertNodeAttributeStep) {
    Load("<OFX/>");
    EXPECT_TRUE(doc.InsertNode("/OFX", "A", "t", "id", "7"));
    EXPECT_EQ(doc.ReadAttribute("/OFX/A", "id"), "7");
    // An attribute value without a name sets nothing and is no failure.
    EXPECT_TRUE(doc.InsertNode("/OFX", "B", std::nullopt, std::nullopt, "7"));
    // A supplied but empty name fails after the element was appended.
    EXPECT_FALSE(doc.InsertNode("/OFX", "C", std::nullopt, "", "7"));
    EXPECT_EQ(Markup(), "<OFX><A id=\"7\">t</A><B></B><C></C></OFX>");
}

TEST_F(Edit, WriteNodeReplacesTheWholeContent) {
    Load("<OFX><A>old<B>child</B>tail</A><D></D></OFX>");
    EXPECT_TRUE(doc.WriteNode("/OFX/A", "new"));
    EXPECT_TRUE(doc.WriteNode("/OFX/D", "20080315"));
    EXPECT_EQ(Markup(), "<OFX><A>new</A><D>20080315</D></OFX>");
    EXPECT_TRUE(doc.WriteNode("/OFX/D", ""));
    EXPECT_EQ(doc.ReadNode("/OFX/D"), "");
    EXPECT_FALSE(doc.WriteNode("/OFX/MISSING", "x"));
    EXPECT_FALSE(doc.WriteNode("", "x"));
}

TEST_F(Edit, TextIsMadeSafeForXml) {
    Load("<OFX/>");
    EXPECT_TRUE(doc.InsertNode("/OFX", "NAME", std::string("A\0B\x01\tC", 6)));
    EXPECT_EQ(doc.ReadNode("/OFX/NAME"), "A B \tC");
    EXPECT_TRUE(doc.Reparse());
}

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
    EXPECT_TRUE(doc.InsertNode("/OFX", "L"));
    EXPECT_TRUE(doc.InsertNode("/OFX/L", "T", "new"));
    EXPECT_EQ(doc.ReadNode("/OFX/L/T[0]"), "new");
    EXPECT_FALSE(doc.DeleteNode("/OFX"));  // the root stays
    EXPECT_FALSE(doc.DeleteNode("/OFX/Z"));
}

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

TEST_F(Edit, DocumentInfoFromTheDeclaration) {
    Load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?><OFX/>");
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiVersion), "1.0");
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiEncoding), "ISO-8859-1");
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiStandalone), "no");
    EXPECT_EQ(doc.XMLDocumentInfo(7), std::nullopt);

    ASSERT_TRUE(doc.OpenFromString("<?xml version=\"1.0\"?><OFX/>"));
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiEncoding), std::nullopt);
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiStandalone), std::nullopt);

    ASSERT_TRUE(doc.OpenFromString("<OFX/>"));
    EXPECT_EQ(doc.XMLDocumentInfo(CDoXML::xdiVersion), std::nullopt);
}

TEST_F(Edit, ReparseLeavesTheDocumentAsItWas) {
    Load("<OFX><A>1</A></OFX>");
    ASSERT_TRUE(doc.InsertNode("/OFX", "B", "2"));
    const std::string before = doc.XML();
    EXPECT_TRUE(doc.Reparse());
    EXPECT_EQ(doc.XML(), before);
}

}  // namespace
}  // namespace qifimport
