// SPDX-License-Identifier: GPL-3.0-or-later
// The import dialog and the whole OK action, clicked through its real
// buttons, with the user and the system answered by fakes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/command_line.h"
#include "app/frm_convert_import.h"
#include "app/frm_splash.h"
#include "app/layout.h"
#include "app/main_module.h"
#include "app/paths.h"
#include "app/platform/qt_services.h"
#include "common/file_io.h"
#include "common/hand_off_name.h"
#include "common/utf8.h"
#include "tests/gui/gui_support.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/recording_messages.h"
#include "tests/support/system_reasons.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::FakeFileDialogs;
using testing::FakePlatform;
using testing::MemorySettings;
using testing::ReadFile;
using testing::RecordingMessages;
using testing::TempDir;
using testing::WriteFile;

const std::string kQif =
    "!Type:Bank\r\nD15/03/2008\r\nT-12.50\r\nPShop\r\n^\r\nD16/03/2008\r\nT100.00\r\nPPay\r\n^\r\n";

const std::string kNoQif = "Please specify a valid QIF file in the 'QIF File to Convert' edit box.";
const std::string kNoTsw =
    "Please specify a valid location and name (.TSW) for the converted file in the 'Save "
    "Converted File As' edit box.";
const std::string kOverwrite =
    "You have specified a file in the 'Save Converted File As' edit box that already exists. If "
    "you continue, this file will be overwritten.\r\n\r\n Do you wish to continue?";
const std::string kNoAccount =
    "Please select a Tallystone account to import the converted transactions into from the "
    "'Tallystone Account to Import into' drop list.";
const std::string kMessageA =
    "Unable to automatically import .TSW file. This is because Webdrop (.TSW) files are currently "
    "not associated with Tallystone on this computer. You can manually import your .TSW file from "
    "the Tallystone File menu.\r\n\r\nThe converted file is saved as ";
const std::string kMessageB =
    "Unable to automatically import .TSW file. You can manually import your .TSW file from the "
    "Tallystone File menu.\r\n\r\nThe converted file is saved as ";

class Dialog : public ::testing::Test {
  protected:
    void SetUp() override {
        services.review = &review;
        services.ledgerFolder = ledgers.path();
        services.csvProfileFolder = dir / "csv-profiles";
        WriteFile(dir / "olacclst.dat",
                  "Cheque Account,CHECKING,AUD,111,062000,B1\r\nVisa,CREDIT,AUD,4111,,B2\r\n");
        WriteFile(dir / "june.qif", kQif);
    }

    frmConvertImport& Open() {
        dialog = MainModule::Main(services);
        return *dialog;
    }
    // A path in the test's folder, spelt as the system spells paths.
    QString Path(const char* name) const {
        return QDir::toNativeSeparators(QString::fromStdString((dir / name).string()));
    }
    void Fill(const QString& qif, const QString& tsw, const QString& account) {
        dialog->Text1->setText(qif);
        dialog->Text2->setText(tsw);
        dialog->Combo1->setEditText(account);
    }
    void ClickOk() { QTest::mouseClick(dialog->Command[0], Qt::LeftButton); }
    // True once the dialog closed and deleted itself.
    bool Closed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }
    // The hand-off names in the test's folder.
    std::vector<std::filesystem::path> HandOffNames() const {
        std::vector<std::filesystem::path> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            if (IsHandOffName(e.path())) {
                names.push_back(e.path());
            }
        }
        return names;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& s : messages.shown) {
            texts.push_back(s.text);
        }
        return texts;
    }

    TempDir dir;
    RecordingMessages messages;
    FakeFileDialogs fileDialogs;
    MemorySettings settings;
    FakePlatform platform;
    testing::FakeReview review;
    // Beside the test's folder, whose files some tests count.
    TempDir ledgers;
    Services services{messages, fileDialogs, settings, platform, dir / "olacclst.dat"};
    QPointer<frmConvertImport> dialog;

    void TearDown() override { delete dialog.data(); }
};

TEST_F(Dialog, FailedChecksShowTheirMessageAndChangeNothing) {
    std::filesystem::create_directory(dir / "folder.TSW");
    std::filesystem::create_directory(dir / "folder.qif");
    struct Case {
        QString qif, tsw, account;
        std::string message;
    };
    const Case cases[] = {
        {Path("missing.qif"), Path("out.TSW"), "Visa", kNoQif},
        {Path("folder.qif"), Path("out.TSW"), "Visa", kNoQif},
        {"", Path("out.TSW"), "Visa", kNoQif},
        {Path("june.qif"), ".TSW", "Visa", kNoTsw},
        {Path("june.qif"), Path("out.Tsw"), "Visa", kNoTsw},
        {Path("june.qif"), Path("out.qif"), "Visa", kNoTsw},
        {Path("june.qif"), "", "Visa", kNoTsw},
        // A folder named like a statement passes as a name and is no existing file.
        {Path("folder.TSW"), Path("folder.TSW"), "", kNoQif},
        {Path("june.qif"), Path("folder.TSW"), "", kNoAccount},
        {"  " + Path("june.qif") + " ", Path("out.tsw"), "   ", kNoAccount},
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        Open();
        Fill(c.qif, c.tsw, c.account);
        ClickOk();
        ASSERT_EQ(messages.shown.size(), 1U) << c.message;
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].style, 4160);
        EXPECT_EQ(messages.shown[0].title, "Tallystone");
        EXPECT_EQ(dialog->Text1->text(), c.qif);
        EXPECT_EQ(dialog->Text2->text(), c.tsw);
        EXPECT_EQ(dialog->Combo1->currentText(), c.account);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(settings.values.isEmpty());
        delete dialog.data();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.TSW"));
}

