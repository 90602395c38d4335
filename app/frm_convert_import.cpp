// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frm_convert_import.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include "app/layout.h"
#include "app/main_module.h"
#include "app/messages.h"
#include "app/paths.h"
#include "common/file_exists.h"
#include "common/file_io.h"
#include "common/utf8.h"
#include "conversion/account_list.h"
#include "statement/tsw_file.h"

namespace qifimport {

namespace {

const QString kSection = QStringLiteral("Folders");

}  // namespace

frmConvertImport::frmConvertImport(Services& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("frmConvertImport"));
    // A fixed dialog: a title, a close box, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Import Bank Statement"));
    setWindowIcon(DialogIcon());
    setFont(layout::DialogFont(8.25));
    setFixedSize(layout::TwipsX(*this, 6480), layout::TwipsY(*this, 4230));
    MakeControls();
    FitToTheFont();
    SetUpKeyboard();
    Form_Load();
    MainModule::MakeWindowTopmost(services_.platform, *this);
    Command[0]->setFocus();
}

void frmConvertImport::MakeControls() {
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto button = [this](const char* name, int index, const QString& text) {
        auto* b = new FocusButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setProperty("index", index);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Label5 = label("Label5", text::Introduction());
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout::Place(*Label5, 240, 240, 5415, 735);
    Label1 = label("Label1", QStringLiteral("QIF File to Convert:"));
    layout::Place(*Label1, 240, 1080, 2055, 255);
    Text1 = edit("Text1");
    layout::Place(*Text1, 240, 1320, 5175, 315);
    Browse[0] = button("Browse", 0, QStringLiteral("&Browse"));
    layout::Place(*Browse[0], 5520, 1320, 855, 315);
    Label2 = label("Label2", QStringLiteral("Save Converted File As:"));
    layout::Place(*Label2, 240, 1800, 1815, 255);
    Text2 = edit("Text2");
    layout::Place(*Text2, 240, 2040, 5175, 315);
    Browse[1] = button("Browse", 1, QStringLiteral("B&rowse"));  // an access key of its own
    layout::Place(*Browse[1], 5520, 2040, 855, 315);
    Label3 = label("Label3", QStringLiteral("Tallystone Account to Import into:"));
    layout::Place(*Label3, 240, 2520, 2775, 255);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    // Account names are matched exactly: completion must not change the
    // letter case of what the user typed.
    Combo1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    layout::Place(*Combo1, 240, 2760, 5175, 315);
    Label4 =
        new LinkLabel(QStringLiteral("What if my account doesn't appear in the above list?"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(layout::DialogFont(8.25, true));
    QPalette linkPalette = Label4->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Highlight));
    Label4->setPalette(linkPalette);
    Label4->setCursor(Qt::PointingHandCursor);
    layout::Place(*Label4, 240, 3135, 3855, 255);
    Command[0] = button("Command", 0, QStringLiteral("OK"));
    layout::Place(*Command[0], 1680, 3720, 975, 375);
    Command[1] = button("Command", 1, QStringLiteral("Cancel"));
    layout::Place(*Command[1], 2760, 3720, 975, 375);
    Command[2] = button("Command", 2, QStringLiteral("&Help"));
    layout::Place(*Command[2], 3840, 3720, 975, 375);
}

void frmConvertImport::FitToTheFont() {
    const int right = width() - layout::TwipsX(*this, 105);
    for (QLabel* l : {Label1, Label2, Label3, static_cast<QLabel*>(Label4)}) {
        layout::FitLabel(*l, right, height());
    }
    layout::FitLabel(*Label5, right, Label1->geometry().top());
    // Where the font wraps the introduction into more lines than fit above
    // Label1, everything below moves down by what is missing and by the
    // space the introduction was given above Label1.
    const int missing = Label5->heightForWidth(Label5->width()) - Label5->height();
    if (missing > 0) {
        constexpr int kSpaceAboveLabel1 = 1080 - (240 + 735);  // twips
        layout::MakeRoom(*this, Label1->geometry().top(),
                         missing + layout::TwipsY(*this, kSpaceAboveLabel1));
        Label5->resize(Label5->width(), Label5->height() + missing);
    }
}

void frmConvertImport::SetUpKeyboard() {
    // Labels take no focus but the link, which Tab reaches after the
    // account box; the rest follow the tab indexes.
    for (QLabel* l : {Label1, Label2, Label3, Label5}) {
        l->setFocusPolicy(Qt::NoFocus);
    }
    Label4->setFocusPolicy(Qt::TabFocus);
    QWidget* order[] = {Command[0], Text1,      Browse[0],  Text2,    Combo1,
                        Label4,     Command[1], Command[2], Browse[1]};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    for (int i = 0; i < 2; ++i) {
        connect(Browse[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Browse_Click(i); });
    }
    for (int i = 0; i < 3; ++i) {
        connect(Command[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_Click(i); });
    }
    connect(Label4, &LinkLabel::clicked, this, &frmConvertImport::Label4_Click);
    // F1 is help, as in every program.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &frmConvertImport::ShowHelp);
}

void frmConvertImport::Form_Load() {
    const AccountList list = ReadAccountList(services_.accountListFile);
    for (const auto& name : list.Names()) {
        Combo1->addItem(QString::fromStdString(name));
    }
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    const std::string path =
        QDir::toNativeSeparators(QString::fromStdString(utf8::FromPath(services_.accountListFile)))
            .toStdString();
    if (list.status == AccountList::Status::Read) {
        // The lines that name an account are offered even when others are
        // malformed; those are reported once.
        sOLAccntListFile = QString::fromStdString(path);
        if (!list.malformedLines.empty()) {
            Notice(QString::fromStdString(text::ListHasMalformedLines(path, list.malformedLines)));
        } else if (list.entries.empty()) {
            Notice(QString::fromStdString(text::NoAccountsListedYet(path)));
        }
    } else if (list.status == AccountList::Status::Missing) {
        // Started from the menu or "Open with" before Tallystone ever
        // started an import: the box would stay empty without a word.
        Notice(QString::fromStdString(text::NoAccountsListedYet(path)));
    } else if (list.status == AccountList::Status::Ignored) {
        // The list lies in a folder every user may write to; one that is not
        // the user's own could name somebody else's accounts. The advice
        // fits who may remove it.
        const bool othersMayChange = list.why == OwnFileRead::Why::OthersMayChange;
        Notice(QString::fromStdString(!list.ownedByUser && list.why == OwnFileRead::Why::AnotherUser
                                          ? text::ListOfAnotherUser(path, UserName(list.owner))
                                      : othersMayChange && list.ownedByUser
                                          ? text::ListOthersMayChange(path)
                                          : text::ListIgnored(path, list.ignoredReason)));
    }
}

bool frmConvertImport::event(QEvent* event) {
    // Kept on top once the activation is over, not from inside it: the
    // system's call may itself activate or reorder windows, and so come
    // back here. One call is pending at most.
    if (event->type() == QEvent::WindowActivate && !activatePending_) {
        activatePending_ = true;
        QTimer::singleShot(0, this, [this] {
            activatePending_ = false;
            Form_Activate();
        });
    }
    return QWidget::event(event);
}

void frmConvertImport::Form_Activate() {
    MainModule::MakeWindowTopmost(services_.platform, *this);
}

void frmConvertImport::Browse_Click(int index) {
    if (index == 0) {
        BrowseForQIFFile();
    } else if (index == 1) {
        BrowseForTSWFile();
    }
}

void frmConvertImport::Command_Click(int index) {
    if (index == 0) {
        ConvertAndImport();
    } else if (index == 1) {
        close();
    } else if (index == 2) {
        ShowHelp();
    }
}

void frmConvertImport::BrowseForQIFFile() {
    const QString path = ShowQIFOpenDialog();
    if (path.isEmpty()) {
        return;
    }
    services_.platform.PumpEvents();
    ShowQIFFile(path);
}

void frmConvertImport::SetQIFFile(const QString& path) {
    const QString absolute =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // The file dialog opens on it next time, as on a file it had picked.
    dlgCommonDialog.fileName = absolute;
    ShowQIFFile(absolute);
}

void frmConvertImport::ShowQIFFile(const QString& path) {
    Text1->setText(path);
    Text2->setText(GetPathStem(path) + QStringLiteral("TSW"));
}

void frmConvertImport::BrowseForTSWFile() {
    const QString path = ShowTSWSaveDialog();
    if (path.isEmpty()) {
        return;
    }
    services_.platform.PumpEvents();
    Text2->setText(path);
}

QString frmConvertImport::ShowQIFOpenDialog() {
    return ShowFileDialog(QStringLiteral("QIFDir"), Text1->text(),
                          QStringLiteral("Select QIF File"),
                          QStringLiteral("Bank Files [*.QIF;*.CSV]|*.QIF;*.CSV|QIF File "
                                         "[*.QIF]|*.QIF|CSV File [*.CSV]|*.CSV|All Files "
                                         "(*.*)|*.*"),
                          false);
}

QString frmConvertImport::ShowTSWSaveDialog() {
    return ShowFileDialog(QStringLiteral("TSWDir"), Text2->text(),
                          QStringLiteral("Select TSW File"),
                          QStringLiteral("TSW File [*.TSW]|*.TSW"), true);
}

QString frmConvertImport::ShowFileDialog(const QString& setting, const QString& compareWith,
                                         const QString& title, const QString& filter, bool save) {
    const QString folder = TrimPath(services_.settings.Read(kSection, setting));
    // The dialog opens on the file its box names, as picked or derived.
    dlgCommonDialog.fileName = TrimPath(compareWith);
    dlgCommonDialog.title = title;
    dlgCommonDialog.filter = filter;
    if (dlgCommonDialog.fileName.isEmpty()) {
        dlgCommonDialog.initialFolder = folder.isEmpty() ? StartFolder() : folder;
    }
    const auto chosen = services_.fileDialogs.Show(this, dlgCommonDialog, save);
    return chosen ? *chosen : QString();
}

QString frmConvertImport::StartFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) {
        return QDir::toNativeSeparators(downloads);
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

QString frmConvertImport::GetPathStem(const QString& path) {
    const auto separator =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
    const auto dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= separator) {
        return path + QLatin1Char('.');
    }
    return path.left(dot + 1);
}

