// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's smaller parts: the command line, path parts, the account choice.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/choose_account_window.h"
#include "app/command_line.h"
#include "app/csv_mapping_window.h"
#include "app/frm_convert_import.h"
#include "app/paths.h"
#include "common/utf8.h"
#include "tests/gui/gui_support.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::TempDir;

TEST(CommandLineArguments, HelpVersionAndTheFirstFile) {
    using Action = CommandLine::Action;
    // Each case lists the arguments in order, the action expected, and the file the dialog would
    // be given.
    struct Case {
        QStringList arguments;
        Action action;
        QString file;
    };
    // By these cases, empty arguments and unknown switches are skipped, "--" makes the next
    // argument a file, and a lone "-" is a file. Help wins over version in either order and keeps
    // no file, while version after a file keeps that file.
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"june.qif", "july.qif"}, Action::Run, "june.qif"},
        {{"", "june.qif"}, Action::Run, "june.qif"},
        {{"--unknown", "june.qif"}, Action::Run, "june.qif"},
        {{"--", "--help"}, Action::Run, "--help"},
        {{"-"}, Action::Run, "-"},
        {{"june.qif", "--version"}, Action::Version, "june.qif"},
        {{"--version", "-h"}, Action::Help, ""},
        {{"--help", "--version"}, Action::Help, ""},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, c.action) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.file, c.file) << c.arguments.join(' ').toStdString();
    }
}

// Trimming takes blanks and line ends, and also the no-break spaces given as UTF-8 bytes, off both
// ends only; inner spaces and accented letters stay, and a path of blanks alone becomes empty.
TEST(PathParts, TrimTakesTheBlanksNobodySees) {
    const struct {
        QString typed, trimmed;
    } cases[] = {
        {" /a b/c.qif ", "/a b/c.qif"},
        {"\t/a/c.qif\n", "/a/c.qif"},
        {QString::fromUtf8("\xC2\xA0/a/c.qif\xE2\x80\xAF"), "/a/c.qif"},
        {"   ", ""},
        {QString::fromUtf8("/a/\xC3\xA9t\xC3\xA9.qif"),
         QString::fromUtf8("/a/\xC3\xA9t\xC3\xA9.qif")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimPath(c.typed), c.trimmed) << c.typed.toStdString();
    }
    // A non-ASCII name given as UTF-8 goes to a filesystem path and back byte for byte.
    EXPECT_EQ(utf8::FromPath(ToPath(QString::fromUtf8("/a/\xC5\x81\xC3\xB3"
                                                      "d\xC5\xBA"))),
              "/a/\xC5\x81\xC3\xB3"
              "d\xC5\xBA");
}

// The account question lists every account with its count and period, and
// gives the one picked; Cancel gives none.
TEST(ChooseAccount, ListsTheAccountsAndGivesThePickedOne) {
    // The first account has an empty name, so the list calls it the file's first account. Its
    // dates, written year, month and day, are shown as "1 June 2024". A count of 1 gives the
    // singular "transaction".
    const std::vector<QifAccountSummary> accounts = {
        {0, "", "", 2, "20240601", "20240603"},
        {3, "Visa", "CCard", 1, "20240602", "20240602"},
    };
    {
        ChooseAccountWindow window(nullptr, "june.qif", accounts);
        ASSERT_EQ(window.accountList->count(), 2);
        EXPECT_EQ(window.accountList->item(0)->text(),
                  "the file's first account - 2 transactions, 1 June 2024 to 3 June 2024");
        EXPECT_EQ(window.accountList->item(1)->text(),
                  "Visa - 1 transaction, 2 June 2024 to 2 June 2024");
        // The first row is picked before the user does anything.
        EXPECT_EQ(window.accountList->currentRow(), 0);
    }
    for (const bool cancel : {false, true}) {
        // Choose runs a modal loop and blocks. The zero-delay timer fires inside that loop, picks
        // row 1, and then accepts or rejects the window.
        QTimer::singleShot(0, [cancel] {
            auto* window = qobject_cast<ChooseAccountWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            window->accountList->setCurrentRow(1);
            cancel ? window->reject() : window->accept();
        });
        WindowAccountChoice choice;
        const auto chosen = choice.Choose(nullptr, "june.qif", accounts);
        // Row 1 is picked in both runs, yet only accept gives it; reject gives no account.
        EXPECT_EQ(chosen, cancel ? std::nullopt : std::optional<std::size_t>(1));
    }
}