TEST_F(Dialog, NoToTheOverwriteQuestionConvertsNothing) {
    WriteFile(dir / "june.TSW", "older statement");
    Open();
    Fill(Path("june.qif"), Path("june.TSW"), "Visa");
    messages.answers.push_back(answer::kNo);
    ClickOk();
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].text, kOverwrite);
    EXPECT_EQ(messages.shown[0].style, 4100);
    EXPECT_EQ(ReadFile(dir / "june.TSW"), "older statement");
    EXPECT_TRUE(settings.values.isEmpty());
    EXPECT_TRUE(platform.pauses.empty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(Dialog, OkRunsTheWholeRoad) {
    platform.association = "/usr/bin/tallystone";
    std::filesystem::create_directory(dir / "statements");
    Open();
    dialog->show();
    Fill(Path("june.qif"), Path("statements/june.TSW"), " Visa ");

    bool cancelDisabled = false;
    platform.pausesForReal = true;
    platform.duringPause = [&] {
        cancelDisabled = !dialog->Command[1]->isEnabled() && platform.waitPointer;
    };
    // Times how long the run window is on screen.
    QElapsedTimer shown;
    qint64 visibleFor = -1;
    struct Watch : QObject {
        QElapsedTimer* shown;
        qint64* visibleFor;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o->objectName() == "frmSplash") {
                if (e->type() == QEvent::Show) {
                    shown->start();
                } else if (e->type() == QEvent::Hide && shown->isValid()) {
                    // The run that reads the file, not the one that writes it.
                    *visibleFor = std::max(*visibleFor, shown->elapsed());
                }
            }
            return false;
        }
    } watch;
    watch.shown = &shown;
    watch.visibleFor = &visibleFor;
    qApp->installEventFilter(&watch);
    ClickOk();
    qApp->removeEventFilter(&watch);

    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_GE(visibleFor, 1000);
    EXPECT_EQ(platform.pauses, std::vector<int>{1000});
    EXPECT_TRUE(cancelDisabled);
    EXPECT_FALSE(platform.waitPointer);
    const std::string tsw = ReadFile(dir / "statements/june.TSW");
    EXPECT_EQ(tsw.rfind("OFXHEADER: 100\r\n", 0), 0U);
    EXPECT_NE(tsw.find("<CCACCTFROM><ACCTID>4111</ACCTID></CCACCTFROM>"), std::string::npos);
    EXPECT_NE(tsw.find("<TRNAMT>100.00</TRNAMT>"), std::string::npos);
    EXPECT_EQ(settings.values.value("Folders/QIFDir"), Path(""));
    EXPECT_EQ(settings.values.value("Folders/TSWDir"), Path("statements/"));
    EXPECT_EQ(platform.associationAsked, QStringList{"TSW"});
    ASSERT_EQ(platform.started.size(), 1U);
    EXPECT_EQ(platform.started[0].first, "/usr/bin/tallystone");
    // Handed over under a name of this run's own beside the statement.
    const auto handed = utf8::ToPath(platform.started[0].second.toStdString());
    EXPECT_EQ(handed.parent_path(), dir / "statements");
    EXPECT_TRUE(IsHandOffName(handed)) << handed;
    EXPECT_EQ(handed.extension(), ".TSW");
    EXPECT_EQ(platform.startedWith[0], tsw);
    EXPECT_TRUE(Closed());
}

// The review decides what is written; what was handed off is noted in the
// account's ledger, and the next review of the same file marks it.
TEST_F(Dialog, ReviewDecidesWhatIsWrittenAndTheLedgerMarksTheNextImport) {
    WriteFile(
        dir / "four.qif",
        "!Type:CCard\r\nD1/6/2024\r\nT-5.00\r\nPShop\r\n^\r\nD2/6/2024\r\nT-7.00\r\nPBar\r\n^\r\n"
        "D3/6/2024\r\nT20\r\nPRefund\r\n^\r\nD4/6/2024\r\nT-9.10\r\nPCafe\r\n^\r\n");
    platform.association = "/usr/bin/tallystone";
    const auto importAs = [&](const char* tsw, std::function<ReviewResult(const ReviewInput&)> a) {
        review.answer = std::move(a);
        Open();
        Fill(Path("four.qif"), Path(tsw), "Visa");
        ClickOk();
    };
    // Two rows unticked, and the bank's closing balance.
    importAs("one.TSW", [](const ReviewInput&) {
        return ReviewResult{true, {true, false, true, false}, Amount::Parse("-81.5")};
    });
    ASSERT_EQ(review.shown.size(), 1U);
    EXPECT_EQ(review.shown[0].transactions, 4U);
    EXPECT_EQ(review.shown[0].accountName, "Visa");
    EXPECT_TRUE(review.shown[0].warnings.empty());
    for (const auto& mark : review.shown[0].marks) {
        EXPECT_EQ(mark.kind, ReviewMarkKind::None);
    }
    const std::string one = ReadFile(dir / "one.TSW");
    EXPECT_NE(one.find("<TRNAMT>-5.00</TRNAMT>"), std::string::npos);
    EXPECT_EQ(one.find("<TRNAMT>-7.00</TRNAMT>"), std::string::npos);
    EXPECT_NE(one.find("<TRNAMT>20</TRNAMT>"), std::string::npos);
    EXPECT_EQ(one.find("<TRNAMT>-9.10</TRNAMT>"), std::string::npos);
    EXPECT_NE(one.find("<BALAMT>-81.50</BALAMT>"), std::string::npos);
    EXPECT_EQ(platform.started.size(), 1U);
    EXPECT_TRUE(Closed());

    // The same file again: what was handed off is marked; Back writes and
    // hands off nothing, and the dialog stays.
    importAs("two.TSW", [](const ReviewInput&) { return ReviewResult{}; });
    ASSERT_EQ(review.shown.size(), 2U);
    const auto& marks = review.shown[1].marks;
    ASSERT_EQ(marks.size(), 4U);
    EXPECT_EQ(marks[0].kind, ReviewMarkKind::HandedOff);
    EXPECT_EQ(marks[0].reason.rfind("handed off to this account on ", 0), 0U) << marks[0].reason;
    EXPECT_NE(marks[0].reason.find("(one.TSW)"), std::string::npos) << marks[0].reason;
    EXPECT_EQ(marks[1].kind, ReviewMarkKind::None);
    EXPECT_EQ(marks[2].kind, ReviewMarkKind::HandedOff);
    EXPECT_EQ(marks[3].kind, ReviewMarkKind::None);
    EXPECT_FALSE(std::filesystem::exists(dir / "two.TSW"));
    EXPECT_EQ(platform.started.size(), 1U);
    EXPECT_FALSE(Closed());
    delete dialog.data();

    // Every row unticked: nothing is written or handed off either.
    importAs("two.TSW", [](const ReviewInput&) {
        return ReviewResult{true, {false, false, false, false}, std::nullopt};
    });
    EXPECT_FALSE(std::filesystem::exists(dir / "two.TSW"));
    EXPECT_EQ(platform.started.size(), 1U);
    EXPECT_FALSE(Closed());
    delete dialog.data();

    // The rest imported: the third review marks every row.
    importAs("two.TSW", [](const ReviewInput&) { return ReviewResult{true, {}, std::nullopt}; });
    EXPECT_EQ(platform.started.size(), 2U);
    importAs("three.TSW", [](const ReviewInput&) { return ReviewResult{}; });
    ASSERT_EQ(review.shown.size(), 5U);
    for (const auto& mark : review.shown[4].marks) {
        EXPECT_EQ(mark.kind, ReviewMarkKind::HandedOff);
    }
    delete dialog.data();
}

// A damaged ledger never stops an import: the review names it, and the
// damaged file is kept aside.
TEST_F(Dialog, DamagedLedgerIsNamedAndTheImportGoesOn) {
    platform.association = "/usr/bin/tallystone";
    Open();
    Fill(Path("june.qif"), Path("june.TSW"), "Visa");
    ClickOk();
    ASSERT_EQ(platform.started.size(), 1U);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(ledgers.path())) {
        if (e.path().extension() == ".txt") {
            files.push_back(e.path());
        }
    }
    ASSERT_EQ(files.size(), 1U);
    WriteFile(files[0], "not a ledger\n");
    Open();
    Fill(Path("june.qif"), Path("again.TSW"), "Visa");
    ClickOk();
    ASSERT_EQ(review.shown.size(), 2U);
    EXPECT_FALSE(review.shown[1].ledgerProblem.empty());
    EXPECT_EQ(platform.started.size(), 2U);
    std::size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(ledgers.path())) {
        if (e.path().filename().string().find(".damaged-") != std::string::npos) {
            ++aside;
            EXPECT_EQ(ReadFile(e.path()), "not a ledger\n");
        }
    }
    EXPECT_EQ(aside, 1U);
}

