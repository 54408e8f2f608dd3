#include "app/window_notices.h"

#include "app/notice_box.h"
#include "guicall/gui_call.h"
#include "text/gbk_qstring.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <variant>

namespace dropship {

namespace {

// The box of one call, for closing it when the waiting job is stopped. Window's thread only.
struct ShownBox {
    QPointer<QMessageBox> box;
};

} // namespace

void WindowNotices::information(const std::string& gbkText, std::stop_token stop) {
    showAndWait(Kind::Information, gbkText, std::move(stop));
}

void WindowNotices::reminder(const std::string& gbkText, std::stop_token stop) {
    showAndWait(Kind::Reminder, gbkText, std::move(stop));
}

void WindowNotices::setClipboardText(const std::string& gbkText, std::stop_token stop) {
    // The write is queued to the window's thread; a stop that comes meanwhile cancels it.
    m_poster->post([text = fromGbk(gbkText), stop] {
        if (!stop.stop_requested())
            QGuiApplication::clipboard()->setText(text);
    });
}

QMessageBox* WindowNotices::makeBox(Kind kind, const std::string& gbkText, QWidget* window) {
    const bool information = kind == Kind::Information;
    QMessageBox* box = noticeBox(information ? QMessageBox::NoIcon : QMessageBox::Information,
                                 information ? QStringLiteral("信息：") : QStringLiteral("友情提醒"),
                                 fromGbk(gbkText), window);
    box->setObjectName(information ? informationBoxName() : reminderBoxName());
    // The information box leaves the main window usable; the reminder box is made window-modal by
    // open(). The callers decide when a box goes.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    return box;
}

void WindowNotices::showAndWait(Kind kind, const std::string& gbkText, std::stop_token stop) {
    if (stop.stop_requested())
        return;
    if (QObject* context = m_poster->contextOnThisThread()) {
        QMessageBox* box = makeBox(kind, gbkText, qobject_cast<QWidget*>(context));
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (kind == Kind::Information)
            box->show();
        else
            box->open();
        return;
    }
    auto shown = std::make_shared<ShownBox>();
    const auto closed = callOnGuiThreadAsync<std::monostate>(
        *m_poster,
        [poster = m_poster, shown, kind, gbkText](GuiReply<std::monostate> reply) {
            QMessageBox* box = makeBox(kind, gbkText, qobject_cast<QWidget*>(poster->contextOnThisThread()));
            shown->box = box;
            // The reply lives in the connection: a box destroyed unanswered (with its window) drops
            // it, which ends the job's wait too.
            QObject::connect(box, &QMessageBox::finished, box, [box, reply] {
                box->deleteLater();
                reply(std::monostate{});
            });
            if (kind == Kind::Information)
                box->show(); // the main window stays usable
            else
                box->open(); // modal to the main window, without an event loop of its own
        },
        stop, kNoTimeout);
    if (!closed && stop.stop_requested()) {
        m_poster->post([shown] {
            if (shown->box)
                shown->box->close();
        });
    }
}

} // namespace dropship
