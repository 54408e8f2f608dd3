#pragma once
// Hands work from any thread to the thread of one QObject, the context (the main window, a browser
// view). The context may go away at any time: once it is destroyed, or once its owner called
// detach(), nothing more is posted and post() says so; work already queued is then dropped without
// running (its captures are destroyed, which is how callOnGuiThread learns of it).

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace dropship {

class GuiPoster {
  public:
    // Call on the context's thread. The poster notices the context's destruction by itself and may
    // outlive it, on any thread.
    explicit GuiPoster(QObject* context);
    GuiPoster(const GuiPoster&) = delete;
    GuiPoster& operator=(const GuiPoster&) = delete;

    // Queues work to run on the context's thread; false when the context is gone.
    bool post(std::function<void()> work);
    // The context, when called on its thread and it is still there; else null.
    QObject* contextOnThisThread() const;
    // Whether the calling thread is the context's thread (false once the context is gone).
    bool onContextThread() const;
    // Nothing more is posted from now on. Owners call it early in their destruction, before the
    // parts the queued work would touch are gone.
    void detach();

  private:
    // Shared with the context's destruction hook, which may run after the poster has gone.
    struct Target {
        std::mutex mutex;
        QObject* context; // guarded by mutex; null once detached or destroyed
    };
    std::shared_ptr<Target> m_target;
};

// Aborts a debug build when called off the thread of object (the GUI objects' thread).
void assertOnThreadOf(const QObject* object);

} // namespace dropship
