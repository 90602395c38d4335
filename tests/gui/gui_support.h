// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QMap>
#include <QStringList>
#include <QThread>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/frm_review.h"
#include "app/services.h"
#include "common/utf8.h"
#include "tests/support/temp_dir.h"

namespace qifimport::testing {

/// Answers the file dialog from a queue and remembers how it was opened.
class FakeFileDialogs final : public FileDialogs {
  public:
    struct Opened {
        FileDialogState state;  // as the dialog found it when it opened
        bool save;
    };

    std::optional<QString> Show(QWidget*, FileDialogState& state, bool save) override {
        opened.push_back({state, save});
        std::optional<QString> next;
        if (!answers.empty()) {
            next = answers.front();
            answers.pop_front();
        }
        if (next) {
            state.fileName = *next;
        }
        return next;
    }

    std::vector<Opened> opened;
    std::deque<std::optional<QString>> answers;  // nullopt: the user cancels
};

/// Answers the account question as told and remembers what it was asked.
class FakeAccountChoice final : public AccountChoice {
  public:
    std::optional<std::size_t> Choose(QWidget*, const QString&,
                                      const std::vector<QifAccountSummary>& accounts) override {
        asked.push_back(accounts);
        return answer;
    }
    std::optional<std::size_t> answer;
    std::vector<std::vector<QifAccountSummary>> asked;
};

/// Maps a CSV file with the guess it is given, named "Test Bank", or
/// cancels; counts the mappings asked.
class FakeCsvMapping final : public CsvMapping {
  public:
    std::optional<CsvProfile> Map(QWidget*, const QString&, const std::string&,
                                  const CsvProfile& start, const std::string& note) override {
        ++asked;
        notes.push_back(note);
        if (!answer) {
            return std::nullopt;
        }
        CsvProfile made = start;
        made.name = "Test Bank";
        made.dateOrderGuessed = false;
        return made;
    }
    bool answer = true;
    std::size_t asked = 0;
    std::vector<std::string> notes;
};

/// Answers the review as told (Import with every transaction, unless told
/// otherwise) and remembers what it was shown.
class FakeReview final : public Review {
  public:
    struct Shown {
        std::size_t transactions = 0;
        std::vector<ReviewMark> marks;
        std::vector<std::string> warnings;
        std::string ledgerProblem;
        std::string accountName;
    };
    ReviewResult Show(QWidget*, const ReviewInput& input, SettingsStore&) override {
        Shown seen;
        seen.transactions = input.statement != nullptr ? input.statement->transactions.size() : 0;
        seen.marks = input.marks;
        seen.warnings =
            input.statement != nullptr ? input.statement->warnings : std::vector<std::string>{};
        seen.ledgerProblem = input.ledgerProblem;
        seen.accountName = input.account.AcctName;
        shown.push_back(seen);
        return answer ? answer(input) : ReviewResult{true, {}, std::nullopt};
    }
    std::function<ReviewResult(const ReviewInput&)> answer;
    std::vector<Shown> shown;
};

/// Settings kept in memory.
class MemorySettings final : public SettingsStore {
  public:
    QString Read(const QString& section, const QString& key) override {
        return values.value(section + "/" + key);
    }
    void Write(const QString& section, const QString& key, const QString& value) override {
        values[section + "/" + key] = value;
    }
    QMap<QString, QString> values;
};

/// The system as a test wants it: a chosen association, real short paths
/// (the path where a file exists), and a record of what was asked.
class FakePlatform final : public Platform {
  public:
    void MakeWindowTopmost(QWidget&) override { ++topmostCalls; }
    QString AssociatedExecutable(const QString& extension) override {
        associationAsked.push_back(extension);
        if (duringAssociation) {
            // Once: what runs there may ask for the association itself.
            auto hook = std::move(duringAssociation);
            duringAssociation = nullptr;
            hook();
        }
        return association;
    }
    QString ShortPath(const QString& path) override;
    bool StartProgram(const QString& executable, const QString& argument) override {
        started.push_back({executable, argument});
        // What the program would import, read as it starts.
        startedWith.push_back(ReadFile(utf8::ToPath(argument.toStdString())));
        return startResult;
    }
    void ShowHelp(QWidget*, const QString& reference) override { help.push_back(reference); }
    QString ApplicationFolder() override { return appFolder; }
    void Pause(int milliseconds) override {
        if (duringPause) {
            duringPause();
        }
        pauses.push_back(milliseconds);
        if (pausesForReal) {
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        }
    }
    void PumpEvents() override { QCoreApplication::processEvents(); }
    void SetWaitPointer(bool wait) override { waitPointer = wait; }

    QString association;
    QString appFolder = "/opt/qifimport";
    /// The short form of a path, where a test wants one other than the path.
    std::function<QString(const QString&)> shortPathOf;
    bool startResult = true;
    std::function<void()> duringPause;
    /// Whether a pause takes its time; only a test that times the run
    /// window needs it, the rest would only wait.
    bool pausesForReal = false;
    /// Runs when the hand-off asks for the association: after the run's
    /// statement is in place, before it is handed over.
    std::function<void()> duringAssociation;
    std::vector<std::string> startedWith;
    int topmostCalls = 0;
    bool waitPointer = false;
    QStringList associationAsked;
    std::vector<std::pair<QString, QString>> started;
    QStringList help;
    std::vector<int> pauses;
};

}  // namespace qifimport::testing
