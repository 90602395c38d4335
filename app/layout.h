// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace qifimport::layout {

/// A twip is 1/1440 inch; positions and sizes of the windows are given in
/// twips and turned into pixels at the screen's logical DPI.
int TwipsX(const QWidget& widget, int twips);
int TwipsY(const QWidget& widget, int twips);
/// Places `widget` at left, top with width and height, all in twips.
void Place(QWidget& widget, int left, int top, int width, int height);

/// Widens a one-line label to its text and lengthens a wrapping one to its
/// lines, up to `maxRight` and `maxBottom` (pixels): the fallback font of a
/// system without "MS Sans Serif" runs wider, and a clipped caption helps
/// nobody.
void FitLabel(QWidget& label, int maxRight, int maxBottom);

/// Moves every child of `window` whose top is at or below `top` down by
/// `pixels` and makes the fixed-size window that much taller: the room a
/// wrapping label needs when the system's font runs to another line.
void MakeRoom(QWidget& window, int top, int pixels);

/// "MS Sans Serif" where the system has it, the platform's dialog font
/// otherwise, at the given point size.
QFont DialogFont(double pointSize, bool underline = false);

}  // namespace qifimport::layout
