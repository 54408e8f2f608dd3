#pragma once
// 导出到EXCEL as a background job: the purchase list is copied as it stands when the button is
// pressed (tens of milliseconds for 100,000 rows), and the workbook is written from that copy on a
// thread of its own (seconds for a year's list), with a small window that shows the export running
// and whose 停止 button ends it without leaving a file. The window's thread only copies the rows and
// shows the outcome; a job may append to the list meanwhile.

#include "jobs/command_views.h"
#include "model/order_list.h"
#include "text/date_time.h"

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

class QProgressDialog;

namespace dropship {

struct ExportResult;

class PurchaseExportRunner : public QObject {
    Q_OBJECT
  public:
    PurchaseExportRunner(std::shared_ptr<const OrderList> purchases, std::filesystem::path workingFolder,
                         std::function<DateTime()> now);
    ~PurchaseExportRunner() override; // stops a running export and waits for its thread

    // The button's command; does nothing while an export runs. views is the window (a QWidget),
    // which the progress window belongs to and which shows the outcome.
    void start(CommandViews& views);
    // What the 停止 button does: the workbook being written is thrown away.
    void stop();
    bool isRunning() const { return m_running; }
    QProgressDialog* progressWindow() const { return m_progress; }

  signals:
    // The export has ended (written, failed or stopped) and its outcome has been shown.
    void finished();

  private:
    void finish(const ExportResult& result);

    std::shared_ptr<const OrderList> m_purchases;
    std::filesystem::path m_workingFolder;
    std::function<DateTime()> m_now;
    std::jthread m_thread;
    bool m_running = false;
    CommandViews* m_views = nullptr; // the window of the running export, while m_window lives
    QPointer<QObject> m_window;
    QPointer<QProgressDialog> m_progress;
};

} // namespace dropship