// Each question of a file is asked in turn: the account, then the order of
// its dates.
TEST_F(Dialog, MonthFirstFileOfSeveralAccountsAsksBothQuestions) {
    WriteFile(dir / "two.qif",
              "!Account\r\nNCheque\r\nTBank\r\n^\r\n!Type:Bank\r\nD12/29/2010\r\nT-5.00\r\n^\r\n"
              "!Account\r\nNCard\r\nTCCard\r\n^\r\n!Type:CCard\r\nD12/30/2010\r\nT-7.00\r\n^\r\n");
    testing::FakeAccountChoice choice;
    choice.answer = 0;
    services.accountChoice = &choice;
    platform.association = "/usr/bin/tallystone";
    Open();
    Fill(Path("two.qif"), Path("two.TSW"), "Cheque Account");
    messages.answers = {answer::kYes};
    ClickOk();
    EXPECT_EQ(choice.asked.size(), 1U);
    ASSERT_EQ(Texts().size(), 1U);
    EXPECT_NE(Texts()[0].find("month first"), std::string::npos) << Texts()[0];
    EXPECT_NE(ReadFile(dir / "two.TSW").find("<DTPOSTED>20101229</DTPOSTED>"), std::string::npos);
    EXPECT_TRUE(Closed());
}

TEST_F(Dialog, WithoutAssociationMessageA) {
    Open();
    Fill(Path("june.qif"), Path("june.tsw"), "Cheque Account");
    ClickOk();
    EXPECT_EQ(Texts(), std::vector<std::string>{kMessageA + Path("june.tsw").toStdString() + "."});
    EXPECT_TRUE(std::filesystem::exists(dir / "june.tsw"));
    EXPECT_TRUE(platform.started.empty());
    EXPECT_TRUE(Closed());
}

// After a failed conversion nothing is handed over: the file at the
// statement path is last month's statement or the QIF file itself, and
// importing it would bring transactions in twice. The dialog comes back
// with its inputs.
TEST_F(Dialog, FailedConversionHandsNothingOff) {
    const std::string march = "OFXHEADER: 100\r\nMARCH";
    WriteFile(dir / "statement.TSW", march);
    WriteFile(dir / "april.qif", "!Type:Bank\r\nD1/4/2008\r\nTlots\r\n^\r\n");
    WriteFile(dir / "bank.TSW", kQif);
    const std::string qifHint = ". Please ensure that this file is a valid QIF file.";
    struct Case {
        QString qif, tsw;
        std::string message;
        std::string fileAfter;
    };
    const Case cases[] = {
        {Path("april.qif"), Path("statement.TSW"),
         "Errors were encountered whilst attempting to convert: " +
             Path("april.qif").toStdString() + qifHint +
             "\r\n\r\nLine 3: 'Tlots' is not an amount.",
         march},
        {Path("bank.TSW"), Path("bank.TSW"),
         "The converted file " + Path("bank.TSW").toStdString() +
             " could not be written: it is the QIF file being converted; please give the "
             "converted file a name of its own.",
         kQif},
        {Path("june.qif"), Path("missing-folder/june.TSW"),
         "The converted file " + Path("missing-folder/june.TSW").toStdString() +
             " could not be written: " + testing::MissingFolderReason() + ".",
         ""},
    };
    platform.association = "/usr/bin/tallystone";
    for (const auto& c : cases) {
        messages.shown.clear();
        Open();
        Fill(c.qif, c.tsw, "Visa");
        messages.answers = {answer::kYes};
        ClickOk();
        const auto texts = Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().rfind(c.message, 0), 0U) << texts.back();
        EXPECT_EQ(texts.back().find("Unable to automatically import"), std::string::npos);
        EXPECT_TRUE(platform.started.empty());
        EXPECT_TRUE(platform.associationAsked.empty());
        EXPECT_EQ(ReadFile(utf8::ToPath(c.tsw.toStdString())), c.fileAfter);
        ASSERT_FALSE(Closed());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Text1->text(), c.qif);
        EXPECT_EQ(dialog->Text2->text(), c.tsw);
        EXPECT_EQ(dialog->Combo1->currentText(), "Visa");
        EXPECT_TRUE(dialog->Command[1]->isEnabled());
        EXPECT_FALSE(platform.waitPointer);
        delete dialog.data();
    }
}

TEST_F(Dialog, ErrorDuringTheRunAbortsWithItsMessage) {
    platform.association = "/usr/bin/tallystone";
    Open();
    Fill(Path("june.qif"), Path("june.tsw"), "Visa");
    platform.duringPause = [] { throw std::runtime_error("broken"); };
    ClickOk();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Conversion aborted due to error."}));
    EXPECT_FALSE(std::filesystem::exists(dir / "june.tsw"));
    EXPECT_TRUE(platform.started.empty());
    EXPECT_FALSE(Closed());
}

// The program is started with the short form of the path, and a start that
// fails is reported; a statement that vanished before the start gives B.
TEST_F(Dialog, HandOffUsesTheShortPathAndReportsAFailedStart) {
    platform.association = "/usr/bin/tallystone";
    QStringList shortened;
    platform.shortPathOf = [&](const QString& path) {
        shortened.push_back(path);
        return QString("/DATA/JUNEST~1.TSW");
    };
    Open();
    Fill(Path("june.qif"), Path("june statement.TSW"), "Visa");
    ClickOk();
    ASSERT_EQ(platform.started.size(), 1U);
    EXPECT_EQ(platform.started[0].second, "/DATA/JUNEST~1.TSW");
    ASSERT_EQ(shortened.size(), 1);
    EXPECT_TRUE(IsHandOffName(utf8::ToPath(shortened[0].toStdString())))
        << shortened[0].toStdString();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(Closed());

    // A name nothing was handed goes again.
    ASSERT_EQ(HandOffNames().size(), 1U);
    platform.startResult = false;
    Open();
    Fill(Path("june.qif"), Path("june.TSW"), "Visa");
    ClickOk();
    EXPECT_EQ(HandOffNames().size(), 1U);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Unable to automatically import .TSW file: /usr/bin/tallystone, the "
                           "program this computer opens .TSW files with, could not be started. "
                           "You can manually import your .TSW file from the Tallystone File "
                           "menu.\r\n\r\nThe converted file is saved as " +
                           Path("june.TSW").toStdString() + "."}));
    EXPECT_TRUE(Closed());

    messages.shown.clear();
    platform.shortPathOf = [](const QString&) { return QString(); };
    Open();
    Fill(Path("june.qif"), Path("july.TSW"), "Visa");
    ClickOk();
    EXPECT_EQ(Texts(), std::vector<std::string>{kMessageB + Path("july.TSW").toStdString() + "."});
    EXPECT_EQ(HandOffNames().size(), 1U);
    EXPECT_TRUE(Closed());
}