QString frmConvertImport::GetFolderPart(const QString& path) {
    const auto separator = path.lastIndexOf(QDir::separator());
    return separator < 0 ? QString() : path.left(separator + 1);
}

int frmConvertImport::Notice(const QString& text) {
    return services_.messages.Show(text.toStdString(), style::kNotice, kMessageTitle);
}

bool frmConvertImport::AccountIsListed(const QString& name) {
    // Read again: the list is the accounting product's, and may have been
    // written anew since the dialog opened.
    const AccountList list = ReadAccountList(services_.accountListFile);
    const std::string path =
        QDir::toNativeSeparators(QString::fromStdString(utf8::FromPath(services_.accountListFile)))
            .toStdString();
    if (list.status != AccountList::Status::Read) {
        Notice(QString::fromStdString(text::NoAccountList(name.toStdString(), path)));
        return false;
    }
    if (list.Find(name.toStdString()) == nullptr) {
        Notice(QString::fromStdString(text::AccountNotListed(name.toStdString(), path)));
        return false;
    }
    return true;
}

bool frmConvertImport::ValidateInput() {
    const QString qif = TrimPath(Text1->text());
    const QString tsw = TrimPath(Text2->text());
    if (!FileExists(ToPath(qif))) {
        Notice(QString::fromStdString(text::NoQifFile()));
        return false;
    }
    if (!CTSWFile::IsStatementName(ToPath(tsw))) {
        Notice(QString::fromStdString(text::NoStatementName()));
        return false;
    }
    overwrite_ = Overwrite::None();
    if (FileExists(ToPath(tsw))) {
        // Only this file may be replaced: one that another conversion puts
        // there meanwhile is kept.
        const FileIdentity agreed = IdentityAt(ToPath(tsw));
        if (services_.messages.Show(text::OverwriteQuestion(), style::kQuestion, kMessageTitle) ==
            answer::kNo) {
            return false;
        }
        overwrite_ = Overwrite::Only(agreed);
    }
    const QString account = Combo1->currentText();
    if (TrimPath(account).isEmpty()) {
        Notice(QString::fromStdString(text::NoAccount()));
        return false;
    }
    // No statement is written for an account the list does not hold: it
    // would reach Tallystone without its number.
    return AccountIsListed(account);
}

void frmConvertImport::ShowHelp() {
    OpenHelpTopic(QStringLiteral("olb_oz_additions/task_qif_ofx_convert.htm"));
}

void frmConvertImport::Label4_Click() {
    OpenHelpTopic(QStringLiteral("olb_oz_additions/task_qif_ofx_convert_accounts.htm"));
}

void frmConvertImport::OpenHelpTopic(const QString& topic) {
    // "<help file>::/<topic>".
    const QString file = MainModule::GetHelpFile(services_.platform);
    services_.platform.ShowHelp(this,
                                QDir::toNativeSeparators(file) + QStringLiteral("::/") + topic);
}

void frmConvertImport::RememberFolders(const QString& qif, const QString& tsw) {
    services_.settings.Write(kSection, QStringLiteral("QIFDir"), GetFolderPart(qif));
    services_.settings.Write(kSection, QStringLiteral("TSWDir"), GetFolderPart(tsw));
}

}  // namespace qifimport
