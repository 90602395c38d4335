// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frm_review.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/services.h"

namespace qifimport {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* PlainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

frmReview::frmReview(QWidget* owner, const ReviewInput& input, SettingsStore& settings)
    : QDialog(owner), account_(input.account), settings_(settings) {
    setObjectName(QStringLiteral("frmReview"));
    setWindowTitle(QStringLiteral("Review the Import"));
    // A static empty list gives the reference something to bind to that outlives the constructor
    // when there is no statement, so the model is built from an empty list of transactions.
    static const std::vector<StatementTransaction> kNone;
    const auto& transactions = input.statement != nullptr ? input.statement->transactions : kNone;
    // The model is made first because MakeTable puts it into the view and Update, run from LayOut,
    // reads its totals.
    model_ = new ReviewTableModel(transactions, input.marks, this);
    MakeHeading(input);
    MakeTable();
    MakeControls();
    // Setting the text fires textChanged, which MakeControls connected to Update, so Update
    // already runs here; every widget it touches has been made by then, which is why the three
    // Make calls come first.
    if (input.statement != nullptr && input.statement->closingBalance) {
        // The bank file gives its balance: it goes into the statement
        // unless the user changes it.
        ClosingBalance->setText(Q(input.statement->closingBalance->Text()));
    }
    LayOut();
    // With the focus on the table, Space and the arrow keys act on the rows at once.
    Transactions->setFocus();
}

// Warnings are gathered in a fixed order: the caller's, then the statement's, then the note about
// earlier imports. Each goes on its own line, so "a" and "b" show as "Warning: a", a line break,
// then "Warning: b". The label is hidden when there are none.
void frmReview::MakeHeading(const ReviewInput& input) {
    Summary = PlainLabel(this, "Summary");
    Summary->setText(SummaryText(input));
    Warnings = PlainLabel(this, "Warnings");
    std::vector<std::string> warnings = input.warnings;
    if (input.statement != nullptr) {
        warnings.insert(warnings.end(), input.statement->warnings.begin(),
                        input.statement->warnings.end());
    }
    if (!input.ledgerProblem.empty()) {
        warnings.push_back("earlier imports could not be read: " + input.ledgerProblem +
                           "; possible repeats are not marked");
    }
    QString warningText;
    for (const auto& warning : warnings) {
        warningText += (warningText.isEmpty() ? QString() : QStringLiteral("\n")) +
                       QStringLiteral("Warning: ") + Q(warning);
    }
    Warnings->setText(warningText);
    Warnings->setVisible(!warnings.empty());
    Warnings->setStyleSheet(QStringLiteral("color: #8a4b00;"));
    // Money starts empty; Update writes the ticked count and the money lines into it.
    Money = PlainLabel(this, "Money");
}

// Needs Transactions to exist, so it may only be called from MakeTable onward. The 16 pixels are
// added to every sample's width.
int frmReview::TextWidth(const char* sample) const {
    // Measured in the font the table shows, so that columns fit at any
    // resolution; the check box takes room of its own.
    return Transactions->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 16;
}

void frmReview::MakeTable() {
    Transactions = new QTableView(this);
    Transactions->setObjectName(QStringLiteral("Transactions"));
    Transactions->setModel(model_);
    Transactions->setSelectionBehavior(QAbstractItemView::SelectRows);
    Transactions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Transactions->verticalHeader()->setVisible(false);
    // Fixed row heights keep 100,000 rows as quick to open as ten.
    Transactions->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Transactions->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = Transactions->horizontalHeader();
    // One em is the width of 'M' in the table's font; the Date column gets two of them beyond its
    // sample.
    const int em = Transactions->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    header->resizeSection(ReviewTableModel::Date, TextWidth("2024-03-01") + 2 * em);
    header->resizeSection(ReviewTableModel::Payee, TextWidth("Riverside Property Management"));
    header->resizeSection(ReviewTableModel::Memo, TextWidth("Quarterly bill March"));
    header->resizeSection(ReviewTableModel::Number, TextWidth("Check no."));
    header->resizeSection(ReviewTableModel::AmountColumn, TextWidth("-1,234,567.00"));
    // The last column, which is not sized here, takes whatever width the window has left.
    header->setStretchLastSection(true);
    // The filter lets eventFilter see Space before the view handles it.
    Transactions->installEventFilter(this);
    // Starting on the first row lets Space tick without a click; on an empty model the index is
    // invalid and eventFilter then finds no row.
    Transactions->setCurrentIndex(model_->index(0, 0));
    // Each change of a tick recomputes the money lines, the note and whether Import may be
    // pressed.
    connect(model_, &ReviewTableModel::keepChanged, this, &frmReview::Update);
}

void frmReview::MakeControls() {
    balanceLabel_ = new QLabel(QStringLiteral("&The balance your bank shows at the end of "
                                              "this period (optional):"),
                               this);
    ClosingBalance = new QLineEdit(this);
    ClosingBalance->setObjectName(QStringLiteral("ClosingBalance"));
    // The '&' in the label gives it a shortcut key, and the buddy sends the focus to
    // ClosingBalance.
    balanceLabel_->setBuddy(ClosingBalance);
    connect(ClosingBalance, &QLineEdit::textChanged, this, &frmReview::Update);
    BalanceProblem = PlainLabel(this, "BalanceProblem");
    BalanceProblem->setVisible(false);
    Nothing = PlainLabel(this, "Nothing");
    Nothing->setText(QStringLiteral(
        "Nothing is ticked: nothing will be written or handed to the accounting product."));

    OnlyWhenNeeded =
        new QCheckBox(QStringLiteral("&Show this only when something needs attention"), this);
    OnlyWhenNeeded->setObjectName(QStringLiteral("OnlyWhenNeeded"));
    // The box starts from the stored setting, and each toggle writes the setting at once, whether
    // the user then presses Import or Back.
    OnlyWhenNeeded->setChecked(ReviewOnlyWhenNeeded(settings_));
    connect(OnlyWhenNeeded, &QCheckBox::toggled, this,
            [this](bool on) { SetReviewOnlyWhenNeeded(settings_, on); });

    Import = new QPushButton(QStringLiteral("&Import"), this);
    Import->setObjectName(QStringLiteral("Import"));
    // As the default button, Import answers Enter, but only while Update leaves it enabled.
    Import->setDefault(true);
    Back = new QPushButton(QStringLiteral("&Back"), this);
    Back->setObjectName(QStringLiteral("Back"));
    connect(Import, &QPushButton::clicked, this, [this] {
        // imported_ is set before accept so that result() reports the import; Back and Escape both
        // reject and leave it false.
        imported_ = true;
        accept();
    });
    connect(Back, &QPushButton::clicked, this, &QDialog::reject);
}

void frmReview::LayOut() {
    auto* balanceRow = new QHBoxLayout;
    balanceRow->addWidget(balanceLabel_);
    balanceRow->addWidget(ClosingBalance, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OnlyWhenNeeded);
    buttons->addStretch(1);
    buttons->addWidget(Import);
    buttons->addWidget(Back);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(Money);
    layout->addWidget(Warnings);
    layout->addWidget(Transactions, 1);
    layout->addLayout(balanceRow);
    layout->addWidget(BalanceProblem);
    layout->addWidget(Nothing);
    layout->addLayout(buttons);
    // Update runs before the size is worked out because the labels it shows or hides change
    // sizeHint.
    Update();  // what shows decides the height the window needs
    int columns = 0;
    // All columns but the stretching last one are summed, and the width of a sample note is added
    // for the last. With an em of 10 pixels the window is at least 360 pixels high, or higher if
    // sizeHint asks for more.
    for (int c = 0; c < ReviewTableModel::ColumnCount - 1; ++c) {
        columns += Transactions->horizontalHeader()->sectionSize(c);
    }
    // Room for the note of a mark beside the other columns.
    const int em = Transactions->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    resize(std::max(columns + TextWidth("looks like one handed off on 2024-03-01: same date and"),
                    sizeHint().width()),
           std::max(em * 36, sizeHint().height()));
}

// Lines are joined with line breaks. The count takes the singular only for exactly one, giving "1
// transaction" but "0 transactions". The period is left out when the start date is empty, and the
// balance line is left out when its text is empty.
QString frmReview::SummaryText(const ReviewInput& input) const {
    std::string text = "Account: " + review::AccountText(input.account);
    if (!input.qifFile.empty()) {
        text += "\nFrom: " + input.qifFile;
    }
    if (input.statement != nullptr) {
        const Statement& s = *input.statement;
        text += "\n" + std::to_string(s.transactions.size()) +
                (s.transactions.size() == 1 ? " transaction" : " transactions");
        if (!s.startDate.empty()) {
            text += " from " + review::DisplayDate(s.startDate) + " to " +
                    review::DisplayDate(s.endDate);
        }
        text += "; left out: " + review::LeftOutText(s.leftOut);
        if (const std::string balance = review::BalanceCheckText(s, input.account);
            !balance.empty()) {
            text += "\n" + balance;
        }
    }
    if (!input.csvProfile.empty()) {
        text += "\nRead with the CSV profile '" + input.csvProfile + "'";
    }
    return Q(text);
}

// The money lines are joined by four spaces. Import is enabled only when at least one transaction
// is ticked and the balance text parses without a problem. With 3 ticked and no problem it is
// enabled; with 0 ticked, Nothing shows and Import is disabled.
void frmReview::Update() {
    QString money;
    for (const auto& line : review::MoneyLines(model_->totals(), account_)) {
        money += (money.isEmpty() ? QString() : QStringLiteral("    ")) + Q(line.label) +
                 QStringLiteral(": ") + Q(line.value);
    }
    const std::size_t ticked = model_->totals().count;
    Money->setText(QStringLiteral("To write: %1 ticked.    ").arg(ticked) + money);
    Nothing->setVisible(ticked == 0);
    const BalanceEntry balance = ParseBalance(ClosingBalance->text().toStdString());
    BalanceProblem->setText(Q(balance.problem));
    BalanceProblem->setVisible(!balance.problem.empty());
    Import->setEnabled(ticked > 0 && balance.problem.empty());
}

// Rows come from the selection, or from the current row when nothing is selected. If every one of
// those rows is ticked, they are all unticked; otherwise they are all ticked. With rows 2 and 5
// where only 2 is ticked, one Space ticks both and a second Space unticks both. Returning true
// keeps the view from acting on the Space as well.
bool frmReview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Transactions && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Space ticks the selected rows, or unticks them when all are ticked.
        std::vector<int> rows;
        for (const QModelIndex& index : Transactions->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        if (rows.empty() && Transactions->currentIndex().isValid()) {
            rows.push_back(Transactions->currentIndex().row());
        }
        const bool allTicked =
            std::all_of(rows.begin(), rows.end(), [this](int row) { return model_->kept(row); });
        model_->SetKept(rows, !allTicked);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The balance text is parsed again here, so the result holds the same amount that Update checked.
// Callable after exec has returned.
ReviewResult frmReview::result() const {
    ReviewResult result;
    result.import = imported_;
    result.keep = model_->keep();
    result.closingBalance = ParseBalance(ClosingBalance->text().toStdString()).amount;
    return result;
}

// The dialog lives on the stack, so its result is read after exec returns and before the window is
// destroyed.
ReviewResult WindowReview::Show(QWidget* owner, const ReviewInput& input, SettingsStore& settings) {
    frmReview window(owner, input, settings);
    window.exec();
    return window.result();
}

}  // namespace qifimport