// Two conversions to one statement path at once: the second replaces the
// first one's statement after it was written, before Tallystone is started
// and reads it. Each hands over a name that holds the statement it wrote,
// when the program starts and after both ended.
TEST_F(Dialog, ConversionsRacingToOnePathHandOffOnlyTheirOwn) {
    WriteFile(dir / "a.qif", "!Type:Bank\r\nD1/6/2024\r\nT-1.11\r\n^\r\n");
    WriteFile(dir / "b.qif", "!Type:Bank\r\nD2/6/2024\r\nT-2.22\r\n^\r\n");
    platform.association = "/usr/bin/tallystone";
    Open();
    Fill(Path("a.qif"), Path("statement.TSW"), "Visa");
    QPointer<frmConvertImport> second;
    platform.duringAssociation = [&] {
        second = MainModule::Main(services);
        second->Text1->setText(Path("b.qif"));
        second->Text2->setText(Path("statement.TSW"));
        second->Combo1->setEditText("Visa");
        messages.answers = {answer::kYes};  // replace the statement that is there
        QTest::mouseClick(second->Command[0], Qt::LeftButton);
    };
    ClickOk();
    EXPECT_EQ(Texts(), std::vector<std::string>{kOverwrite});  // the second run's question
    // The second run, inside the first one's hand-off, started first.
    ASSERT_EQ(platform.started.size(), 2U);
    const std::string* amounts[] = {&platform.startedWith[1], &platform.startedWith[0]};
    const char* own[] = {"<TRNAMT>-1.11</TRNAMT>", "<TRNAMT>-2.22</TRNAMT>"};
    for (int run = 0; run < 2; ++run) {
        const std::string after = ReadFile(
            utf8::ToPath(platform.started[static_cast<std::size_t>(1 - run)].second.toStdString()));
        for (const std::string* bytes : {amounts[run], &after}) {
            EXPECT_NE(bytes->find(own[run]), std::string::npos) << run;
            EXPECT_EQ(bytes->find(own[1 - run]), std::string::npos) << run;
        }
    }
    EXPECT_NE(platform.started[0].second, platform.started[1].second);
    EXPECT_NE(ReadFile(dir / "statement.TSW").find(own[1]), std::string::npos);
    EXPECT_TRUE(Closed());
    delete second.data();

    // Replaced before its name was made: that run hands over nothing and
    // says so, and leaves no name behind.
    const auto names = HandOffNames().size();
    testing::FailingFileOps ops(testing::FailingFileOps::Step::HardLink, std::errc::io_error);
    ops.ActInstead([&] {
        WriteFile(dir / "other", "another run's statement");
        std::filesystem::rename(dir / "other", dir / "statement.TSW");
    });
    services.fileOps = &ops;
    messages.shown.clear();
    platform.started.clear();
    Open();
    Fill(Path("a.qif"), Path("statement.TSW"), "Visa");
    messages.answers = {answer::kYes};
    ClickOk();
    services.fileOps = nullptr;
    EXPECT_TRUE(platform.started.empty());
    EXPECT_EQ(HandOffNames().size(), names);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back().rfind("The converted file " + Path("statement.TSW").toStdString() +
                                       " was replaced by another conversion",
                                   0),
              0U)
        << Texts().back();
    EXPECT_FALSE(Closed());

    // A statement that appears after the run checked the path is kept:
    // the run that found none may replace none.
    std::filesystem::remove(dir / "statement.TSW");
    messages.shown.clear();
    platform.started.clear();
    platform.duringPause = [&] { WriteFile(dir / "statement.TSW", "written meanwhile"); };
    ClickOk();
    EXPECT_EQ(ReadFile(dir / "statement.TSW"), "written meanwhile");
    EXPECT_TRUE(platform.started.empty());
    ASSERT_EQ(Texts().size(), 1U);
    EXPECT_NE(Texts()[0].find("another program created a file of that name meanwhile"),
              std::string::npos)
        << Texts()[0];
}

// Where no link can be made, Tallystone is handed a copy of the statement
// under a name of its own; where that fails too, the statement's path, as
// it is at the start. Nothing of a failed copy stays, and nothing alarms
// the user.
TEST_F(Dialog, WithoutLinksACopyOrThePathIsHandedOver) {
    using Step = testing::FailingFileOps::Step;
    platform.association = "/usr/bin/tallystone";
    for (const bool copyFails : {false, true}) {
        std::filesystem::remove(dir / "june.TSW");
        for (const auto& name : HandOffNames()) {
            std::filesystem::remove(name);
        }
        // The statement is written by the system's calls; the copy's flush fails.
        testing::FailingFileOps ops(copyFails ? Step::Flush : Step::None,
                                    std::errc::no_space_on_device);
        ops.AlsoFail(Step::HardLink, std::errc::operation_not_permitted);
        services.fileOps = &ops;
        messages.shown.clear();
        platform.started.clear();
        platform.startedWith.clear();
        Open();
        Fill(Path("june.qif"), Path("june.TSW"), "Visa");
        ClickOk();
        services.fileOps = nullptr;
        ASSERT_EQ(platform.started.size(), 1U) << copyFails;
        const std::string statement = ReadFile(dir / "june.TSW");
        EXPECT_NE(statement.find("<TRNAMT>100.00</TRNAMT>"), std::string::npos);
        EXPECT_EQ(platform.startedWith[0], statement) << copyFails;
        const auto handed = utf8::ToPath(platform.started[0].second.toStdString());
        if (copyFails) {
            EXPECT_EQ(platform.started[0].second, Path("june.TSW"));
            EXPECT_TRUE(HandOffNames().empty());
        } else {
            EXPECT_EQ(HandOffNames(), std::vector<std::filesystem::path>{handed});
            EXPECT_NE(IdentityAt(handed), IdentityAt(dir / "june.TSW"));
        }
        EXPECT_NE(std::find(ops.calls.begin(), ops.calls.end(), "HardLink"), ops.calls.end());
        for (const auto& text : Texts()) {
            EXPECT_EQ(text.find("Unable to automatically import"), std::string::npos) << text;
            EXPECT_EQ(text.find("replaced"), std::string::npos) << text;
        }
        EXPECT_TRUE(Closed());
    }
}

// A QIF file that fails while it is read is reported as unreadable, never
// as a statement that could not be written; the old statement stays.
TEST_F(Dialog, ReadFailureOfTheQifFileSaysSo) {
    std::string big = "!Type:Bank\r\n";
    while (big.size() < (3U << 20U)) {
        big += "D1/6/2024\r\nT-1.00\r\nPA payee\r\n^\r\n";
    }
    WriteFile(dir / "big.qif", big);
    WriteFile(dir / "big.TSW", "older statement");
    platform.association = "/usr/bin/tallystone";
    for (const int skip : {0, 1}) {  // at the start, and a megabyte in
        testing::FailingFileOps ops(testing::FailingFileOps::Step::Read, std::errc::io_error, skip);
        services.fileOps = &ops;
        messages.shown.clear();
        Open();
        Fill(Path("big.qif"), Path("big.TSW"), "Visa");
        messages.answers = {answer::kYes};
        ClickOk();
        ASSERT_EQ(Texts().size(), 2U) << skip;
        EXPECT_EQ(Texts()[1],
                  "The QIF file " + Path("big.qif").toStdString() +
                      " could not be read: " + std::make_error_code(std::errc::io_error).message() +
                      ". Please check that the file is still there and that you may "
                      "read it.");
        EXPECT_EQ(ReadFile(dir / "big.TSW"), "older statement");
        EXPECT_TRUE(platform.started.empty());
        delete dialog.data();
    }
    services.fileOps = nullptr;
}

