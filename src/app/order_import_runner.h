#pragma once
// 导入订单 as a background job: the file is read on a thread of its own (a workbook of 100,000
// orders takes seconds), with its progress in a small window whose 停止 button ends it; the rows
// are merged into the sales list by order number in one step once the whole file has been read, so
// a stopped or failed import changes nothing. The counts and the changed orders go to the activity
// log. The window's thread only picks the file and shows the outcome.

#include "jobs/command_views.h"
#include "jobs/job_activity.h"
#include "jobs/job_gate.h"
#include "model/order_list.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
class QTimer;

namespace dropship {

class SalesMerge;

class OrderImportRunner : public QObject {
    Q_OBJECT
  public:
    // activity may be null.
    OrderImportRunner(std::shared_ptr<SalesMerge> merge, std::shared_ptr<OrderList> sales,
                      std::shared_ptr<JobActivity> activity, std::filesystem::path workingFolder);
    ~OrderImportRunner() override; // stops a running import and waits for its thread

    // The button's command; does nothing while an import runs. views is the window (a QWidget),
    // which the progress window belongs to and which shows the outcome.
    void start(CommandViews& views);
    // What the 停止 button does.
    void stop();
    bool isRunning() const { return m_running; }
    QProgressDialog* progressWindow() const { return m_progress; }

  private:
    void finish(const std::string& utf8Notice, bool warning);

    std::shared_ptr<SalesMerge> m_merge;
    std::shared_ptr<OrderList> m_sales;
    std::shared_ptr<JobActivity> m_activity;
    std::filesystem::path m_workingFolder;
    std::shared_ptr<JobGate> m_gate;
    std::shared_ptr<std::atomic<int>> m_permille;
    std::jthread m_thread;
    bool m_running = false;
    CommandViews* m_views = nullptr; // the window of the running import, while m_window lives
    QPointer<QObject> m_window;
    QPointer<QProgressDialog> m_progress;
    QTimer* m_timer;
};

} // namespace dropship
