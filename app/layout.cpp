// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/layout.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qifimport::layout {

namespace {

// Rounds to the nearest pixel. For example, 1440 twips at 96 dpi gives 96 pixels, and 615 twips
// gives 41.
int ToPixels(int twips, int dpi) {
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

}  // namespace

int TwipsX(const QWidget& widget, int twips) {
    return ToPixels(twips, widget.logicalDpiX());
}

int TwipsY(const QWidget& widget, int twips) {
    return ToPixels(twips, widget.logicalDpiY());
}

void Place(QWidget& widget, int left, int top, int width, int height) {
    widget.setGeometry(TwipsX(widget, left), TwipsY(widget, top), TwipsX(widget, width),
                       TwipsY(widget, height));
}

// The label only ever grows, never shrinks. A wrapping label keeps its width and grows to the
// height its text needs, capped so that its bottom stops at maxBottom. Any other label grows to
// the width of its size hint, capped so that its right edge stops at maxRight.
void FitLabel(QWidget& label, int maxRight, int maxBottom) {
    QRect r = label.geometry();
    const QSize hint = label.sizeHint();
    if (label.hasHeightForWidth()) {
        r.setHeight(
            std::max(r.height(), std::min(label.heightForWidth(r.width()), maxBottom - r.top())));
    } else {
        r.setWidth(std::max(r.width(), std::min(hint.width(), maxRight - r.left())));
    }
    label.setGeometry(r);
}

// Only direct children are moved, and their tops are compared in pixels.
void MakeRoom(QWidget& window, int top, int pixels) {
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->geometry().top() >= top) {
            child->move(child->x(), child->y() + pixels);
        }
    }
    window.setFixedSize(window.width(), window.height() + pixels);
}

QFont DialogFont(double pointSize, bool underline) {
    QFont font = QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))
                     ? QFont(QStringLiteral("MS Sans Serif"))
                     : QApplication::font();
    font.setPointSizeF(pointSize);
    font.setUnderline(underline);
    return font;
}

}  // namespace qifimport::layout
