// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "app/services.h"

class QListWidget;

namespace qifimport {

/// The window that asks which account of a QIF file to convert: the file's
/// accounts with their transaction counts and periods, OK and Cancel.
class ChooseAccountWindow : public QDialog {
    Q_OBJECT
  public:
    ChooseAccountWindow(QWidget* owner, const QString& qifPath,
                        const std::vector<QifAccountSummary>& accounts);

    QListWidget* accountList;
};

/// The account question in that window.
class WindowAccountChoice final : public AccountChoice {
  public:
    std::optional<std::size_t> Choose(QWidget* owner, const QString& qifPath,
                                      const std::vector<QifAccountSummary>& accounts) override;
};

}  // namespace qifimport
