#include "app/frm_convert_import.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <ctime>

#include "app/frm_choose_account.h"
#include "app/frm_review.h"
#include "app/frm_splash.h"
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

// The question for the reason the dates may be read the other way.
std::string DateQuestionText(const QString& qif, const ConversionReport& outcome) {
    switch (outcome.dateQuestion) {
        case DateQuestion::FailsDayFirst:
            return text::MonthFirstQuestion(qif.toStdString(), outcome);
        case DateQuestion::InOrderBothWays:
            return text::InOrderBothWaysQuestion(qif.toStdString(), outcome);
        case DateQuestion::InOrderOnlyMonthFirst:
        case DateQuestion::None:
            break;
    }
    return text::InOrderMonthFirstQuestion(qif.toStdString(), outcome);
}

// The dialog's own icon: a statement page with an arrow into it.
QIcon DialogIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 3.5, 19, 25));
    for (int y = 9; y <= 23; y += 4) {
        p.drawLine(QPointF(13, y), QPointF(25, y));
    }
    p.setPen(QPen(QColor(20, 120, 60), 3));
    p.drawLine(QPointF(2, 16), QPointF(12, 16));
    p.setBrush(QColor(20, 120, 60));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(10, 10), QPointF(17, 16), QPointF(10, 22)}));
    return QIcon(pixmap);
}

}  // namespace

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

// A link that has the focus shows it, as a button does.
void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = contentsRect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

void FocusButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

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
    Browse[1] = button("Browse", 1, QStringLiteral("&Browse"));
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
        }
    } else if (list.status == AccountList::Status::Ignored) {
        // The list lies in a folder every user may write to; one that is not
        // the user's own could name somebody else's accounts. The advice
        // fits who may remove it.
        const bool othersMayChange = list.why == OwnFileRead::Why::OthersMayChange;
        Notice(QString::fromStdString(
            !list.ownedByUser && list.why == OwnFileRead::Why::AnotherUser
                ? text::ListOfAnotherUser(path, UserName(list.owner))
            : othersMayChange && list.ownedByUser ? text::ListOthersMayChange(path)
                                                  : text::ListIgnored(path, list.ignoredReason)));
    }
}

bool frmConvertImport::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        Form_Activate();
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
                          QStringLiteral("QIF File [*.QIF]|*.QIF|All Files (*.*)|*.*"), false);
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

ConversionReport frmConvertImport::RunConversion(const RunOptions& options, CAcctInfo* account) {
    Command[1]->setEnabled(false);
    services_.platform.SetWaitPointer(true);
    ConversionReport outcome;
    {
        frmSplash splash(services_, *this, options);
        splash.exec();
        outcome = splash.outcome();
        if (account != nullptr) {
            *account = splash.account();
        }
    }
    services_.platform.SetWaitPointer(false);
    Command[1]->setEnabled(true);
    return outcome;
}

ConversionReport frmConvertImport::Convert(const QString& qif, CQIFFile& reader,
                                           CAcctInfo& account) {
    RunOptions options;
    options.overwrite = overwrite_;
    options.reader = &reader;
    ConversionReport outcome = RunConversion(options, &account);
    // Each answer settles one question, so the file is read again at most
    // once for each: the account, the order of the dates, the decimal mark.
    for (int asked = 0; asked < 3; ++asked) {
        if (outcome.status == ConversionStatus::SeveralAccounts) {
            WindowAccountChoice window;
            AccountChoice& choice =
                services_.accountChoice != nullptr ? *services_.accountChoice : window;
            const auto chosen = choice.Choose(this, qif, outcome.accounts);
            if (!chosen || *chosen >= outcome.accounts.size()) {
                return outcome;  // cancelled: back to the dialog
            }
            options.qifAccount = outcome.accounts[*chosen].id;
        } else if (outcome.status == ConversionStatus::DateOrderQuestion) {
            const bool monthFirst =
                services_.messages.Show(DateQuestionText(qif, outcome), style::kQuestion,
                                        kMessageTitle) == answer::kYes;
            options.dateOrder =
                monthFirst ? DateOrderSetting::MonthFirst : DateOrderSetting::DayFirst;
        } else if (outcome.status == ConversionStatus::DecimalMarkQuestion) {
            const bool comma =
                services_.messages.Show(text::DecimalCommaQuestion(qif.toStdString(), outcome),
                                        style::kQuestion, kMessageTitle) == answer::kYes;
            options.decimalMark = comma ? DecimalMarkSetting::Comma : DecimalMarkSetting::Point;
        } else {
            break;
        }
        outcome = RunConversion(options, &account);
    }
    return outcome;
}

std::optional<ReviewResult> frmConvertImport::Review(const QString& qif, const CQIFFile& reader,
                                                     const CAcctInfo& account,
                                                     const LedgerRead& given) {
    ReviewInput input;
    input.account = account;
    input.statement = &reader.statement();
    input.qifFile = qif.toStdString();
    input.ledgerProblem = given.problem;
    input.marks = ReviewMarksOf(MatchStatement(given.entries, reader.statement()));
    if (ReviewOnlyWhenNeeded(services_.settings) && !NeedsAttention(input)) {
        return ReviewResult{true, {}, std::nullopt};  // straight on, every transaction
    }
    WindowReview window;
    qifimport::Review& review = services_.review != nullptr ? *services_.review : window;
    ReviewResult result = review.Show(this, input, services_.settings);
    if (!result.import) {
        return std::nullopt;  // Back: nothing written
    }
    return result;
}

