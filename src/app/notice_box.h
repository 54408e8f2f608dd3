#pragma once
// The window's message boxes, made wide enough for their caption: a box sizes itself to its text
// alone, and a short text ("查询完毕！") gave a box so narrow that the window manager cut the
// caption down to its first character beside the title bar's buttons.

#include <QMessageBox>

namespace dropship {

// A box that is not modal and deletes itself once closed, unless the caller says otherwise.
QMessageBox* noticeBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* parent);

// The least width of a box with that caption: the caption, and room for a title bar's icon and
// buttons beside it.
int noticeBoxWidth(const QString& caption);

} // namespace dropship
