// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "common/file_io.h"
#include "conversion/conversion_report.h"
#include "conversion/qif_file.h"
#include "statement/records.h"

class QFrame;
class QLabel;

namespace qifimport {

struct Services;
class frmConvertImport;

/// How the dialog wants one run done: the dates' order, what the statement
/// may replace, and the account of the QIF file when it holds several. A run
/// either reads the QIF file into the reader's statement, or writes the
/// statement the reader read with the transactions kept.
struct RunOptions {
    DateOrderSetting dateOrder = DateOrderSetting::Ask;
    DecimalMarkSetting decimalMark = DecimalMarkSetting::FromFile;
    Overwrite overwrite = Overwrite::None();
    std::optional<std::size_t> qifAccount;
    /// The reader the run uses, kept by the dialog from the reading to the
    /// writing; the run makes its own when none is given.
    CQIFFile* reader = nullptr;
    /// Write what `reader` read, rather than read.
    bool write = false;
    /// For a write: the account the statement was read for, the
    /// transactions kept (all when empty) and the closing balance.
    CAcctInfo account;
    std::vector<bool> keep;
    std::optional<Amount> closingBalance;
    /// A CSV file: the saved profiles, and the one the user just made.
    std::vector<CsvProfile> csvProfiles;
    std::optional<CsvProfile> csvProfile;
};

/// The run window: shown modally by the import dialog, it looks the chosen
/// account up, waits one second, converts the QIF file, reports a failed
/// conversion and closes itself. The dialog reads the outcome afterwards.
class frmSplash : public QDialog {
    Q_OBJECT
  public:
    /// Copies the conversion request from the dialog (Form_Load).
    frmSplash(Services& services, frmConvertImport& dialog, RunOptions options = {});
    ~frmSplash() override;

    QFrame* Picture1;
    QLabel* Label1;

    /// How the run ended; NotRun until it has run, after an error that
    /// stopped it, and when the account was not in the list. Questions for
    /// the user (which account, which order of the dates) are left for the
    /// dialog to ask, unreported.
    const ConversionReport& outcome() const { return outcome_; }
    /// The account the run looked up in the list (empty until it has).
    const CAcctInfo& account() const { return account_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void StartRun();
    void Form_Activate();
    bool ReadAcctInfo();
    void ConvertQIFFile();
    void WriteStatement();

    Services& services_;
    QString sQIFPath;
    QString sTSWPath;
    QString sAcctName;
    QString sAcctListPath;
    std::unique_ptr<CAcctInfo> cAcct;
    RunOptions options_;
    ConversionReport outcome_;
    CAcctInfo account_;
    bool ran_ = false;
};

}  // namespace qifimport
