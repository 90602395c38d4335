// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "csv/csv_profile.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::FailingFileOps;

// Moves every field away from its default. The name holds a quote, a backslash and a control byte,
// and the out-values hold a comma and quotes, so the round trip must escape and unescape them.
CsvProfile SampleProfile() {
    CsvProfile p;
    p.name = "ING \"Giro\" \\ konto\x01";
    p.fingerprint = {"buchung;betrag;\tx", 9, "dante"};
    p.encoding = CsvEncoding::Windows1250;
    p.delimiter = ';';
    p.skipTop = 14;
    p.skipBottom = 2;
    p.dateColumn = 1;
    p.dateOrder = CsvDateOrder::Mdy;
    p.dateOrderGuessed = true;
    p.amountKind = CsvAmountKind::WithDirection;
    p.amountColumn = 6;
    p.directionColumn = 5;
    p.outValues = {"Af", "D, \"x\""};
    p.inValues = {"Bij"};
    p.flipSign = true;
    p.decimalMark = ',';
    p.payeeColumn = 2;
    p.memoColumns = {3, 8};
    p.idColumn = 10;
    p.balanceColumn = 7;
    // The two rules differ in column, text, reason and match kind.
    p.skipRules = {{16, "Umsatz vorgemerkt", CsvSkipReason::Pending, CsvMatch::Whole},
                   {1, "Saldo", CsvSkipReason::Balance, CsvMatch::Prefix}};
    p.mergeContinuation = true;
    return p;
}

TEST(CsvProfileText, GoesRoundTrip) {
    // The default profile is named "x" before writing; all its other fields still go through at
    // their defaults.
    for (CsvProfile p : {SampleProfile(), CsvProfile{}}) {
        if (p.name.empty()) {
            p.name = "x";
        }
        // ProfileText and ParseProfile must be inverses: the text parses and the result compares
        // equal. On failure the text is printed.
        const CsvProfileParse parse = ParseProfile(ProfileText(p));
        ASSERT_TRUE(parse.profile) << ProfileText(p);
        EXPECT_EQ(*parse.profile, p);
    }
}

// Comment lines starting with '#' or ';' and blank lines are allowed before the section. A line
// that is not a lowercase key, '=' and a value is BadLine, and an unknown or repeated key is
// refused on its line. Out-in with one column for both, or a direction column with no out or in
// values, is Inconsistent. A NUL byte, a cut-off byte sequence or a 70000-character line makes the
// whole text NotText.
TEST(CsvProfileText, RefusesWithTheLine) {
    const std::string head = "[csv-profile]\nname = \"x\"\n";
    const std::string tail = "date-column = 0\namount = signed\namount-column = 1\n";
    // line is the 1-based line of the fault, or 0 when the fault belongs to the whole text:
    // missing keys, inconsistent settings or text that is not readable.
    const struct {
        std::string text;
        CsvProfileError error;
        std::size_t line;
    } cases[] = {
        {head + tail, CsvProfileError::None, 0},
        {"# comment\n; too\n\n" + head + tail, CsvProfileError::None, 0},
        {head + "colour = \"red\"\n" + tail, CsvProfileError::UnknownKey, 3},
        {head + "name = \"y\"\n" + tail, CsvProfileError::RepeatedKey, 3},
        {head + "date-column = -1\n", CsvProfileError::BadValue, 3},
        // \xHH stands for control characters only: a byte such as DD would
        // make the name no UTF-8, and its file unreadable once written.
        {"[csv-profile]\nname = \"a\\xDDb\"\n" + tail, CsvProfileError::BadValue, 2},
        {"[csv-profile]\nname = \"a\\x1Fb\"\n" + tail, CsvProfileError::None, 0},
        {head + "date-column = 99999\n", CsvProfileError::BadValue, 3},
        {head + "encoding = latin1\n" + tail, CsvProfileError::BadValue, 3},
        {head + "memo-columns = 1,\n" + tail, CsvProfileError::BadValue, 3},
        {head + "out-values = \"a\" \"b\"\n" + tail, CsvProfileError::BadValue, 3},
        {head + "name2 \"x\"\n", CsvProfileError::BadLine, 3},
        {head + "Name = \"x\"\n", CsvProfileError::BadLine, 3},
        {head + "[other]\n", CsvProfileError::BadLine, 3},
        {head + "skip = 1 pending whole \"\"\n" + tail, CsvProfileError::BadValue, 3},
        {head + "skip = 1 later whole \"x\"\n" + tail, CsvProfileError::BadValue, 3},
        {head + "skip = 1 pending \"x\"\n" + tail, CsvProfileError::BadValue, 3},
        {"name = \"x\"\n", CsvProfileError::NoSection, 1},
        {"[csv-profile]\nname = \"unended\n", CsvProfileError::BadValue, 2},
        {head, CsvProfileError::MissingKey, 0},
        {head + "date-column = 0\namount = out-in\nout-column = 2\n", CsvProfileError::MissingKey,
         0},
        {head + "date-column = 0\namount = out-in\nout-column = 2\nin-column = 2\n",
         CsvProfileError::Inconsistent, 0},
        {head + "date-column = 0\namount = direction\namount-column = 2\ndirection-column = 3\n",
         CsvProfileError::Inconsistent, 0},
        // Rows of one direction only are a file's right.
        {head + "date-column = 0\namount = direction\namount-column = 2\ndirection-column = 3\n"
                "out-values = \"D\"\n",
         CsvProfileError::None, 0},
        {head + tail + std::string(1, '\0'), CsvProfileError::NotText, 0},
        {head + tail + "\xC3", CsvProfileError::NotText, 0},
        {head + tail + "# " + std::string(70000, 'x') + "\n", CsvProfileError::NotText, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 200));
        const CsvProfileParse parse = ParseProfile(c.text);
        EXPECT_EQ(parse.error, c.error);
        EXPECT_EQ(parse.line, c.line);
        // A profile comes back exactly when there is no error.
        EXPECT_EQ(parse.profile.has_value(), c.error == CsvProfileError::None);
    }
}

