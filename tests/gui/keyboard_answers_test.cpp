// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's questions answered from the keyboard, in real message boxes,
// with the window kept on top by the system's own platform: the run must
// finish whichever key answers. (Under Wine, keeping the window on top from
// inside its own activation once froze the dialog for good.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "app/frm_convert_import.h"
#include "app/main_module.h"
#include "app/platform/qt_services.h"
#include "tests/gui/gui_support.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::FakePlatform;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The fake system, but windows are kept on top by the real platform.
class SystemTopmost final : public Platform {
  public:
    explicit SystemTopmost(FakePlatform& fake) : fake_(fake), system_(MakeSystemPlatform()) {}
    void MakeWindowTopmost(QWidget& window) override {
        ++calls;
        system_->MakeWindowTopmost(window);
    }
    QString AssociatedExecutable(const QString& e) override {
        return fake_.AssociatedExecutable(e);
    }
    QString ShortPath(const QString& path) override { return fake_.ShortPath(path); }
    bool StartProgram(const QString& executable, const QString& argument) override {
        return fake_.StartProgram(executable, argument);
    }
    void ShowHelp(QWidget* owner, const QString& reference) override {
        fake_.ShowHelp(owner, reference);
    }
    QString ApplicationFolder() override { return fake_.ApplicationFolder(); }
    void Pause(int milliseconds) override { fake_.Pause(milliseconds); }
    void PumpEvents() override { fake_.PumpEvents(); }
    void SetWaitPointer(bool wait) override { fake_.SetWaitPointer(wait); }

    int calls = 0;

  private:
    FakePlatform& fake_;
    std::unique_ptr<Platform> system_;
};

// Ends the whole test program when a run does not come back in time: a
// frozen user-interface thread runs no timer that could fail the test.
class Watchdog {
  public:
    Watchdog(std::chrono::seconds limit, std::string what) {
        thread_ = std::thread([this, limit, what = std::move(what)] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                std::fprintf(stderr, "frozen: %s did not finish within %lld s\n", what.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool yes;
};

const Key kKeys[] = {
    {"Y", Qt::Key_Y, Qt::NoModifier, true},
    {"N", Qt::Key_N, Qt::NoModifier, false},
    {"Alt+Y", Qt::Key_Y, Qt::AltModifier, true},
    {"Alt+N", Qt::Key_N, Qt::AltModifier, false},
};

// Answers every question box with the key, and every notice with Return;
// remembers the texts.
class Answerer {
  public:
    explicit Answerer(const Key& key) : key_(key) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

    QStringList questions;
    QStringList notices;

  private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == answered_ || !box->isVisible()) {
            return;
        }
        // Keys go to the active window: the box, as soon as it is.
        if (!box->isActiveWindow()) {
            box->activateWindow();
            return;
        }
        answered_ = box;
        if (box->button(QMessageBox::Yes) != nullptr) {
            questions << box->text();
            QTest::keyClick(box, key_.key, key_.modifiers);
        } else {
            notices << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    }

    Key key_;
    QTimer timer_;
    QPointer<QMessageBox> answered_;
};

class KeyboardAnswers : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir / "olacclst.dat", "Cheque Account,CHECKING,AUD,111,062000,B1\r\n");
        WriteFile(dir / "june.qif", "!Type:Bank\r\nD15/03/2008\r\nT-12.50\r\nPShop\r\n^\r\n");
        WriteFile(dir / "us.qif", "!Type:Bank\r\nD12/29/2010\r\nT-5.00\r\nPShop\r\n^\r\n");
        fake.association = "/usr/bin/tallystone";
        // The run window stays as long as for a user, with its activations.
        fake.pausesForReal = true;
        services.ledgerFolder = ledgers.path();
        services.review = &review;
    }
    void TearDown() override { delete dialog.data(); }

    QString Path(const char* name) const {
        return QDir::toNativeSeparators(QString::fromStdString((dir / name).string()));
    }

    // Opens the dialog, shows it as a user sees it, fills it and presses OK;
    // an Answerer answers the boxes meanwhile.
    void Run(const Key& key, const char* qif, const char* tsw) {
        dialog = MainModule::Main(services);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data()));
        dialog->Text1->setText(Path(qif));
        dialog->Text2->setText(Path(tsw));
        dialog->Combo1->setEditText("Cheque Account");
        {
            Watchdog watchdog(std::chrono::seconds(90),
                              std::string("OK answered with ") + key.name);
            QTest::mouseClick(dialog->Command[0], Qt::LeftButton);
            // What the window system does once the boxes are gone (the
            // dialog activated again) runs too.
            QTest::qWait(300);
        }
    }
    // Where the system gives the keyboard back to the window a box was
    // over (Windows; not Qt's offscreen platform), the dialog has it again.
    void ExpectActiveAgain() {
#ifdef _WIN32
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.data()));
#endif
    }
    bool Closed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

    TempDir dir;
    TempDir ledgers;
    QtMessages messages;
    testing::FakeFileDialogs fileDialogs;
    testing::MemorySettings settings;
    FakePlatform fake;
    SystemTopmost platform{fake};
    testing::FakeReview review;
    Services services{messages, fileDialogs, settings, platform, dir / "olacclst.dat"};
    QPointer<frmConvertImport> dialog;
};

