#pragma once

#include <QDialog>
#include <QString>

#include <memory>

#include "common/records.h"
#include "conversion/conversion_report.h"
#include "conversion/qif_file.h"

class QFrame;
class QLabel;

namespace qifimport {

struct Services;
class frmConvertImport;

/// The run window: shown modally by the import dialog, it looks the chosen
/// account up, waits one second, converts the QIF file, reports a failed
/// conversion and closes itself. The dialog reads the outcome afterwards.
class frmSplash : public QDialog {
    Q_OBJECT
  public:
    /// Copies the conversion request from the dialog (Form_Load); the dates
    /// are read in the order given.
    frmSplash(Services& services, frmConvertImport& dialog,
              DateOrderSetting dateOrder = DateOrderSetting::DayFirst);
    ~frmSplash() override;

    QFrame* Picture1;
    QLabel* Label1;

    /// How the run ended; NotRun until it has run, and after an error that
    /// stopped it. A failure that reading the dates month first would mend
    /// is left for the dialog to ask about, unreported.
    const ConversionReport& outcome() const { return outcome_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void StartRun();
    void Form_Activate();
    void ReadAcctInfo();
    void ConvertQIFFile();

    Services& services_;
    QString sQIFPath;
    QString sTSWPath;
    QString sAcctName;
    QString sAcctListPath;
    std::unique_ptr<CAcctInfo> cAcct;
    DateOrderSetting dateOrder_;
    ConversionReport outcome_;
    bool ran_ = false;
};

}  // namespace qifimport