// The mapping window reads the file again with every change: it goes on
// only with a profile that reads the file and has a name, and gives the
// roles as shown.
TEST(CsvMapping, GoesOnOnlyWithAProfileThatReadsAndIsNamed) {
    // Dates are written day.month.year and amounts use a decimal comma, so the guessed profile
    // needs the comma mark to read the two rows.
    const std::string csv = "Date;Payee;Amount\n01.06.2024;Cafe;-4,50\n02.06.2024;Shop;-1,00\n";
    CsvMappingWindow window(nullptr, "bank.csv", csv, GuessProfile(DetectLayout(csv)), "");
    ASSERT_EQ(window.columns->columnCount(), 3);
    EXPECT_TRUE(window.preview->text().startsWith("2 transactions"))
        << window.preview->text().toStdString();
    EXPECT_FALSE(window.ok->isEnabled());  // no name yet
    // The blanks around the name are trimmed away in the profile, and a name that has text left
    // enables OK.
    window.name->setText("  My Bank ");
    ASSERT_TRUE(window.ok->isEnabled());
    ASSERT_TRUE(window.profile().has_value());
    EXPECT_EQ(window.profile()->name, "My Bank");
    EXPECT_EQ(RolesOf(*window.profile(), 3),
              (std::vector<CsvRole>{CsvRole::Date, CsvRole::Payee, CsvRole::Amount}));
    // Row 0 of column 0 holds the role box for the file's first column.
    auto* date = qobject_cast<QComboBox*>(window.columns->cellWidget(0, 0));
    ASSERT_NE(date, nullptr);
    date->setCurrentIndex(0);  // ignore: no date column left
    EXPECT_FALSE(window.ok->isEnabled());
    EXPECT_FALSE(window.profile().has_value());
    // While the roles are incomplete, the preview shows the problem's words in place of a count.
    EXPECT_EQ(window.preview->text().toStdString(),
              std::string(CsvRolesProblemWords(CsvRolesProblem::NoDate)));
    date->setCurrentIndex(1);
    // The decimal mark is checked by reading the rows again, not by the roles, so OK goes off even
    // though every role is complete.
    window.decimalMark->setCurrentIndex(0);  // a decimal point: "-4,50" does not read
    EXPECT_FALSE(window.ok->isEnabled());
    window.decimalMark->setCurrentIndex(1);
    EXPECT_TRUE(window.ok->isEnabled());
    // The header holds no commas, so the table shrinks to one column, and the roles lose their
    // payee and amount.
    window.delimiter->setCurrentIndex(1);  // commas: the header is one column
    EXPECT_EQ(window.columns->columnCount(), 1);
    EXPECT_FALSE(window.ok->isEnabled());
}

TEST(PathParts, StemAndFolder) {
    struct Case {
        QString path, stem, folder;
    };
    // The paths are built with the system's separator, so the same expectations hold on every
    // platform.
    const QString s = QDir::separator();
    // By these cases, the stem drops only the file name's last extension in any case and keeps its
    // dot, and a name without an extension gets a dot appended. The folder keeps its trailing
    // separator and is empty when there is none. On Windows, "/" is no separator, so the j.smith
    // path has no folder there.
    const Case cases[] = {
        {s + "Bank" + s + "June.qif", s + "Bank" + s + "June.", s + "Bank" + s},
        // Only the file name's dot counts.
        {s + "Bank.2024" + s + "June", s + "Bank.2024" + s + "June.", s + "Bank.2024" + s},
        {"/home/j.smith/download", "/home/j.smith/download.",
         QDir::separator() == '/' ? "/home/j.smith/" : ""},
        {"June", "June.", ""},
        {"June.QIF", "June.", ""},
        {"June.backup.qif", "June.backup.", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frmConvertImport::GetPathStem(c.path), c.stem) << c.path.toStdString();
        EXPECT_EQ(frmConvertImport::GetFolderPart(c.path), c.folder) << c.path.toStdString();
    }
}

}  // namespace
}  // namespace qifimport