// White space the user cannot see is trimmed alike by the checks, the
// overwrite question and the run window.
TEST_F(Dialog, TabBeforeAnExistingStatementStillAsks) {
    WriteFile(dir / "june.TSW", "older statement");
    Open();
    Fill("\t" + Path("june.qif") + "\n", "\t" + Path("june.TSW"), "Visa");
    messages.answers = {answer::kNo};
    ClickOk();
    EXPECT_EQ(Texts(), std::vector<std::string>{kOverwrite});
    EXPECT_EQ(ReadFile(dir / "june.TSW"), "older statement");

    messages.answers = {answer::kYes};
    ClickOk();
    EXPECT_NE(ReadFile(dir / "june.TSW").find("<TRNAMT>100.00</TRNAMT>"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
}

// A file whose dates read month first: the dialog asks, and Yes converts
// it that way and goes on; No keeps the failure.
TEST_F(Dialog, MonthFirstFileIsConvertedWhenTheUserSaysSo) {
    WriteFile(dir / "us.qif",
              "!Type:Bank\r\nD12/29/2010\r\nT-5.00\r\n^\r\nD1/3/2011\r\nT2\r\n^\r\n");
    const std::string question =
        "The dates in " + Path("us.qif").toStdString() +
        " look written month first: 'D12/29/2010' on line 2 is no date when read day first, and "
        "every date of the file is one when read month first.\r\n\r\nDo you want to convert "
        "the file with its dates read as month/day/year?";
    platform.association = "/usr/bin/tallystone";
    for (const int answer : {answer::kNo, answer::kYes}) {
        messages.shown.clear();
        Open();
        Fill(Path("us.qif"), Path("us.TSW"), "Visa");
        messages.answers = {answer};
        ClickOk();
        ASSERT_FALSE(Texts().empty());
        EXPECT_EQ(Texts()[0], question);
        EXPECT_EQ(messages.shown[0].style, 4100);
        if (answer == answer::kNo) {
            // Day first, as the user said: the date is none, and the
            // message says it reads the other way round.
            ASSERT_EQ(Texts().size(), 2U);
            EXPECT_EQ(Texts()[1], "The dates in " + Path("us.qif").toStdString() +
                                      " were read day first (day/month/year), as you answered, "
                                      "and so 'D12/29/2010' on line 2 is no date. Read the other "
                                      "way round, month first (month/day/year), it is one, as is "
                                      "every date of the file: convert the file again and answer "
                                      "Yes to read its dates month first.");
            EXPECT_FALSE(std::filesystem::exists(dir / "us.TSW"));
            EXPECT_TRUE(platform.started.empty());
            EXPECT_FALSE(Closed());
            delete dialog.data();
        } else {
            const std::string tsw = ReadFile(dir / "us.TSW");
            EXPECT_NE(tsw.find("<DTPOSTED>20101229</DTPOSTED>"), std::string::npos);
            EXPECT_NE(tsw.find("<DTPOSTED>20110103</DTPOSTED>"), std::string::npos);
            EXPECT_EQ(Texts().size(), 1U);
            EXPECT_EQ(platform.started.size(), 1U);
            EXPECT_TRUE(Closed());
        }
    }
}

// Dates that read both ways but come in order only month first: the
// dialog asks before anything is written, showing the first two dates read
// both ways; No keeps them day first.
TEST_F(Dialog, DatesInOrderOnlyMonthFirstAreAskedAbout) {
    WriteFile(dir / "us.qif",
              "!Type:Bank\r\nD1/5/2024\r\nT-1\r\n^\r\nD2/3/2024\r\nT-2\r\n^\r\n"
              "D3/4/2024\r\nT-3\r\n^\r\n");
    platform.association = "/usr/bin/tallystone";
    for (const int answer : {answer::kYes, answer::kNo}) {
        std::filesystem::remove(dir / "us.TSW");
        messages.shown.clear();
        Open();
        Fill(Path("us.qif"), Path("us.TSW"), "Visa");
        platform.duringPause = [&] {
            // Nothing is written before the question is answered.
            if (messages.shown.empty()) {
                EXPECT_FALSE(std::filesystem::exists(dir / "us.TSW"));
            }
        };
        messages.answers = {answer};
        ClickOk();
        ASSERT_EQ(Texts().size(), 1U);
        EXPECT_EQ(Texts()[0],
                  "The dates in " + Path("us.qif").toStdString() +
                      " may be written month first: every one of them is a date read either "
                      "way, but only read month first do they follow the order of the file. The "
                      "first of them:\r\n  '1/5/2024' (line 2): 1 May 2024 read day first, 5 "
                      "January 2024 read month first\r\n  '2/3/2024' (line 5): 2 March 2024 read "
                      "day first, 3 February 2024 read month first\r\n\r\nDo you want to convert "
                      "the file with its dates read as month/day/year?");
        const std::string tsw = ReadFile(dir / "us.TSW");
        EXPECT_NE(tsw.find(answer == answer::kYes ? "<DTPOSTED>20240105</DTPOSTED>"
                                                  : "<DTPOSTED>20240501</DTPOSTED>"),
                  std::string::npos);
        EXPECT_TRUE(Closed());
    }
}

TEST_F(Dialog, SecondOkDuringTheRunDoesNothing) {
    Open();
    Fill(Path("june.qif"), Path("june.TSW"), "Visa");
    platform.duringPause = [&] { dialog->ConvertAndImport(); };
    ClickOk();
    EXPECT_EQ(platform.pauses.size(), 1U);
    EXPECT_EQ(Texts(), std::vector<std::string>{kMessageA + Path("june.TSW").toStdString() + "."});
}

TEST_F(Dialog, BrowseDerivesTheStatementNameAndSharesTheFileDialog) {
    settings.values["Folders/QIFDir"] = " /remembered/qif ";
    settings.values["Folders/TSWDir"] = "/remembered/tsw/";
    Open();
    const QString qif = "/home/me/Bank.2024/June.qif";
    fileDialogs.answers = {qif, std::nullopt, std::nullopt, std::nullopt, std::nullopt};

    QTest::mouseClick(dialog->Browse[0], Qt::LeftButton);
    EXPECT_EQ(dialog->Text1->text(), qif);
    EXPECT_EQ(dialog->Text2->text(), "/home/me/Bank.2024/June.TSW");
    ASSERT_EQ(fileDialogs.opened.size(), 1U);
    const auto& first = fileDialogs.opened[0];
    EXPECT_FALSE(first.save);
    EXPECT_EQ(first.state.title, "Select QIF File");
    EXPECT_EQ(first.state.filter,
              "Bank Files [*.QIF;*.CSV]|*.QIF;*.CSV|QIF File [*.QIF]|*.QIF|CSV File "
              "[*.CSV]|*.CSV|All Files (*.*)|*.*");
    EXPECT_EQ(first.state.fileName, "");
    EXPECT_EQ(first.state.initialFolder, "/remembered/qif");

    // Again: it opens on the file picked, in the folder it had.
    QTest::mouseClick(dialog->Browse[0], Qt::LeftButton);
    EXPECT_EQ(fileDialogs.opened[1].state.fileName, qif);
    EXPECT_EQ(fileDialogs.opened[1].state.initialFolder, "/remembered/qif");
    EXPECT_EQ(dialog->Text1->text(), qif);  // cancelled: nothing changes

    // The statement dialog opens on the name derived from the QIF file.
    QTest::mouseClick(dialog->Browse[1], Qt::LeftButton);
    const auto& save = fileDialogs.opened[2];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.state.title, "Select TSW File");
    EXPECT_EQ(save.state.filter, "TSW File [*.TSW]|*.TSW");
    EXPECT_EQ(save.state.fileName, "/home/me/Bank.2024/June.TSW");

    // An edited Text1 makes the QIF dialog open on what it names.
    dialog->Text1->setText("/elsewhere/x.qif");
    QTest::mouseClick(dialog->Browse[0], Qt::LeftButton);
    EXPECT_EQ(fileDialogs.opened[3].state.fileName, "/elsewhere/x.qif");

    // Empty, and nothing remembered: the user's downloads (or home), never
    // the program's folder.
    settings.values.clear();
    dialog->Text2->clear();
    QTest::mouseClick(dialog->Browse[1], Qt::LeftButton);
    EXPECT_EQ(fileDialogs.opened[4].state.fileName, "");
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    EXPECT_EQ(
        fileDialogs.opened[4].state.initialFolder,
        QDir::toNativeSeparators(QFileInfo(downloads).isDir() ? downloads : QDir::homePath()));
}

TEST_F(Dialog, FileOnTheCommandLineFillsTheDialogAsBrowseWould) {
    std::filesystem::create_directory(dir / "My Bank");
    const QString here = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    const QString s = QDir::separator();
    const QString base = QDir::toNativeSeparators(QString::fromStdString(dir.path().string()));
    struct Case {
        QString argument, shown;
    };
    const Case cases[] = {
        {Path("june.qif"), Path("june.qif")},
        {"june.qif", base + s + "june.qif"},
        {"./My Bank/../My Bank/Ünï côde.QIF", base + s + "My Bank" + s + "Ünï côde.QIF"},
        // No extension: a folder's dot is not the file's.
        {"My Bank.2024/statement", base + s + "My Bank.2024" + s + "statement"},
        {"missing.qif", base + s + "missing.qif"},
    };
    for (const auto& c : cases) {
        Open();
        fileDialogs.answers = {c.shown, std::nullopt};
        QTest::mouseClick(dialog->Browse[0], Qt::LeftButton);
        QTest::mouseClick(dialog->Browse[0], Qt::LeftButton);
        const QStringList browsed{dialog->Text1->text(), dialog->Text2->text(),
                                  fileDialogs.opened.back().state.fileName};
        delete dialog.data();

        Open();
        fileDialogs.answers = {std::nullopt};
        dialog->SetQIFFile(c.argument);
        EXPECT_EQ(dialog->Text1->text(), c.shown);
        QTest::mouseClick(dialog->Browse[0], Qt::LeftButton);  // opens on the file
        EXPECT_EQ(QStringList({dialog->Text1->text(), dialog->Text2->text(),
                               fileDialogs.opened.back().state.fileName}),
                  browsed)
            << c.argument.toStdString();
        EXPECT_EQ(dialog->Combo1->currentText(), "");
        delete dialog.data();
    }
    QDir::setCurrent(here);
    EXPECT_TRUE(settings.values.isEmpty());

    // A file that is not there is reported only when OK is pressed.
    Open();
    dialog->SetQIFFile(Path("missing.qif"));
    EXPECT_TRUE(messages.shown.empty());
    dialog->Combo1->setEditText("Visa");
    ClickOk();
    EXPECT_EQ(Texts(), std::vector<std::string>{kNoQif});
}

TEST_F(Dialog, BrowseForTheStatementFile) {
    Open();
    dialog->Text2->setText("typed.TSW");
    fileDialogs.answers = {QString("/data/picked.tsw")};
    QTest::mouseClick(dialog->Browse[1], Qt::LeftButton);
    EXPECT_EQ(dialog->Text2->text(), "/data/picked.tsw");
}

// The box's label and whether all of its text is on screen: the box lies
// within the screen, and the text, laid out as the label lays it out, fits
// the label.
TEST_F(Dialog, AccountListFillsTheDropList) {
    const std::string list = QDir::toNativeSeparators(Path("olacclst.dat")).toStdString();
    const std::string firstStart = "No Tallystone accounts are listed for this import yet (" +
                                   list +
                                   " is missing or empty). Start the import from Tallystone, "
                                   "which lists your accounts for it.";
    struct Case {
        std::string file;
        QStringList names;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"Cheque Account,CHECKING,AUD,1,2,3\r\n,EMPTY,AUD,1,2,3\r\n\r\nVisa,CREDIT,AUD,4,,5\r\n",
         {"Cheque Account", "", "Visa"},
         {}},
        // A line without its columns is named once; the others are offered.
        {"Cheque Account,CHECKING,AUD,1,2,3\r\nno comma\r\nVisa,CREDIT,AUD,4,,5\r\n",
         {"Cheque Account", "Visa"},
         {"The list of Tallystone accounts in " + list +
          " has a line without the six columns an account needs (line 2); the drop list shows "
          "the other accounts. If yours is missing, close this window and start the import "
          "again from Tallystone, so that it writes the list anew."}},
        // A list without accounts says what to do, as a missing one does.
        {"", {}, {firstStart}},
        {"\r\n\r\n", {}, {firstStart}},
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        WriteFile(dir / "olacclst.dat", c.file);
        Open();
        QStringList names;
        for (int i = 0; i < dialog->Combo1->count(); ++i) {
            names << dialog->Combo1->itemText(i);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(dialog->Combo1->currentText(), "");
        EXPECT_FALSE(dialog->sOLAccntListFile.isEmpty());
        EXPECT_EQ(Texts(), c.messages);
        delete dialog.data();
    }
    messages.shown.clear();
    std::filesystem::remove(dir / "olacclst.dat");
    Open();
    EXPECT_EQ(dialog->Combo1->count(), 0);
    EXPECT_TRUE(dialog->sOLAccntListFile.isEmpty());
    // A first start, before Tallystone ever wrote a list.
    EXPECT_EQ(Texts(), std::vector<std::string>{firstStart});
    delete dialog.data();

#ifndef _WIN32
    // A list that other users may change could name their accounts: it is
    // not read, and the user is told once why and what they can do. (Windows
    // has no permission bits for this; there the list is read as it is.)
    WriteFile(dir / "olacclst.dat", "Planted,CHECKING,AUD,999,999,EVIL\r\n");
    std::filesystem::permissions(dir / "olacclst.dat", std::filesystem::perms::all);
    messages.shown.clear();
    Open();
    EXPECT_EQ(dialog->Combo1->count(), 0);
    EXPECT_TRUE(dialog->sOLAccntListFile.isEmpty());
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "The list of Tallystone accounts in " + list +
                           " was ignored because other users may change it. Please make it "
                           "private (its Properties, or 'chmod go-w' in a terminal) or delete "
                           "it, then start the import again from Tallystone, so that it writes "
                           "the list anew."});
    delete dialog.data();
    // Another user's list in the shared folder: only they or the
    // administrator can remove it.
    if (::geteuid() == 0 && ::chown((dir / "olacclst.dat").c_str(), 65534, 65534) == 0) {
        std::filesystem::permissions(dir / "olacclst.dat", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
        messages.shown.clear();
        Open();
        ASSERT_EQ(Texts().size(), 1U);
        EXPECT_NE(Texts()[0].find("belongs to another user (" + UserName(65534) + ")"),
                  std::string::npos)
            << Texts()[0];
        EXPECT_NE(Texts()[0].find("or your administrator can remove the file"), std::string::npos);
    }
#endif
}