// A file name is the profile name lowercased, with each run of other characters made into one '-',
// the ends trimmed and ".ini" added. Leading dots, slashes and non-ASCII bytes leave no trace, and
// a name with nothing left gives "", meaning no file.
TEST(CsvProfileStore, NamesFilesSafely) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"ING Girokonto", "ing-girokonto.ini"},
        {"../../etc/passwd", "etc-passwd.ini"},
        {"  C:\\Con  ", "c-con.ini"},
        {"\xC3\x9A\xC4\x8D"
         "et 2",
         "et-2.ini"},
        {"...", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProfileFileName(c.name), c.file) << c.name;
    }
    // The stem is cut to 64 characters, so a 100-letter name gives 68 characters with ".ini".
    EXPECT_EQ(ProfileFileName(std::string(100, 'a')).size(), 64U + 4U);
}

TEST(CsvProfileStore, SavesAndLoads) {
    // A fresh temporary folder; the store points at a profiles subfolder inside it.
    testing::TempDir dir;
    const CsvProfileStore store(dir / "profiles");
    // Before any save, loading gives no profiles and no folder error.
    EXPECT_TRUE(store.Load().profiles.empty());
    EXPECT_FALSE(store.Load().folder.failed());

    CsvProfile p = SampleProfile();
    p.name = "ING Girokonto";
    ASSERT_EQ(store.Save(p).status, CsvSaveStatus::Saved);
    // Changed after the first save, so the second save must overwrite it.
    p.skipTop = 3;
    // The same profile again replaces its file.
    ASSERT_EQ(store.Save(p).status, CsvSaveStatus::Saved);
    // Another name that makes the same file name does not.
    CsvProfile other = p;
    // Lowercased with its spaces collapsed, this name maps to the saved profile's file name. Since
    // the names differ, the save is refused and the file keeps the first profile, as the load
    // below shows.
    other.name = "ing  GIROKONTO";
    const CsvProfileSaved taken = store.Save(other);
    EXPECT_EQ(taken.status, CsvSaveStatus::NameTaken);
    // A profile without a name gets no file name, so it cannot be saved.
    EXPECT_EQ(store.Save(CsvProfile{}).status, CsvSaveStatus::NoName);

    // A damaged file is named, the others still load.
    testing::WriteFile(dir / "profiles" / "broken.ini", "[csv-profile]\nfoo = 1\n");
    testing::WriteFile(dir / "profiles" / "notes.txt", "not a profile");
    // The broken .ini is listed in unread with its parse error and line, and the .txt file is
    // ignored, leaving one profile and one unread entry.
    const CsvProfilesLoaded loaded = store.Load();
    ASSERT_EQ(loaded.profiles.size(), 1U);
    EXPECT_EQ(loaded.profiles[0], p);
    ASSERT_EQ(loaded.unread.size(), 1U);
    EXPECT_EQ(loaded.unread[0].parse.error, CsvProfileError::UnknownKey);
    EXPECT_EQ(loaded.unread[0].parse.line, 2U);
}

// The write, flush and replace steps each fail in turn. Each time the save reports Failed with its
// error, and a plain store still loads the earlier profile with its old skipTop and no damaged
// extra file.
TEST(CsvProfileStore, AFailedWriteKeepsTheOldProfile) {
    testing::TempDir dir;
    CsvProfile p = SampleProfile();
    p.name = "Bank";
    ASSERT_EQ(CsvProfileStore(dir.path()).Save(p).status, CsvSaveStatus::Saved);
    for (const auto step : {FailingFileOps::Step::Write, FailingFileOps::Step::Flush,
                            FailingFileOps::Step::Replace}) {
        // The store is given these file operations, which fail the chosen step with this error
        // code.
        FailingFileOps ops(step, std::errc::no_space_on_device);
        CsvProfile changed = p;
        changed.skipTop = 99;
        const CsvProfileSaved saved = CsvProfileStore(dir.path(), &ops).Save(changed);
        EXPECT_EQ(saved.status, CsvSaveStatus::Failed);
        EXPECT_TRUE(saved.error.failed());
        const auto loaded = CsvProfileStore(dir.path()).Load();
        ASSERT_EQ(loaded.profiles.size(), 1U);
        EXPECT_EQ(loaded.profiles[0].skipTop, p.skipTop);
        EXPECT_TRUE(loaded.unread.empty());
    }
    // A file that cannot be read is named with the reason.
    FailingFileOps ops(FailingFileOps::Step::Read, std::errc::io_error);
    const auto loaded = CsvProfileStore(dir.path(), &ops).Load();
    EXPECT_TRUE(loaded.profiles.empty());
    ASSERT_EQ(loaded.unread.size(), 1U);
    EXPECT_TRUE(loaded.unread[0].read.failed());
}

}  // namespace
}  // namespace qifimport
