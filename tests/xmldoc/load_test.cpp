// SPDX-License-Identifier: GPL-3.0-or-later
// Loading: well-formedness, the document's own DTD, the error record and the
// parse-error box, and documents built to exhaust the parser.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_messages.h"
#include "tests/support/temp_dir.h"
#include "xmldoc/cdoxml.h"

namespace qifimport {
namespace {

using testing::RecordingMessages;
using testing::TempDir;
using testing::WriteFile;

// messages is declared before doc, so it is constructed first and the pointer passed to doc refers
// to a live object.
struct Loaded {
    RecordingMessages messages;
    CDoXML doc{Libxml2ParserFactory(), &messages};
    Loaded() { doc.Initialize(CDoXML::pavBestAvailable); }
};

TEST(Load, WellFormedDocumentsLoad) {
    const char* documents[] = {
        "<OFX></OFX>\r\n",
        "<?xml version=\"1.0\"?><a><b x=\"1\">t</b></a>",
        "\xEF\xBB\xBF<a>bom</a>",
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>Caf\xE9</a>",
        "<!DOCTYPE a [<!ELEMENT a (b)><!ELEMENT b (#PCDATA)>]><a><b>ok</b></a>",
        "<!DOCTYPE a [<!ENTITY co \"Shop &amp; Co\">]><a>&co;</a>",
        "<a xmlns:p=\"urn:x\"><p:b/></a>",
        "<!-- lead --><a/><!-- tail -->",
    };
    // The second argument asks for an error box on failure. BOM, declared encoding, internal DTD,
    // entities, namespaces and comments around the root all load without showing one.
    for (const char* source : documents) {
        Loaded l;
        EXPECT_TRUE(l.doc.OpenFromString(source, true)) << source;
        EXPECT_TRUE(l.messages.shown.empty()) << source;
    }
}

TEST(Load, TextComesOutInUtf8WhateverTheSourceEncoding) {
    Loaded l;
    ASSERT_TRUE(l.doc.OpenFromString(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>Caf\xE9 \x80</a>"));
    // The windows-1252 byte 0xE9 comes out as C3 A9, and 0x80 comes out as E2 82 AC.
    EXPECT_EQ(l.doc.ReadNode("/a"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(Load, FaultyDocumentsFailWithAnErrorRecord) {
    struct Case {
        const char* what;
        std::string source;
        int line;
        std::string srcText;
    };
    // line is where the box says the error is, and srcText is the source line the box repeats. The
    // invalid byte 0xE9 is repeated as EF BF BD, the UTF-8 replacement character. The DTD case
    // shows that a document is checked against its internal DTD.
    const Case cases[] = {
        {"mismatched tags", "<a>\n<b></c>\n</a>", 2, "<b></c>"},
        {"two root elements", "<a/>\n<b/>", 2, "<b/>"},
        {"undefined entity", "<a>&nbsp;</a>", 1, "<a>&nbsp;</a>"},
        {"duplicate attribute", "<a x=\"1\" x=\"2\"/>", 1, "<a x=\"1\" x=\"2\"/>"},
        {"bytes invalid in UTF-8", "<a>Caf\xE9</a>", 1, "<a>Caf\xEF\xBF\xBD</a>"},
        {"invalid against its own DTD",
         "<!DOCTYPE a [<!ELEMENT a (b)><!ELEMENT b EMPTY>]>\n<a><c/></a>", 2, "<a><c/></a>"},
        {"unclosed", "<OFX>", 1, "<OFX>"},
    };
    for (const auto& c : cases) {
        Loaded l;
        EXPECT_FALSE(l.doc.OpenFromString(c.source, true)) << c.what;
        ASSERT_EQ(l.messages.shown.size(), 1U) << c.what;
        const auto& box = l.messages.shown[0];
        EXPECT_EQ(box.title, "XML Parse Error");
        EXPECT_EQ(box.style, 48);
        // "Error loading XML", the code, the reason, where, and the line itself.
        const std::string prefix = "Error loading XML\r\n\r\n";
        ASSERT_EQ(box.text.substr(0, prefix.size()), prefix) << c.what;
        const std::string where = "Line " + std::to_string(c.line) + ", Position ";
        EXPECT_NE(box.text.find(where), std::string::npos) << c.what << "\n" << box.text;
        // The box ends with a blank line, the offending source line and a CRLF.
        const std::string tail = "\r\n\r\n" + c.srcText + "\r\n";
        EXPECT_EQ(box.text.substr(box.text.size() - tail.size()), tail) << c.what;
        // A failed load leaves no document, so XML() throws.
        EXPECT_THROW((void)l.doc.XML(), XmlError) << c.what;
    }
}

TEST(Load, ParseErrorBoxHasTheExactLayout) {
    Loaded l;
    ASSERT_FALSE(l.doc.OpenFromString("<a>\n  <b></c>\n</a>", true));
    ASSERT_EQ(l.messages.shown.size(), 1U);
    // libxml2's code 76 is "Opening and ending tag mismatch"; position is the
    // column where the parser stopped.
    EXPECT_EQ(l.messages.shown[0].text,
              "Error loading XML\r\n\r\n76\r\nOpening and ending tag mismatch: b line 2 and c\r\n"
              "Line 2, Position 10\r\n\r\n  <b></c>\r\n");
}

TEST(Load, EmptyStringFailsQuietlyWithoutVerbose) {
    Loaded l;
    // Without the box flag, an empty source fails silently. Later writes and saves then fail
    // because no document exists.
    EXPECT_FALSE(l.doc.OpenFromString(""));
    EXPECT_TRUE(l.messages.shown.empty());
    EXPECT_FALSE(l.doc.WriteNode("/a", "x"));
    EXPECT_FALSE(l.doc.Save(std::filesystem::temp_directory_path() / "never-written.xml"));
    EXPECT_THROW((void)l.doc.XML(), XmlError);
}

TEST(Load, MissingFileShowsTheBox) {
    Loaded l;
    // A file that cannot be opened shows the same kind of box, beginning with the same prefix.
    EXPECT_FALSE(l.doc.OpenFromFile("/nonexistent/folder/statement.tsw", true));
    ASSERT_EQ(l.messages.shown.size(), 1U);
    EXPECT_EQ(l.messages.shown[0].text.rfind("Error loading XML\r\n\r\n", 0), 0U);
}

TEST(Load, EveryLoadReplacesTheDocument) {
    Loaded l;
    ASSERT_TRUE(l.doc.OpenFromString("<a><b>1</b></a>"));
    ASSERT_FALSE(l.doc.OpenFromString("<broken"));
    // A failed load discards the earlier document: the count is -1, meaning no document, not 0.
    EXPECT_EQ(l.doc.NodeCount("/a"), -1);
    ASSERT_TRUE(l.doc.OpenFromString("<c/>"));
    EXPECT_EQ(l.doc.NodeCount("/a"), 0);
    EXPECT_EQ(l.doc.NodeCount("/c"), 1);
}

TEST(Load, ReadsFilesByNativePath) {
    TempDir dir;
    // The file name holds a non-ASCII character, which is given as UTF-8 bytes.
    const auto file = dir / "Kontoauszug \xC3\xBC.xml";
    WriteFile(file, "<OFX><A>1</A></OFX>\r\n");
    Loaded l;
    ASSERT_TRUE(l.doc.OpenFromFile(file, true));
    EXPECT_EQ(l.doc.ReadNode("/OFX/A"), "1");
}

TEST(Load, NothingExternalIsFetched) {
    TempDir dir;
    WriteFile(dir / "secret.txt", "SECRET");
    WriteFile(dir / "outer.dtd", "<!ELEMENT a EMPTY>");
    const std::string secret = (dir / "secret.txt").string();
    const std::string dtd = (dir / "outer.dtd").string();

    Loaded entity;
    const bool loaded = entity.doc.OpenFromString("<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" +
                                                  secret + "\">]><a>&x;</a>");
    // Either outcome passes; if the load succeeds, the entity must not have brought in the file's
    // content.
    if (loaded) {
        EXPECT_EQ(entity.doc.ReadNode("/a")->find("SECRET"), std::string::npos);
    }

    // The external DTD would reject <a>text</a>; it is never read, so the
    // document only needs to be well-formed.
    Loaded external;
    EXPECT_TRUE(external.doc.OpenFromString("<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>text</a>"));
    Loaded network;
    // The DTD points at a local address; the load succeeds without it because it is never fetched.
    EXPECT_TRUE(network.doc.OpenFromString(
        "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/ofx.dtd\"><a>text</a>"));
}

TEST(Load, HostileDocumentsFailWithinBounds) {
    // Ten levels of ten references each make l10 expand to 10^10 copies of "ha".
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            laughs += "&l" + std::to_string(i - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "]><a>&l10;</a>";

    const std::string big(100000, 'x');
    // 100,000 references to a 100,000-character entity would expand to 10^10 characters.
    std::string quadratic = "<!DOCTYPE a [<!ENTITY big \"" + big + "\">]><a>";
    for (int i = 0; i < 100000; ++i) {
        quadratic += "&big;";
    }
    quadratic += "</a>";

    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "<d>";
    }
    for (int i = 0; i < 100000; ++i) {
        deep += "</d>";
    }

    struct Case {
        const char* what;
        const std::string* source;
    };
    for (const auto& c : {Case{"billion laughs", &laughs}, Case{"quadratic blow-up", &quadratic},
                          Case{"100,000 levels", &deep}}) {
        Loaded l;
        EXPECT_FALSE(l.doc.OpenFromString(*c.source, true)) << c.what;
        EXPECT_EQ(l.messages.shown.size(), 1U) << c.what;
    }
}

// A single 100 MB text node still loads and reads back at full length, so the limits above do not
// refuse plain large text.
TEST(Load, HugeTextNodeLoadsWhole) {
    const std::size_t size = 100 * 1000 * 1000;
    Loaded l;
    ASSERT_TRUE(l.doc.OpenFromString("<a>" + std::string(size, 'x') + "</a>"));
    EXPECT_EQ(l.doc.ReadNode("/a")->size(), size);
}

}  // namespace
}  // namespace qifimport