// OK with an account the list does not hold, or without a list, writes no
// statement and hands nothing over: it would reach Tallystone without its
// account number.
TEST_F(Dialog, AccountNotInTheListStartsNoRun) {
    const std::string list = QDir::toNativeSeparators(Path("olacclst.dat")).toStdString();
    const std::string notListed =
        "The account 'cheque account' is not in the list of Tallystone accounts (" + list +
        "), so no statement can be written for it.";
    struct Case {
        std::string listFile;  // "" for none
        QString account;
        std::string message;
    };
    const Case cases[] = {
        {"Cheque Account,CHECKING,AUD,1,2,3\r\n", "cheque account", notListed},
        {"Cheque Account,CHECKING,AUD,1,2,3\r\nVisa Card\r\n", "Visa Card",
         "The account 'Visa Card' is not in the list"},
        {"", "Cheque Account", "There is no list of Tallystone accounts (" + list + ")"},
    };
    platform.association = "/usr/bin/tallystone";
    for (const auto& c : cases) {
        if (c.listFile.empty()) {
            std::filesystem::remove(dir / "olacclst.dat");
        } else {
            WriteFile(dir / "olacclst.dat", c.listFile);
        }
        Open();
        messages.shown.clear();
        Fill(Path("june.qif"), Path("june.TSW"), c.account);
        ClickOk();
        ASSERT_EQ(Texts().size(), 1U) << c.message;
        EXPECT_EQ(Texts()[0].rfind(c.message, 0), 0U) << Texts()[0];
        EXPECT_TRUE(platform.pauses.empty());
        EXPECT_TRUE(platform.started.empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "june.TSW"));
        EXPECT_FALSE(Closed());
        delete dialog.data();
    }
}

