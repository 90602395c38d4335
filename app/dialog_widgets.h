// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The dialog's own small widgets: a label that acts as a link, a button
// that Enter clicks, and the dialog's icon.

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace qifimport {

/// A label that acts as a link: it reports a click, and Enter, Return or
/// Space while it has the focus (Tab reaches it).
class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

/// A button that Enter and Return click while it has the focus, as Space does.
class FocusButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// The dialog's own icon: a statement page with an arrow into it.
QIcon DialogIcon();

}  // namespace qifimport
