/*
 * Builds the yellow bar hidden, with a bold request, a detail label and two buttons whose clicks
 * are passed on as the bar's own verificationDone and shippingEnded signals. showCaptcha and
 * showLogIn each set both labels, choose whether the buttons appear and then show the bar.
 */
#include "app/handoff_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace dropship {

HandoffBar::HandoffBar(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)), m_detail(new QLabel(this)),
      m_done(new QPushButton(QStringLiteral("已完成验证"), this)),
      m_end(new QPushButton(QStringLiteral("结束发货"), this)) {
    setObjectName(QStringLiteral("handoffBar"));
    m_text->setObjectName(QStringLiteral("handoffText"));
    m_detail->setObjectName(QStringLiteral("handoffDetail"));
    m_done->setObjectName(QStringLiteral("已完成验证"));
    m_end->setObjectName(QStringLiteral("结束发货"));
    // It must catch the eye of an owner who comes back to the desk: the bar is the only thing on
    // the screen that asks for them.
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#handoffBar { background: #fff3c4; border: 1px solid #e0a800; }"
                                 "#handoffText { font-weight: bold; color: #8a4b00; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_text);
    layout->addWidget(m_detail);
    // The stretch pushes the two buttons to the right edge, away from the texts.
    layout->addStretch(1);
    layout->addWidget(m_done);
    layout->addWidget(m_end);
    connect(m_done, &QPushButton::clicked, this, &HandoffBar::verificationDone);
    connect(m_end, &QPushButton::clicked, this, &HandoffBar::shippingEnded);
    // Starts hidden; only the two show methods make it visible.
    setVisible(false);
}

void HandoffBar::showCaptcha(const QString& orderNumber) {
    m_text->setText(captchaText());
    m_detail->setText(QStringLiteral("订单 %1").arg(orderNumber));
    // Shown again here because a log-in request shown earlier may have hidden them.
    m_done->setVisible(true);
    m_end->setVisible(true);
    setVisible(true);
}

void HandoffBar::showLogIn() {
    m_text->setText(logInText());
    // A log-in concerns no order, so an order number left from a captcha request is cleared.
    m_detail->clear();
    m_done->setVisible(false);
    m_end->setVisible(false);
    setVisible(true);
}

} // namespace dropship
