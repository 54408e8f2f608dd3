#include "app/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace dropship {

ElidedLabel::ElidedLabel(const QString& objectName, int widestPreferred, QWidget* parent)
    : QLabel(parent), m_widestPreferred(widestPreferred) {
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The text's width rounded up: elidedText() measures in fractions of a pixel, and cuts a text
    // that is a fraction wider than the whole pixels it is given.
    const int width = text().isEmpty()
                          ? 0
                          : static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1 +
                                margins.left() + margins.right();
    return {std::min(width, m_widestPreferred), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    if (m_keepWhole)
        return sizeHint();
    // Room for a character and the "…" at least, and none for an empty label.
    const int width = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("中…"));
    return {std::min(width, sizeHint().width()), QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::isCut() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()) != text();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, static_cast<int>(alignment() | Qt::TextSingleLine),
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (isCut())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

} // namespace dropship
