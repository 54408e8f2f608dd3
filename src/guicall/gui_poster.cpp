#include "guicall/gui_poster.h"

#include <QMetaObject>
#include <QThread>

namespace dropship {

GuiPoster::GuiPoster(QObject* context) : m_target(std::make_shared<Target>()) {
    m_target->context = context;
    // Emitted on the context's thread at the start of its destruction, while calls queued to it
    // still exist: a post either comes before (and Qt drops the call with the object) or sees null.
    QObject::connect(context, &QObject::destroyed, [target = m_target] {
        std::lock_guard lock(target->mutex);
        target->context = nullptr;
    });
}

bool GuiPoster::post(std::function<void()> work) {
    std::lock_guard lock(m_target->mutex);
    if (!m_target->context)
        return false;
    QMetaObject::invokeMethod(m_target->context, std::move(work), Qt::QueuedConnection);
    return true;
}

QObject* GuiPoster::contextOnThisThread() const {
    std::lock_guard lock(m_target->mutex);
    QObject* context = m_target->context;
    return context && context->thread() == QThread::currentThread() ? context : nullptr;
}

bool GuiPoster::onContextThread() const {
    return contextOnThisThread() != nullptr;
}

void GuiPoster::detach() {
    std::lock_guard lock(m_target->mutex);
    m_target->context = nullptr;
}

void assertOnThreadOf(const QObject* object) {
    Q_ASSERT_X(object && object->thread() == QThread::currentThread(), "assertOnThreadOf",
               "called off the GUI thread");
    Q_UNUSED(object);
}

} // namespace dropship
