// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/message_box.h"
#include "conversion/conversion_report.h"
#include "csv/csv_profile.h"

class QWidget;

namespace qifimport {

/// The state one common file dialog keeps from one use to the next; both
/// browse actions of the import dialog share it.
struct FileDialogState {
    QString fileName;
    QString initialFolder;
    QString title;
    /// Description and pattern pairs separated by "|", such as
    /// "QIF File [*.QIF]|*.QIF|All Files (*.*)|*.*".
    QString filter;
};

/// The seam for the common file dialog.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    /// Shows the open (or save) dialog for `state` and returns the chosen
    /// path, or nullopt when the user cancelled. A chosen path also becomes
    /// `state.fileName`.
    virtual std::optional<QString> Show(QWidget* owner, FileDialogState& state, bool save) = 0;
};

/// The per-user settings store, one section of string values.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    /// The value, or "" when there is none.
    virtual QString Read(const QString& section, const QString& key) = 0;
    virtual void Write(const QString& section, const QString& key, const QString& value) = 0;
};

/// Everything of the operating system the windows need beyond messages,
/// file dialogs and settings.
class Platform {
  public:
    virtual ~Platform() = default;
    /// Keeps the window above every window that is not topmost itself,
    /// without moving or resizing it.
    virtual void MakeWindowTopmost(QWidget& window) = 0;
    /// The full path of the program the system opens files with this
    /// extension (without the dot) with; "" when there is none.
    virtual QString AssociatedExecutable(const QString& extension) = 0;
    /// The short form of a path as the system gives it; "" when no file is there.
    virtual QString ShortPath(const QString& path) = 0;
    /// Starts the program with one argument; it runs on by itself. False
    /// when it could not be started.
    virtual bool StartProgram(const QString& executable, const QString& argument) = 0;
    /// Opens a help topic; `reference` is the help file's path, "::" and the
    /// topic's path inside it. Reports nothing when either is missing.
    virtual void ShowHelp(QWidget* owner, const QString& reference) = 0;
    /// The folder of the program's executable, as the system reports it.
    virtual QString ApplicationFolder() = 0;
    /// Blocks the user-interface thread.
    virtual void Pause(int milliseconds) = 0;
    /// Lets the window events that are waiting run once.
    virtual void PumpEvents() = 0;
    /// The application-wide pointer: the hourglass, or the default again.
    virtual void SetWaitPointer(bool wait) = 0;
};

class Review;

/// The question which account of a QIF file to convert.
class AccountChoice {
  public:
    virtual ~AccountChoice() = default;
    /// Lists the accounts (with their transaction counts and periods) in a
    /// window owned by `owner` and gives the one chosen (its index in
    /// `accounts`), or nullopt when the user cancelled.
    virtual std::optional<std::size_t> Choose(QWidget* owner, const QString& qifPath,
                                              const std::vector<QifAccountSummary>& accounts) = 0;
};

/// The mapping of a CSV file that no saved profile reads: the user says
/// which column holds what, and names the profile.
class CsvMapping {
  public:
    virtual ~CsvMapping() = default;
    /// Shows the file's first lines and columns with `start` filled in (a
    /// guess from the file), `note` above them ("it looks like ..."), and
    /// gives the profile the user made, named, or nullopt when the user
    /// cancelled.
    virtual std::optional<CsvProfile> Map(QWidget* owner, const QString& path,
                                          const std::string& bytes, const CsvProfile& start,
                                          const std::string& note) = 0;
};

/// What the windows are given to talk to the user and the system.
struct Services {
    Messages& messages;
    FileDialogs& fileDialogs;
    SettingsStore& settings;
    Platform& platform;
    /// The account list file the dialog and the run window read.
    std::filesystem::path accountListFile;
    /// The account question; a window of the program's own when none is given.
    AccountChoice* accountChoice = nullptr;
    /// The file calls of the conversion; the system's when none are given.
    FileOps* fileOps = nullptr;
    /// The review of a statement before it is written; a window of the
    /// program's own when none is given.
    Review* review = nullptr;
    /// The folder of the ledgers of what each account was given; the
    /// user's data folder when empty.
    std::filesystem::path ledgerFolder = {};
    /// The mapping of a CSV file; a window of the program's own when none
    /// is given.
    CsvMapping* csvMapping = nullptr;
    /// The folder of the saved CSV profiles; the user's config folder when
    /// empty.
    std::filesystem::path csvProfileFolder = {};
};

}  // namespace qifimport
