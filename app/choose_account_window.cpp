// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/choose_account_window.h"

#include <QDialogButtonBox>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/messages.h"

namespace qifimport {

// The list gets one row per summary, in the vector's order, so a row number is also the index into
// accounts that Choose hands back.
ChooseAccountWindow::ChooseAccountWindow(QWidget* owner, const QString& qifPath,
                                         const std::vector<QifAccountSummary>& accounts)
    : QDialog(owner) {
    setObjectName(QStringLiteral("ChooseAccountWindow"));
    setWindowTitle(text::ChooseAccountTitle());
    auto* label = new QLabel(text::ChooseAccountText(qifPath), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    // Plain text, so a path is shown as written even if it looks like markup.
    label->setTextFormat(Qt::PlainText);
    accountList = new QListWidget(this);
    accountList->setObjectName(QStringLiteral("accountList"));
    for (const auto& account : accounts) {
        accountList->addItem(text::AccountChoice(account));
    }
    // The first account starts selected, so OK works at once. With no accounts there is no row 0,
    // and currentRow stays -1.
    accountList->setCurrentRow(0);
    // As high as its accounts (a few rows at least), not a screenful.
    const int rows = std::clamp(accountList->count(), 3, 12);
    // Example: one account still reserves three rows of height, twenty get twelve rows and the
    // list scrolls past that. The frame width is counted twice because it lines both edges.
    accountList->setFixedHeight(accountList->sizeHintForRow(0) * rows +
                                2 * accountList->frameWidth() + 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click picks the account, as in any list of choices.
    connect(accountList, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(accountList);
    layout->addWidget(buttons);
    // At least 480 pixels wide, wider if the layout asks for more, and only as tall as the layout
    // needs.
    resize(std::max(480, sizeHint().width()), sizeHint().height());
    accountList->setFocus();
}

std::optional<std::size_t> WindowAccountChoice::Choose(
    QWidget* owner, const QString& qifPath, const std::vector<QifAccountSummary>& accounts) {
    ChooseAccountWindow window(owner, qifPath, accounts);
    // Cancel, closing the window, or a list with no current row all give nullopt. Past this check
    // the row is not negative, so the cast to an index is sound.
    if (window.exec() != QDialog::Accepted || window.accountList->currentRow() < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(window.accountList->currentRow());
}

}  // namespace qifimport
