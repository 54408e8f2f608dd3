#pragma once
// Keeps the day at a glance (desk_summary.h) current for the window: worked out again on a thread
// of its own a moment after the lists change (a job's writes, the owner's commands) and whenever a
// job ends, at most one at a time, the newest wanted; the window's thread only hands the work over
// and receives the result.

#include "app/desk_summary.h"

#include <QObject>
#include <QTimer>
#include <memory>

class QAbstractItemModel;

namespace dropship {

class LatestWork;

class DeskSummaryWatch : public QObject {
    Q_OBJECT
  public:
    // models: those whose changes call for a new summary (the two lists' table models).
    DeskSummaryWatch(std::shared_ptr<const OrderList> sales, std::shared_ptr<const OrderList> purchases,
                     std::filesystem::path journalFile, std::vector<QAbstractItemModel*> models,
                     QObject* parent = nullptr);
    ~DeskSummaryWatch() override;

    // Works the summary out again now (a job has ended, the journal may have changed).
    void refresh();
    // The last summary worked out; null before the first.
    const std::shared_ptr<const DeskSummary>& latest() const { return m_latest; }
    // No change is waiting to be summed up and no summary is being worked out.
    bool isSettled() const { return !m_pending.isActive() && !m_working; }

  signals:
    void updated(std::shared_ptr<const dropship::DeskSummary> summary);

  private:
    std::shared_ptr<const OrderList> m_sales;
    std::shared_ptr<const OrderList> m_purchases;
    std::filesystem::path m_journalFile;
    std::shared_ptr<const DeskSummary> m_latest;
    QTimer m_pending; // a change waits this long, so a burst of writes is summed up once
    bool m_working = false;
    bool m_changedMeanwhile = false;
    int m_generation = 0;
    std::unique_ptr<LatestWork> m_work; // last: stopped and joined first
};

} // namespace dropship