TEST_F(KeyboardAnswers, OverwriteQuestion) {
    for (const Key& key : kKeys) {
        SCOPED_TRACE(key.name);
        WriteFile(dir / "june.TSW", "older statement");
        fake.started.clear();
        Answerer answerer(key);
        Run(key, "june.qif", "june.TSW");
        ASSERT_EQ(answerer.questions.size(), 1);
        EXPECT_TRUE(answerer.questions[0].contains("will be overwritten"));
        EXPECT_TRUE(answerer.notices.isEmpty()) << answerer.notices.join('\n').toStdString();
        if (key.yes) {
            EXPECT_NE(ReadFile(dir / "june.TSW").find("<TRNAMT>-12.50</TRNAMT>"),
                      std::string::npos);
            EXPECT_EQ(fake.started.size(), 1U);
            EXPECT_TRUE(Closed());
        } else {
            EXPECT_EQ(ReadFile(dir / "june.TSW"), "older statement");
            EXPECT_TRUE(fake.started.empty());
            EXPECT_FALSE(Closed());
            ExpectActiveAgain();
        }
        delete dialog.data();
        std::filesystem::remove(dir / "june.TSW");
    }
    EXPECT_GT(platform.calls, 0);
}

TEST_F(KeyboardAnswers, MonthFirstQuestion) {
    for (const Key& key : kKeys) {
        SCOPED_TRACE(key.name);
        fake.started.clear();
        std::filesystem::remove(dir / "us.TSW");
        Answerer answerer(key);
        Run(key, "us.qif", "us.TSW");
        ASSERT_EQ(answerer.questions.size(), 1);
        EXPECT_TRUE(answerer.questions[0].contains("month first"))
            << answerer.questions[0].toStdString();
        if (key.yes) {
            EXPECT_TRUE(answerer.notices.isEmpty()) << answerer.notices.join('\n').toStdString();
            EXPECT_NE(ReadFile(dir / "us.TSW").find("<DTPOSTED>20101229</DTPOSTED>"),
                      std::string::npos);
            EXPECT_EQ(fake.started.size(), 1U);
            EXPECT_TRUE(Closed());
        } else {
            // Read day first, the file fails, and the failure is told.
            ASSERT_EQ(answerer.notices.size(), 1);
            EXPECT_FALSE(std::filesystem::exists(dir / "us.TSW"));
            EXPECT_TRUE(fake.started.empty());
            EXPECT_FALSE(Closed());
            ExpectActiveAgain();
        }
        delete dialog.data();
    }
}

}  // namespace
}  // namespace qifimport
