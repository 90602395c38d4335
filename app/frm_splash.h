#pragma once

#include <QDialog>
#include <QString>

#include <memory>

#include "common/records.h"

class QFrame;
class QLabel;

namespace qifimport {

struct Services;
class frmConvertImport;

/// The run window: shown modally by the import dialog, it looks the chosen
/// account up, waits one second, converts the QIF file, reports a failed
/// conversion and closes itself. It hands no result back.
class frmSplash : public QDialog {
    Q_OBJECT
  public:
    /// Copies the conversion request from the dialog (Form_Load).
    frmSplash(Services& services, frmConvertImport& dialog);
    ~frmSplash() override;

    QFrame* Picture1;
    QLabel* Label1;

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
    bool ran_ = false;
};

}  // namespace qifimport