// A QIF file with nothing to import (only an account list) writes no
// statement over the one there, hands nothing over, and says what the file
// held.
TEST_F(Dialog, NothingToImportKeepsTheOlderStatement) {
    WriteFile(dir / "accounts.qif",
              "!Account\r\nNCheque\r\nTBank\r\n^\r\nNSavings\r\nTBank\r\n^\r\n");
    const std::string march = "OFXHEADER: 100\r\nMARCH";
    WriteFile(dir / "june.TSW", march);
    platform.association = "/usr/bin/tallystone";
    Open();
    Fill(Path("accounts.qif"), Path("june.TSW"), "Visa");
    messages.answers = {answer::kYes};
    ClickOk();
    ASSERT_EQ(Texts().size(), 2U);
    EXPECT_EQ(Texts()[1], "There is nothing to import in " + Path("accounts.qif").toStdString() +
                              ": it holds no transactions, only an account list. Please check "
                              "that you downloaded the transactions of your account. Nothing was "
                              "changed.");
    EXPECT_EQ(ReadFile(dir / "june.TSW"), march);
    EXPECT_TRUE(platform.started.empty());
    ASSERT_FALSE(Closed());
    // The dialog is ready for another try: OK runs again.
    messages.answers = {answer::kYes};
    ClickOk();
    EXPECT_EQ(platform.pauses.size(), 2U);
}

// A file of several accounts: the dialog asks which one, converts its
// transactions only; Cancel goes back to the dialog with nothing written.
TEST_F(Dialog, SeveralAccountsAreAskedAbout) {
    WriteFile(dir / "two.qif",
              "!Account\r\nNCheque\r\nTBank\r\n^\r\n!Type:Bank\r\nD1/6/2024\r\nT-5.00\r\n^\r\n"
              "!Account\r\nNCard\r\nTCCard\r\n^\r\n!Type:CCard\r\nD2/6/2024\r\nT-7.00\r\n^\r\n");
    testing::FakeAccountChoice choice;
    services.accountChoice = &choice;
    platform.association = "/usr/bin/tallystone";
    for (const std::optional<std::size_t> answer :
         {std::optional<std::size_t>(), std::optional<std::size_t>(0),
          std::optional<std::size_t>(1)}) {
        std::filesystem::remove(dir / "two.TSW");
        choice.answer = answer;
        choice.asked.clear();
        platform.started.clear();
        Open();
        Fill(Path("two.qif"), Path("two.TSW"), "Visa");
        ClickOk();
        ASSERT_EQ(choice.asked.size(), 1U);
        ASSERT_EQ(choice.asked[0].size(), 2U);
        EXPECT_EQ(choice.asked[0][0].name, "Cheque");
        EXPECT_EQ(choice.asked[0][1].name, "Card");
        EXPECT_EQ(choice.asked[0][1].transactions, 1U);
        if (!answer) {
            EXPECT_FALSE(std::filesystem::exists(dir / "two.TSW"));
            EXPECT_TRUE(platform.started.empty());
            EXPECT_FALSE(Closed());
            delete dialog.data();
            continue;
        }
        const std::string tsw = ReadFile(dir / "two.TSW");
        EXPECT_EQ(tsw.find("<TRNAMT>-5.00</TRNAMT>") != std::string::npos, *answer == 0);
        EXPECT_EQ(tsw.find("<TRNAMT>-7.00</TRNAMT>") != std::string::npos, *answer == 1);
        EXPECT_EQ(platform.started.size(), 1U);
        EXPECT_TRUE(Closed());
    }
}

// A CSV file that no profile reads is mapped once: the profile made is
// saved after the review and reads the bank's next file without asking; a
// cancelled mapping writes and saves nothing, and a failing save is said
// without stopping the import.
TEST_F(Dialog, CsvFileIsMappedOnceAndItsProfileReadsTheNextFile) {
    const std::string csv =
        "Date;Payee;Amount;Balance\r\n02.01.2025;Corner Cafe;-4,50;95,50\r\n"
        "03.01.2025;Salary;1.200,00;1.295,50\r\n";
    WriteFile(dir / "bank.csv", csv);
    testing::FakeCsvMapping mapping;
    services.csvMapping = &mapping;
    platform.association = "/usr/bin/tallystone";
    const struct {
        bool answer;         // the mapping made a profile
        bool failSave;       // the profile's folder cannot be made
        std::size_t mapped;  // mappings asked so far
        bool written;
    } runs[] = {
        {false, false, 1, false},
        {true, true, 2, true},
        {true, false, 3, true},
        {true, false, 3, true},  // read with the saved profile, nothing asked
    };
    for (const auto& run : runs) {
        std::filesystem::remove(dir / "bank.TSW");
        mapping.answer = run.answer;
        messages.shown.clear();
        if (run.failSave) {
            WriteFile(dir / "csv-profiles", "a file where the folder goes");
        } else if (std::filesystem::is_regular_file(dir / "csv-profiles")) {
            std::filesystem::remove(dir / "csv-profiles");
        }
        Open();
        Fill(Path("bank.csv"), Path("bank.TSW"), "Cheque Account");
        ClickOk();
        EXPECT_EQ(mapping.asked, run.mapped);
        ASSERT_EQ(std::filesystem::exists(dir / "bank.TSW"), run.written);
        const bool saidNotSaved = std::any_of(
            messages.shown.begin(), messages.shown.end(),
            [](const auto& m) { return m.text.find("was not saved") != std::string::npos; });
        EXPECT_EQ(saidNotSaved, run.failSave);
        if (!run.written) {
            delete dialog.data();
            continue;
        }
        const std::string tsw = ReadFile(dir / "bank.TSW");
        EXPECT_NE(tsw.find("<TRNAMT>-4.50</TRNAMT>"), std::string::npos);
        EXPECT_NE(tsw.find("<TRNAMT>1200.00</TRNAMT>"), std::string::npos);
        // The bank's own balance goes into the statement.
        EXPECT_NE(tsw.find("<BALAMT>1295.50</BALAMT>"), std::string::npos) << tsw;
        ASSERT_FALSE(review.shown.empty());
        EXPECT_TRUE(Closed());
    }
}

