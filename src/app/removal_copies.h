#pragma once
// The dated copies of a list kept before a command removes its rows, written on a thread of their
// own: writing a year's list and flushing it to the disk takes longer than the window's thread may
// be busy. The command goes on at once with the list; the copy is written from a copy of the list
// made before the removal, so it holds the rows as they were, whatever the owner does meanwhile.
// Copies are written in the order asked for; one that cannot be written is logged and the command
// stands (undo can still take it back).

#include "model/order_list.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace dropship {

class RemovalCopies {
  public:
    RemovalCopies();
    ~RemovalCopies(); // writes the copies asked for, then ends
    RemovalCopies(const RemovalCopies&) = delete;
    RemovalCopies& operator=(const RemovalCopies&) = delete;

    // Keeps rows (the list as it was before the removal) as a copy of file in folder, named with now.
    void keep(std::shared_ptr<const OrderList> rows, std::filesystem::path file, std::filesystem::path folder,
              std::chrono::system_clock::time_point now);
    // No copy is being written or waits to be.
    bool isIdle() const;
    // For tests: copies wait until release() (or the end), so that a test sees the command go on
    // before its copy is written.
    void hold();
    void release();

  private:
    struct Copy {
        std::shared_ptr<const OrderList> rows;
        std::filesystem::path file;
        std::filesystem::path folder;
        std::chrono::system_clock::time_point now;
    };
    void loop(std::stop_token end);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Copy> m_waiting; // guarded by m_mutex
    bool m_writing = false;     // guarded by m_mutex
    bool m_held = false;        // guarded by m_mutex
    std::jthread m_thread;      // last: it uses the members above
};

} // namespace dropship
