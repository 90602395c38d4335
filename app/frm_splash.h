#pragma once

#include <QDialog>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

#include "common/file_io.h"
#include "common/records.h"
#include "conversion/conversion_report.h"
#include "conversion/qif_file.h"

class QFrame;
class QLabel;

namespace qifimport {

struct Services;
class frmConvertImport;

/// How the dialog wants one run done: the dates' order, what the statement
/// may replace, and the account of the QIF file when it holds several.
struct RunOptions {
    DateOrderSetting dateOrder = DateOrderSetting::Ask;
    Overwrite overwrite = Overwrite::None();
    std::optional<std::size_t> qifAccount;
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

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void StartRun();
    void Form_Activate();
    bool ReadAcctInfo();
    void ConvertQIFFile();

    Services& services_;
    QString sQIFPath;
    QString sTSWPath;
    QString sAcctName;
    QString sAcctListPath;
    std::unique_ptr<CAcctInfo> cAcct;
    RunOptions options_;
    ConversionReport outcome_;
    bool ran_ = false;
};

}  // namespace qifimport