void frmConvertImport::Remember(Ledger& ledger, const CAcctInfo& account,
                                const Statement& statement, const std::vector<bool>& keep,
                                const QString& tsw) {
    const std::string name = utf8::FromPath(ToPath(tsw).filename());
    const LedgerWrite written =
        ledger.Append(LedgerKey::Of(account),
                      EntriesFor(statement, keep, name, HandedOffTime(std::time(nullptr))));
    if (written.failed()) {
        Notice(QString::fromStdString(text::NotRemembered(written.problem)));
    }
}

bool frmConvertImport::HandOff(const QString& tsw, const ConversionReport& outcome) {
    const std::string shown = tsw.toStdString();
    FileOps& ops = services_.fileOps != nullptr ? *services_.fileOps : SystemFileOps();
    const std::filesystem::path statement = ToPath(tsw);
    // Tallystone opens the file a moment after it starts, when another
    // conversion to the same path may have put its own statement there. It
    // is handed a name of this run's own instead, made at once: a second
    // link to the statement, or a copy of it where links cannot be made.
    // Where neither can be made it is handed the path itself, checked just
    // before the start, as the nearest the folder allows.
    RemoveStaleHandOffNames(FolderOf(statement), ops);
    const HandOffFile own = MakeHandOffName(statement, outcome.statementFile, ops);
    if (own.kind == HandOffFile::Kind::Replaced) {
        Notice(QString::fromStdString(text::ReplacedMeanwhile(shown)));
        return false;  // this run's statement is gone: the user may convert again
    }
    // A name that was not handed to anything goes again.
    const auto unused = [&] {
        if (own.made()) {
            ops.Remove(own.path);
        }
    };
    const QString executable = MainModule::GetAssociatedExecutable(services_.platform, "TSW");
    if (executable.isEmpty()) {
        unused();
        Notice(QString::fromStdString(text::NotAssociated(shown)));
        return true;
    }
    const QString handed =
        own.made() ? QDir::toNativeSeparators(QString::fromStdString(utf8::FromPath(own.path)))
                   : tsw;
    const QString shortPath = services_.platform.ShortPath(handed);
    if (shortPath.isEmpty()) {
        unused();
        Notice(QString::fromStdString(text::NoShortPath(shown)));
        return true;
    }
    if (!own.made() && outcome.statementFile.known() &&
        IdentityAt(statement, ops) != outcome.statementFile) {
        Notice(QString::fromStdString(text::ReplacedMeanwhile(shown)));
        return false;
    }
    if (!services_.platform.StartProgram(executable, shortPath)) {
        unused();
        Notice(QString::fromStdString(text::NotStarted(executable.toStdString(), shown)));
    }
    return true;
}

void frmConvertImport::ConvertAndImport() {
    // A second OK while the first is under way would convert twice.
    if (running_ || !ValidateInput()) {
        return;
    }
    running_ = true;
    const bool done = ReadReviewAndImport();
    running_ = false;
    if (done) {
        close();
    }
}

bool frmConvertImport::ReadReviewAndImport() {
    const QString qif = TrimPath(Text1->text());
    const QString tsw = TrimPath(Text2->text());
    Messages& messages = services_.messages;
    CQIFFile reader(
        [&messages] { return std::make_unique<CTSWFile>(Libxml2ParserFactory(), &messages); },
        services_.fileOps);
    CAcctInfo account;
    const ConversionReport read = Convert(qif, reader, account);

    services_.settings.Write(kSection, QStringLiteral("QIFDir"), GetFolderPart(qif));
    services_.settings.Write(kSection, QStringLiteral("TSWDir"), GetFolderPart(tsw));

    // The run window has said what went wrong, or the user cancelled a
    // question; the dialog stays for the user to put it right.
    if (read.status != ConversionStatus::Read) {
        return false;
    }
    Ledger ledger(services_.ledgerFolder.empty() ? DefaultLedgerFolder() : services_.ledgerFolder,
                  services_.fileOps != nullptr ? *services_.fileOps : SystemFileOps());
    const LedgerRead given = ledger.Read(LedgerKey::Of(account));
    const std::optional<ReviewResult> reviewed = Review(qif, reader, account, given);
    if (!reviewed) {
        return false;
    }
    const std::vector<bool>& keep = reviewed->keep;
    if (!keep.empty() && std::find(keep.begin(), keep.end(), true) == keep.end()) {
        return false;  // nothing kept: nothing to write or hand off
    }
    RunOptions options;
    options.overwrite = overwrite_;
    options.reader = &reader;
    options.write = true;
    options.account = account;
    options.keep = keep;
    options.closingBalance = reviewed->closingBalance;
    const ConversionReport outcome = RunConversion(options);
    // Only a statement this run wrote is handed over: after a failure the
    // file at the path is an older one (or the QIF file itself), and
    // importing it would bring transactions in twice.
    if (!outcome.converted() || !HandOff(tsw, outcome)) {
        return false;
    }
    // Handed off, or the user was told to import it by hand: either way
    // the account has been given these transactions.
    Remember(ledger, account, reader.statement(), keep, tsw);
    return true;
}

}  // namespace qifimport
