#include "app/notice_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace dropship {
namespace {

constexpr int kTitleBarRoom = 170; // an icon and three buttons on the usual desktops
constexpr int kNarrowest = 320;

} // namespace

int noticeBoxWidth(const QString& caption) {
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    return std::max(kNarrowest, metrics.horizontalAdvance(caption) + kTitleBarRoom);
}

QMessageBox* noticeBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* parent) {
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The box fixes its own size from its layout's least width, so the width goes in as a spacer.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(noticeBoxWidth(caption), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

} // namespace dropship
