// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the parser version, creating parser objects, and the string-load
// retry through a temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/recording_messages.h"
#include "tests/support/temp_dir.h"
#include "xmldoc/cdoxml.h"

namespace qifimport {
namespace {

using testing::RecordingMessages;
using testing::TempDir;

// A factory that offers only the chosen identifiers and remembers every request.
struct ChosenFactory {
    // Identifiers the factory creates a document for; it answers nullptr for any other identifier.
    std::set<std::string> available;
    // Every identifier asked for, in order, including refused ones; tests clear it to see only the
    // requests made after a given point.
    std::vector<std::string> requested;

    // The returned lambda captures this, so the ChosenFactory must outlive every CDoXML built from
    // the factory.
    ParserFactory Make() {
        return [this](const std::string& id) -> std::unique_ptr<ParserDocument> {
            requested.push_back(id);
            if (available.count(id) == 0) {
                return nullptr;
            }
            return std::make_unique<ParserDocument>();
        };
    }
};

// The identifiers are copied into std::string so they can fill the std::set members of the cases.
const std::string kV1 = progid::kV1;
const std::string kV26 = progid::kV26;
const std::string kV30 = progid::kV30;
const std::string kV40 = progid::kV40;
const std::string kDoc2 = progid::kV2Document;

// Each case names the identifiers the factory offers, the version asked for and the version
// expected back. With kV30, kV26 and kDoc2 on offer, a request of 99 gives 3, the highest version
// offered. With kV30 and kDoc2, a request of 4 gives 0: an exact request that is not on offer does
// not fall back to a lower version. A request of 5, 0 or -1 also gives 0.
TEST(ParserChoice, VersionRules) {
    struct Case {
        std::set<std::string> available;
        std::int32_t requested;
        std::int32_t chosen;
    };
    const std::set<std::string> all = {kV1, kV26, kV30, kV40, kDoc2};
    const Case cases[] = {
        {{kV30, kV26, kDoc2}, 99, 3},
        {{}, 99, 0},
        {{kV30, kDoc2}, 4, 0},
        {{kV30, kDoc2}, 3, 3},
        {{kV1}, 99, 1},
        {all, 99, 4},
        {all, 5, 0},
        {all, 0, 0},
        {all, -1, 0},
        {all, 2, 2},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh factory, so the requests of one case don't carry into the next.
        ChosenFactory factory{c.available, {}};
        CDoXML doc(factory.Make());
        EXPECT_EQ(doc.Initialize(c.requested), c.chosen) << "requested " << c.requested;
        // XMLParserVersion must report the version Initialize returned, 0 included.
        EXPECT_EQ(doc.XMLParserVersion(), c.chosen);
    }
}

// A default-built CDoXML reports version 0 until Initialize; its own factory then settles on 4 and
// can load a string.
TEST(ParserChoice, ProductionOffersTheNewestVersion) {
    CDoXML doc;
    EXPECT_EQ(doc.XMLParserVersion(), 0);
    EXPECT_EQ(doc.Initialize(CDoXML::pavBestAvailable), 4);
    EXPECT_TRUE(doc.OpenFromString("<OFX></OFX>"));
}

TEST(ParserChoice, DocumentsAreCreatedUnderTheUnversionedIdentifier) {
    struct Case {
        std::int32_t version;
        std::string created;
    };
    // Version 1 creates its documents under kV1; versions 2 to 4 all create them under kDoc2.
    for (const auto& c : {Case{1, kV1}, Case{2, kDoc2}, Case{3, kDoc2}, Case{4, kDoc2}}) {
        ChosenFactory factory{{kV1, kV26, kV30, kV40, kDoc2}, {}};
        CDoXML doc(factory.Make());
        ASSERT_EQ(doc.Initialize(c.version), c.version);
        // The probes made by Initialize are dropped, so only the single creation done by
        // OpenFromString is compared.
        factory.requested.clear();
        EXPECT_TRUE(doc.OpenFromString("<a/>"));
        EXPECT_EQ(factory.requested, std::vector<std::string>{c.created});
    }
}

// Without a usable parser, both kinds of load throw XmlError rather than return false.
TEST(ParserChoice, LoadWithoutParserRaisesInsteadOfReturningFalse) {
    CDoXML fresh;
    EXPECT_THROW(fresh.OpenFromString("<a/>"), XmlError);
    EXPECT_THROW(fresh.OpenFromFile("/nonexistent.xml", true), XmlError);

    ChosenFactory none{{}, {}};
    CDoXML unavailable(none.Make());
    EXPECT_EQ(unavailable.Initialize(99), 0);
    EXPECT_THROW(unavailable.OpenFromString("<a/>"), XmlError);

    // The probe identifier is there but the document identifier is not.
    ChosenFactory probeOnly{{kV30}, {}};
    // Initialize reaches 3 by probing kV30 alone, but the load needs a kDoc2 document, which this
    // factory refuses, so the load throws.
    CDoXML halfway(probeOnly.Make());
    EXPECT_EQ(halfway.Initialize(99), 3);
    EXPECT_THROW(halfway.OpenFromString("<a/>"), XmlError);
}

TEST(ParserChoice, ThrowingFactoryCountsAsUnavailable) {
    // An exception thrown from the factory during probing is treated like a nullptr answer:
    // Initialize gives 0.
    CDoXML doc([](const std::string&) -> std::unique_ptr<ParserDocument> {
        throw std::runtime_error("no such class");
    });
    EXPECT_EQ(doc.Initialize(99), 0);
    EXPECT_THROW(doc.OpenFromString("<a/>"), XmlError);
}

// A parser that refuses string loads with a chosen code and reads files as usual.
class RefusingStringParser : public ParserDocument {
  public:
    // filesLoaded is not owned; it points into the RetryFixture that creates the parser.
    RefusingStringParser(std::int32_t code, std::vector<std::filesystem::path>* filesLoaded)
        : code_(code), filesLoaded_(filesLoaded) {}
    bool LoadXML(std::string_view) override {
        // Every string load fails with code_, so the code alone decides whether CDoXML retries
        // through a file.
        SetParseError({code_, "refused\r\n", 1, 1, ""});
        return false;
    }
    bool Load(const std::filesystem::path& file) override {
        filesLoaded_->push_back(file);
        // refuseFiles is static, so it affects every instance; the test that sets it must reset
        // it.
        if (refuseFiles) {
            SetParseError({code_, "refused\r\n", 1, 1, ""});
            return false;
        }
        return ParserDocument::Load(file);
    }
    static inline bool refuseFiles = false;

