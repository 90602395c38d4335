/*
 * Shows a modal list of a QIF file's accounts and returns the position of the one picked. The
 * constructor adds one row per summary in the order given and selects the first row. Choose runs
 * the window with exec and reads the list's current row only after OK, Enter or a double click.
 * Cancel, closing the window, or a list with no current row give nullopt.
 */
#include "app/frm_choose_account.h"

#include <QDialogButtonBox>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/messages.h"

namespace qifimport {

frmChooseAccount::frmChooseAccount(QWidget* owner, const QString& qifPath,
                                   const std::vector<QifAccountSummary>& accounts)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmChooseAccount"));
    setWindowTitle(text::ChooseAccountTitle());
    auto* label = new QLabel(text::ChooseAccountText(qifPath), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    for (const auto& account : accounts) {
        List1->addItem(text::AccountChoice(account));
    }
    List1->setCurrentRow(0);
    // As high as its accounts (a few rows at least), not a screenful.
    const int rows = std::clamp(List1->count(), 3, 12);
    List1->setFixedHeight(List1->sizeHintForRow(0) * rows + 2 * List1->frameWidth() + 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click picks the account, as in any list of choices.
    connect(List1, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(List1);
    layout->addWidget(buttons);
    resize(std::max(480, sizeHint().width()), sizeHint().height());
    List1->setFocus();
}

std::optional<std::size_t> WindowAccountChoice::Choose(
    QWidget* owner, const QString& qifPath, const std::vector<QifAccountSummary>& accounts) {
    frmChooseAccount window(owner, qifPath, accounts);
    // The rows were added in the vector's order, so the row number is the account's index in
    // accounts.
    if (window.exec() != QDialog::Accepted || window.List1->currentRow() < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(window.List1->currentRow());
}

}  // namespace qifimport
