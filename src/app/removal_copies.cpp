#include "app/removal_copies.h"

#include "model/list_backup.h"

#include <QString>
#include <QtGlobal>

namespace dropship {

RemovalCopies::RemovalCopies() : m_thread([this](std::stop_token end) { loop(std::move(end)); }) {}

RemovalCopies::~RemovalCopies() {
    m_thread.request_stop(); // the loop writes what waits, held or not, and then returns
    m_wake.notify_all();
    m_thread.join();
}

void RemovalCopies::keep(std::shared_ptr<const OrderList> rows, std::filesystem::path file,
                         std::filesystem::path folder, std::chrono::system_clock::time_point now) {
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back({std::move(rows), std::move(file), std::move(folder), now});
    }
    m_wake.notify_all();
}

bool RemovalCopies::isIdle() const {
    std::lock_guard lock(m_mutex);
    return m_waiting.empty() && !m_writing;
}

void RemovalCopies::hold() {
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void RemovalCopies::release() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_wake.notify_all();
}

void RemovalCopies::loop(std::stop_token end) {
    for (;;) {
        Copy copy;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, end, [this] { return !m_waiting.empty() && !m_held; });
            if (m_waiting.empty())
                return; // asked to end, nothing left to write
            copy = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_writing = true;
        }
        // The copy is never the file (it may hold rows no save has written yet): written from rows.
        const KeptBackup kept = keepCopyBeforeRemoval(*copy.rows, false, copy.file, copy.folder, copy.now);
        if (!kept.error.empty())
            qWarning("dropship-desk: no copy of %s before the removal: %s",
                     qUtf8Printable(QString::fromStdString(copy.file.string())),
                     qUtf8Printable(QString::fromStdString(kept.error)));
        std::lock_guard lock(m_mutex);
        m_writing = false;
    }
}

} // namespace dropship
