// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <array>

#include "app/dialog_widgets.h"
#include "app/frm_review.h"
#include "app/frm_splash.h"
#include "app/services.h"
#include "conversion/conversion_report.h"
#include "conversion/qif_file.h"
#include "ledger/ledger.h"

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace qifimport {

/// The "Import Bank Statement" dialog: the user names the QIF file, the TSW
/// file to write and the account, and presses OK.
class frmConvertImport : public QWidget {
    Q_OBJECT
  public:
    explicit frmConvertImport(Services& services, QWidget* parent = nullptr);

    /// The account list file, set only once the whole list was read.
    QString sOLAccntListFile;

    // The controls, by the names the run window and the tests know them by.
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    LinkLabel* Label4;
    QLabel* Label5;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QComboBox* Combo1;
    std::array<FocusButton*, 2> Browse{};
    std::array<FocusButton*, 3> Command{};

    void Browse_Click(int index);
    void Command_Click(int index);
    void Label4_Click();

    /// Checks the inputs and shows the message of the first check that fails.
    bool ValidateInput();
    /// The OK action: check, convert behind the run window, remember the
    /// folders, hand the file over, close.
    void ConvertAndImport();
    void ShowHelp();
    /// Starts the dialog on a QIF file named on the command line: the path,
    /// made absolute, fills "QIF File to Convert" and the statement file is
    /// proposed beside it, as Browse does. Nothing is checked before OK.
    void SetQIFFile(const QString& path);

    /// The path up to and including the last "." of its file name; the
    /// path and a "." when the file name has none, so a folder's dot never
    /// counts.
    static QString GetPathStem(const QString& path);
    /// The path up to and including its last separator; "" when it has none.
    static QString GetFolderPart(const QString& path);

    Services& services() { return services_; }

  protected:
    bool event(QEvent* event) override;

  private:
    void MakeControls();
    void FitToTheFont();
    void SetUpKeyboard();
    void Form_Load();
    void Form_Activate();
    void BrowseForQIFFile();
    void ShowQIFFile(const QString& path);
    void BrowseForTSWFile();
    QString ShowQIFOpenDialog();
    QString ShowTSWSaveDialog();
    QString ShowFileDialog(const QString& setting, const QString& compareWith, const QString& title,
                           const QString& filter, bool save);
    int Notice(const QString& text);
    // The folder a file dialog opens in when nothing is remembered: the
    // user's downloads, where a bank's file lands, else the home folder.
    static QString StartFolder();
    bool AccountIsListed(const QString& name);
    // Shows the run window for one run and gives its outcome, and the
    // account it looked up.
    ConversionReport RunConversion(const RunOptions& options, CAcctInfo* account = nullptr);
    // Reads the QIF file, asking the questions it raises (which account,
    // the order of the dates) and reading it again with the answers.
    ConversionReport Convert(const QString& qif, CQIFFile& reader, CAcctInfo& account);
    // Asks the user to map a CSV file no saved profile reads; the profile
    // made, or nullopt when the user cancelled.
    std::optional<CsvProfile> MapCsv(const QString& path, const ConversionReport& outcome);
    // Saves the profile the user made for a CSV file; a failure is said,
    // never stops the import.
    void SaveCsvProfile(const CsvProfile& profile);
    // The profile the user made while reading the file, to be saved once
    // the review has been accepted.
    std::optional<CsvProfile> madeProfile_;
    // The whole of OK after the checks: read, review, write, hand off, note
    // in the ledger. True when the dialog is done.
    bool ReadReviewAndImport();
    // Shows the statement read with the ledger's marks, unless the user
    // wants it only when it needs attention and it needs none; nullopt for
    // Back.
    std::optional<ReviewResult> Review(const QString& qif, const CQIFFile& reader,
                                       const CAcctInfo& account, const LedgerRead& given);
    // Adds what was handed off to the account's ledger; a failure is said,
    // never stops the import.
    void Remember(Ledger& ledger, const CAcctInfo& account, const Statement& statement,
                  const std::vector<bool>& keep, const QString& tsw);
    // Hands the statement the run wrote to the accounting product; false
    // when it was replaced meanwhile and the dialog stays.
    bool HandOff(const QString& tsw, const ConversionReport& outcome);
    void OpenHelpTopic(const QString& topic);
    // Remembers the folders of the two files for the next file dialogs.
    void RememberFolders(const QString& qif, const QString& tsw);

    Services& services_;
    FileDialogState dlgCommonDialog;
    // What the statement may replace: nothing, or the file the user agreed
    // to replace when OK was pressed.
    Overwrite overwrite_ = Overwrite::None();
    bool running_ = false;
    // A Form_Activate is queued and has not run yet.
    bool activatePending_ = false;
};

}  // namespace qifimport
