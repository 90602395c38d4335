// SPDX-License-Identifier: GPL-3.0-or-later
// What Save and XML write: no declaration unless the source had one, no
// indentation, empty elements as a start and an end tag, the chosen encoding.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "xmldoc/cdoxml.h"

namespace qifimport {
namespace {

using testing::ReadFile;
using testing::TempDir;

class Save : public ::testing::Test {
  protected:
    void Load(const std::string& source) {
        doc.Initialize(CDoXML::pavBestAvailable);
        ASSERT_TRUE(doc.OpenFromString(source));
    }
    CDoXML doc;
    TempDir dir;
};

TEST_F(Save, WritesCompactMarkupWithoutDeclaration) {
    Load("<OFX></OFX>\r\n");
    ASSERT_TRUE(doc.InsertNode("/OFX", "A"));
    ASSERT_TRUE(doc.InsertNode("/OFX/A", "MEMO", ""));
    ASSERT_TRUE(doc.InsertNode("/OFX/A", "NAME", "Caf\xC3\xA9"));
    ASSERT_TRUE(doc.Save(dir / "out.xml"));
    EXPECT_EQ(ReadFile(dir / "out.xml"),
              "<OFX><A><MEMO></MEMO><NAME>Caf\xC3\xA9</NAME></A></OFX>\n");
    EXPECT_EQ(doc.XML(), "<OFX><A><MEMO></MEMO><NAME>Caf\xC3\xA9</NAME></A></OFX>\n");
}

TEST_F(Save, KeepsADeclarationTheSourceHad) {
    Load("<?xml version=\"1.0\"?>\n<OFX/>");
    ASSERT_TRUE(doc.Save(dir / "out.xml"));
    EXPECT_EQ(ReadFile(dir / "out.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OFX></OFX>\n");
}

TEST_F(Save, WritesTheEncodingItsOwnerAskedFor) {
    Load("<OFX/>");
    ASSERT_TRUE(doc.InsertNode("/OFX", "NAME", "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x80"));
    doc.SetSaveEncoding("windows-1252");
    ASSERT_TRUE(doc.Save(dir / "out.tsw"));
    // U+0080, a control, is no Windows-1252 character (0x80 is the euro).
    EXPECT_EQ(ReadFile(dir / "out.tsw"), "<OFX><NAME>Caf\xE9 \x80 &#128;</NAME></OFX>\n");
    // The document's text stays UTF-8 whatever Save writes.
    EXPECT_EQ(doc.ReadNode("/OFX/NAME"), "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x80");
}

// Runs of ASCII are copied eight bytes at a time: a letter outside ASCII at
// any place of a run comes out as its Windows-1252 byte all the same.
TEST_F(Save, Windows1252AtEveryPlaceOfALongText) {
    for (std::size_t before = 0; before < 18; ++before) {
        Load("<OFX/>");
        const std::string ascii(before, 'a');
        ASSERT_TRUE(doc.InsertNode(
            "/OFX", "N", ascii + "\xC3\xA9" + std::string(17, 'b') + "\xE2\x82\xAC" + ascii));
        doc.SetSaveEncoding("windows-1252");
        std::string saved;
        ASSERT_TRUE(doc.SaveTo([&saved](std::string_view bytes) {
            saved.append(bytes);
            return true;
        }));
        EXPECT_EQ(saved, "<OFX><N>" + ascii + "\xE9" + std::string(17, 'b') + "\x80" + ascii +
                             "</N></OFX>\n")
            << before;
    }
}

TEST_F(Save, FailsWhereNoFileCanBeWritten) {
    Load("<OFX/>");
    EXPECT_FALSE(doc.Save(dir / "missing" / "out.xml"));
    EXPECT_FALSE(doc.Save(dir.path()));
    EXPECT_FALSE(doc.Save(""));
    doc.SetSaveEncoding("no-such-encoding");
    EXPECT_FALSE(doc.Save(dir / "out.xml"));
}

TEST_F(Save, ReplacesAnExistingFile) {
    Load("<OFX/>");
    testing::WriteFile(dir / "out.xml", std::string(500, 'x'));
    ASSERT_TRUE(doc.Save(dir / "out.xml"));
    EXPECT_EQ(ReadFile(dir / "out.xml"), "<OFX></OFX>\n");
}

}  // namespace
}  // namespace qifimport
