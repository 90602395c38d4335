// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frm_splash.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "app/frm_convert_import.h"
#include "app/layout.h"
#include "app/main_module.h"
#include "app/messages.h"
#include "app/paths.h"
#include "app/services.h"
#include "common/utf8.h"
#include "conversion/account_list.h"
#include "statement/tsw_file.h"

namespace qifimport {

frmSplash::frmSplash(Services& services, frmConvertImport& dialog, RunOptions options)
    : QDialog(&dialog, Qt::Dialog | Qt::FramelessWindowHint),
      services_(services),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("frmSplash"));
    setModal(true);
    setFixedSize(layout::TwipsX(*this, 4695), layout::TwipsY(*this, 615));

    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setGeometry(rect());
    Label1 = new QLabel(text::Converting(), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(layout::DialogFont(9.75));
    layout::Place(*Label1, 1320, 120, 2175, 255);
    layout::FitLabel(*Label1, width() - layout::TwipsX(*this, 60), height());

    // Form_Load: copy the request. The paths are trimmed the way the dialog
    // trimmed them for its checks.
    sQIFPath = TrimPath(dialog.Text1->text());
    sTSWPath = TrimPath(dialog.Text2->text());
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
        if (options_.write) {
            // The account was looked up when the file was read.
            WriteStatement();
        } else {
            cAcct = std::make_unique<CAcctInfo>();
            // No statement is ever written for an account the list does
            // not hold: it would reach Tallystone without an account number.
            const bool found = ReadAcctInfo();
            services_.platform.Pause(1000);
            if (found) {
                account_ = *cAcct;
                ConvertQIFFile();
            }
        }
    } catch (...) {
        outcome_ = {};
        services_.messages.Show(text::ConversionAborted(), style::kNotice, kMessageTitle);
    }
    cAcct.reset();
    done(QDialog::Accepted);
}

bool frmSplash::ReadAcctInfo() {
    const std::string name = sAcctName.toStdString();
    if (!sAcctListPath.isEmpty() && qifimport::ReadAcctInfo(ToPath(sAcctListPath), name, *cAcct)) {
        return true;
    }
    // The dialog checked the list before the run; it changed since.
    const std::string list = utf8::FromPath(services_.accountListFile);
    services_.messages.Show(sAcctListPath.isEmpty() ? text::NoAccountList(name, list)
                                                    : text::AccountNotListed(name, list),
                            style::kNotice, kMessageTitle);
    return false;
}

void frmSplash::ConvertQIFFile() {
    if (sQIFPath.isEmpty()) {
        return;
    }
    Messages& messages = services_.messages;
    std::unique_ptr<CQIFFile> own;
    CQIFFile* reader = options_.reader;
    if (reader == nullptr) {
        own = std::make_unique<CQIFFile>(
            [&messages] { return std::make_unique<CTSWFile>(Libxml2ParserFactory(), &messages); },
            services_.fileOps);
        reader = own.get();
    }
    reader->SetDateOrder(options_.dateOrder);
    reader->SetDecimalMark(options_.decimalMark);
    reader->SetOverwrite(options_.overwrite);
    reader->SetQifAccount(options_.qifAccount);
    reader->SetCsvProfiles(options_.csvProfiles);
    reader->SetCsvProfile(options_.csvProfile);
    // The user's answer to the question about a CSV file's dates.
    reader->SetCsvDateOrder(options_.dateOrder == DateOrderSetting::MonthFirst ? CsvDateOrder::Mdy
                            : options_.dateOrder == DateOrderSetting::DayFirst
                                ? std::optional<CsvDateOrder>(CsvDateOrder::Dmy)
                                : std::nullopt);
    // A statement of nothing would replace the one before and be imported
    // for nothing.
    reader->SetRequireTransactions(true);
    if (reader->OpenFile(ToPath(sQIFPath))) {
        reader->ReadQIF(*cAcct);
    }
    outcome_ = reader->Report();
    const bool question = outcome_.status == ConversionStatus::SeveralAccounts ||
                          outcome_.status == ConversionStatus::DateOrderQuestion ||
                          outcome_.status == ConversionStatus::DecimalMarkQuestion ||
                          outcome_.status == ConversionStatus::CsvProfileNeeded;
    if (!outcome_.readable() && !question) {
        // Read day first as the user answered, though the file reads whole
        // month first: the date that fails is one the other way round.
        const bool dayFirstAsAnswered = outcome_.status == ConversionStatus::NotQif &&
                                        outcome_.monthFirstWouldConvert &&
                                        options_.dateOrder == DateOrderSetting::DayFirst;
        messages.Show(dayFirstAsAnswered ? text::DatesReadDayFirst(sQIFPath.toStdString(), outcome_)
                                         : FailureMessage(outcome_, sQIFPath.toStdString(),
                                                          sTSWPath.toStdString()),
                      style::kNotice, kMessageTitle);
    }
}

void frmSplash::WriteStatement() {
    CQIFFile* reader = options_.reader;
    if (reader == nullptr) {
        return;
    }
    account_ = options_.account;
    reader->SetOverwrite(options_.overwrite);
    reader->WriteTSW(ToPath(sTSWPath), account_, options_.keep, options_.closingBalance);
    outcome_ = reader->Report();
    if (!outcome_.converted()) {
        services_.messages.Show(
            FailureMessage(outcome_, sQIFPath.toStdString(), sTSWPath.toStdString()),
            style::kNotice, kMessageTitle);
    }
}

}  // namespace qifimport