TEST_F(Dialog, AccountBoxKeepsWhatTheUserTyped) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->Combo1->setFocus();
    QTest::keyClicks(dialog->Combo1->lineEdit(), "cheque account");
    QTest::keyClick(dialog->Combo1->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(dialog->Combo1->currentText(), "cheque account");
    dialog->Combo1->setFocus();
    dialog->Combo1->lineEdit()->clear();
    QTest::keyClicks(dialog->Combo1->lineEdit(), "Che");
    EXPECT_EQ(dialog->Combo1->currentText(), "Cheque Account");
}

TEST_F(Dialog, HelpTopics) {
    Open();
    QTest::mouseClick(dialog->Command[2], Qt::LeftButton);
    QTest::mouseClick(dialog->Label4, Qt::LeftButton);
    EXPECT_EQ(platform.help,
              (QStringList{QDir::toNativeSeparators("/opt/qifimport/olb.chm") +
                               "::/olb_oz_additions/task_qif_ofx_convert.htm",
                           QDir::toNativeSeparators("/opt/qifimport/olb.chm") +
                               "::/olb_oz_additions/task_qif_ofx_convert_accounts.htm"}));
}

TEST_F(Dialog, HelpFileBesideTheProgramElseInTheInstalledDataFolder) {
    const QString bin = QString::fromStdString((dir / "bin").string());
    const QString installed = QString::fromStdString((dir / "share/qifimport/olb.chm").string());
    platform.appFolder = bin;
    std::filesystem::create_directories(dir / "share/qifimport");
    std::filesystem::create_directories(dir / "bin");
    WriteFile(dir / "share/qifimport/olb.chm", "installed");
    Open();
    QTest::mouseClick(dialog->Command[2], Qt::LeftButton);
    WriteFile(dir / "bin/olb.chm", "built");
    QTest::mouseClick(dialog->Command[2], Qt::LeftButton);
    const QString topic = "::/olb_oz_additions/task_qif_ofx_convert.htm";
    EXPECT_EQ(platform.help, (QStringList{QDir::toNativeSeparators(installed) + topic,
                                          QDir::toNativeSeparators(bin + "/olb.chm") + topic}));
}

TEST_F(Dialog, LayoutKeyboardAndLooks) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog->Command[0]);
    EXPECT_EQ(dialog->windowTitle(), "Import Bank Statement");

    const auto px = [&](int twips) { return (twips * dialog->logicalDpiX() + 720) / 1440; };
    const auto py = [&](int twips) { return (twips * dialog->logicalDpiY() + 720) / 1440; };
    // A font that wraps the introduction into more lines moves what is
    // below it down, and the window grows by as much.
    const int grown = dialog->Label1->geometry().top() - py(1080);
    EXPECT_GE(grown, 0);
    EXPECT_EQ(dialog->size(), QSize(px(6480), py(4230) + grown));
    EXPECT_EQ(dialog->Command[0]->geometry().topLeft(), QPoint(px(1680), py(3720) + grown));
    EXPECT_EQ(dialog->Browse[1]->geometry().left(), px(5520));
    EXPECT_EQ(dialog->Text2->geometry().width(), px(5175));
    // No caption is cut off, and none runs into the next control.
    for (QLabel* l : {dialog->Label1, dialog->Label2, dialog->Label3,
                      static_cast<QLabel*>(dialog->Label4), dialog->Label5}) {
        if (l->wordWrap()) {
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
        } else {
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        }
    }
    EXPECT_LE(dialog->Label5->geometry().bottom(), dialog->Label1->geometry().top());

    // Tab goes OK, Text1, Browse 0, Text2, Combo1, the link, Cancel, Help,
    // Browse 1.
    QWidget* expected[] = {dialog->Text1,      dialog->Browse[0], dialog->Text2,
                           dialog->Combo1,     dialog->Label4,    dialog->Command[1],
                           dialog->Command[2], dialog->Browse[1], dialog->Command[0]};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    for (auto* b : {dialog->Command[0], dialog->Command[1], dialog->Command[2]}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    EXPECT_EQ(dialog->Browse[0]->text(), "&Browse");
    EXPECT_EQ(dialog->Browse[1]->text(), "B&rowse");
    EXPECT_EQ(dialog->Command[2]->text(), "&Help");
    // Every access key leads to one control only.
    QList<int> keys;
    for (const auto* b : dialog->findChildren<QPushButton*>()) {
        const QKeySequence key = QKeySequence::mnemonic(b->text());
        if (!key.isEmpty()) {
            EXPECT_FALSE(keys.contains(key[0].toCombined())) << b->text().toStdString();
            keys << key[0].toCombined();
        }
    }
    EXPECT_EQ(keys.size(), 3);
    // Alt+B browses for the QIF file, Alt+R for the statement.
    fileDialogs.answers = {std::nullopt, std::nullopt};
    // (A key clicks its button a moment later, as the button shows itself
    // pressed first.)
    for (const Qt::Key key : {Qt::Key_B, Qt::Key_R}) {
        const std::size_t before = fileDialogs.opened.size();
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        for (int i = 0; i < 50 && fileDialogs.opened.size() == before; ++i) {
            QTest::qWait(20);
        }
    }
    ASSERT_EQ(fileDialogs.opened.size(), 2U);
    EXPECT_FALSE(fileDialogs.opened[0].save);
    EXPECT_TRUE(fileDialogs.opened[1].save);
    dialog->Command[0]->setFocus();
    EXPECT_TRUE(dialog->Label4->font().underline());
    EXPECT_EQ(dialog->Label4->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(dialog->Label4->palette().color(QPalette::WindowText),
              dialog->palette().color(QPalette::Highlight));
    EXPECT_TRUE(dialog->Combo1->isEditable());
    EXPECT_GE(platform.topmostCalls, 1);

    // Enter on a focused button clicks it; Escape does nothing to the dialog.
    dialog->Command[2]->setFocus();
    QTest::keyClick(dialog->Command[2], Qt::Key_Return);
    EXPECT_EQ(platform.help.size(), 1);
    // The link opens its topic from the keyboard, and F1 is help anywhere.
    dialog->Label4->setFocus();
    QTest::keyClick(dialog->Label4, Qt::Key_Space);
    ASSERT_EQ(platform.help.size(), 2);
    EXPECT_TRUE(platform.help[1].endsWith("task_qif_ofx_convert_accounts.htm"));
    QTest::keyClick(dialog->Text1, Qt::Key_F1);
    ASSERT_EQ(platform.help.size(), 3);
    EXPECT_TRUE(platform.help[2].endsWith("task_qif_ofx_convert.htm"));
    dialog->Command[2]->setFocus();
    QTest::keyClick(dialog->Command[2], Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(dialog->Command[1], Qt::LeftButton);
    EXPECT_TRUE(Closed());
}

}  // namespace
}  // namespace qifimport
