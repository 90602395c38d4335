// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialog_widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace qifimport {

// Draws a 32 by 32 pixmap on a transparent background: a white page outlined in dark blue with
// four text lines, and a green shaft and triangle pointing into the page from the left.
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

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // It counts as a click only when the left button is released inside the label, so dragging off
    // before letting go clicks nothing. The base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // The key is handled here and not passed to the base handler.
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

// A link that has the focus shows it, as a button does.
void LinkLabel::paintEvent(QPaintEvent* event) {
    // The focus frame is drawn after the label paints, so it lies on top of the text.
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
        // Enter and Return click this button here instead of going on to the base handler. Other
        // keys, Space among them, still go to the base handler.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace qifimport
