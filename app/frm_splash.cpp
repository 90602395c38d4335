#include "app/frm_splash.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "app/frm_convert_import.h"
#include "app/layout.h"
#include "app/main_module.h"
#include "app/services.h"
#include "common/utf8.h"
#include "conversion/account_list.h"
#include "statement/tsw_file.h"

namespace qifimport {

frmSplash::frmSplash(Services& services, frmConvertImport& dialog, DateOrderSetting dateOrder)
    : QDialog(&dialog, Qt::Dialog | Qt::FramelessWindowHint),
      services_(services),
      dateOrder_(dateOrder) {
    setObjectName(QStringLiteral("frmSplash"));
    setModal(true);
    setFixedSize(layout::TwipsX(*this, 4695), layout::TwipsY(*this, 615));

    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setGeometry(rect());
    Label1 = new QLabel(QStringLiteral("Converting QIF File........"), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(layout::DialogFont(9.75));
    layout::Place(*Label1, 1320, 120, 2175, 255);
    layout::FitLabel(*Label1, width() - layout::TwipsX(*this, 60), height());

    // Form_Load: copy the request. The paths are trimmed the way the dialog
    // trimmed them for its checks.
    sQIFPath = layout::TrimPath(dialog.Text1->text());
    sTSWPath = layout::TrimPath(dialog.Text2->text());
    sAcctName = dialog.Combo1->currentText();
    sAcctListPath = dialog.sOLAccntListFile;
    MainModule::MakeWindowTopmost(services_.platform, *this);
}

frmSplash::~frmSplash() = default;

// The run blocks the user-interface thread, so it starts only once the
// window has been painted on screen (and the modal loop runs); should no
// paint come, it starts all the same a moment later.
void frmSplash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(500, this, &frmSplash::StartRun);
}

void frmSplash::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QTimer::singleShot(0, this, &frmSplash::StartRun);
}

void frmSplash::StartRun() {
    if (!ran_) {
        ran_ = true;
        Form_Activate();
    }
}

void frmSplash::Form_Activate() {
    outcome_ = {};
    try {
        repaint();
        services_.platform.PumpEvents();
        cAcct = std::make_unique<CAcctInfo>();
        ReadAcctInfo();
        services_.platform.Pause(1000);
        ConvertQIFFile();
    } catch (...) {
        outcome_ = {};
        services_.messages.Show("Conversion aborted due to error.", style::kNotice, kMessageTitle);
    }
    cAcct.reset();
    done(QDialog::Accepted);
}

void frmSplash::ReadAcctInfo() {
    if (sAcctListPath.isEmpty()) {
        return;
    }
    qifimport::ReadAcctInfo(layout::ToPath(sAcctListPath), sAcctName.toStdString(), *cAcct);
}

void frmSplash::ConvertQIFFile() {
    if (sQIFPath.isEmpty()) {
        return;
    }
    Messages& messages = services_.messages;
    CQIFFile reader(
        [&messages] { return std::make_unique<CTSWFile>(Libxml2ParserFactory(), &messages); });
    reader.SetDateOrder(dateOrder_);
    if (reader.OpenFile(layout::ToPath(sQIFPath))) {
        reader.ConvertQIFtoTSW(layout::ToPath(sTSWPath), *cAcct);
    }
    outcome_ = reader.Report();
    if (!outcome_.converted() && !outcome_.monthFirstWouldConvert) {
        messages.Show(FailureMessage(outcome_, sQIFPath.toStdString(), sTSWPath.toStdString()),
                      style::kNotice, kMessageTitle);
    }
}

}  // namespace qifimport