  private:
    std::int32_t code_;
    std::vector<std::filesystem::path>* filesLoaded_;
};

// doc is declared last: it is built after the members its factory and message sink use, and
// destroyed before them.
struct RetryFixture {
    std::int32_t code;
    std::vector<std::filesystem::path> filesLoaded;
    TempDir temp;
    RecordingMessages messages;
    CDoXML doc;

    explicit RetryFixture(std::int32_t errorCode, std::int32_t version)
        : code(errorCode),
          doc(
              [this](const std::string&) -> std::unique_ptr<ParserDocument> {
                  return std::make_unique<RefusingStringParser>(code, &filesLoaded);
              },
              &messages) {
        // Set before any load, so a retry writes its temporary file inside the test's folder.
        doc.SetTempFolder(temp.path());
        // This factory creates a parser for any identifier, so the return value is not checked.
        doc.Initialize(version);
    }
};

// Version 1 and kRetryThroughFileCode: the string goes to tempgoxml.xml in the temp folder and is
// loaded from there. The file is then removed, and no message is shown.
TEST(ParserChoice, RetryThroughTemporaryFileAtVersionOne) {
    RetryFixture f(CDoXML::kRetryThroughFileCode, 1);
    EXPECT_TRUE(f.doc.OpenFromString("<OFX><CODE>0</CODE></OFX>", true));
    EXPECT_EQ(f.doc.ReadNode("/OFX/CODE"), "0");
    ASSERT_EQ(f.filesLoaded.size(), 1U);
    EXPECT_EQ(f.filesLoaded[0], f.temp / "tempgoxml.xml");
    EXPECT_FALSE(std::filesystem::exists(f.temp / "tempgoxml.xml"));
    EXPECT_TRUE(f.messages.shown.empty());
}

// When the retried file load also fails, its parse error is shown once under "XML Parse Error" and
// the temporary file is still removed. The document then holds nothing, so XML() throws.
TEST(ParserChoice, RetryThatFailsShowsTheFileLoadsError) {
    RetryFixture f(CDoXML::kRetryThroughFileCode, 1);
    EXPECT_FALSE(f.doc.OpenFromString("<OFX>", true));
    ASSERT_EQ(f.messages.shown.size(), 1U);
    EXPECT_EQ(f.messages.shown[0].title, "XML Parse Error");
    EXPECT_FALSE(std::filesystem::exists(f.temp / "tempgoxml.xml"));
    EXPECT_THROW((void)f.doc.XML(), XmlError);
}

// Only version 1 with kRetryThroughFileCode retries. Every other pairing loads no file and shows
// one message whose text contains the error code.
TEST(ParserChoice, NoRetryForOtherVersionsCodesOrFileLoads) {
    struct Case {
        std::int32_t code;
        std::int32_t version;
    };
    for (const auto& c :
         {Case{CDoXML::kRetryThroughFileCode, 2}, Case{CDoXML::kRetryThroughFileCode, 3},
          Case{CDoXML::kRetryThroughFileCode, 4}, Case{-1072896656, 1}, Case{76, 1}}) {
        RetryFixture f(c.code, c.version);
        EXPECT_FALSE(f.doc.OpenFromString("<OFX></OFX>", true));
        EXPECT_TRUE(f.filesLoaded.empty()) << c.code << " at " << c.version;
        ASSERT_EQ(f.messages.shown.size(), 1U);
        EXPECT_NE(f.messages.shown[0].text.find(std::to_string(c.code)), std::string::npos);
    }
}

TEST(ParserChoice, NoRetryForFileLoads) {
    RetryFixture f(CDoXML::kRetryThroughFileCode, 1);
    testing::WriteFile(f.temp / "in.xml", "<a/>");
    RefusingStringParser::refuseFiles = true;
    const bool loaded = f.doc.OpenFromFile(f.temp / "in.xml", true);
    // The flag is reset straight after the call, so later tests see parsers that read files
    // normally.
    RefusingStringParser::refuseFiles = false;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(f.filesLoaded.size(), 1U);
    EXPECT_EQ(f.messages.shown.size(), 1U);
}

}  // namespace
}  // namespace qifimport
