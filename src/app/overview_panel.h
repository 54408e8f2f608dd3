#pragma once
// 概览: the day at a glance on a tab of its own. Shipped today and this week and how many failed,
// the orders waiting to be confirmed, waiting for a waybill, held by the checks before submission,
// unmatched and ready to ship, the last unattended run and the next; under them a chart of the
// shipments of each of the last 30 days with the failures stacked on them (from the shipping
// journal). It follows the desk's summary, so it changes as jobs finish.

#include "app/desk_summary.h"

#include <QWidget>
#include <memory>

class QLabel;
class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
class QChartView;

namespace dropship {

class OverviewPanel : public QWidget {
    Q_OBJECT
  public:
    explicit OverviewPanel(QWidget* parent = nullptr);

    void showSummary(const std::shared_ptr<const DeskSummary>& summary);
    // How the last unattended run ended, and when (texts as shown).
    void showLastRun(const QString& text);
    void showNextRun(const QString& time); // empty: no run is scheduled

    // The figure of the given name ("今天发货", …), as shown.
    QString figure(const QString& name) const;
    QBarSet* shippedBars() const { return m_shipped; }
    QBarSet* failedBars() const { return m_failed; }
    QBarCategoryAxis* dayAxis() const { return m_days; }

  private:
    QLabel* addFigure(const QString& name, int row, int column);

    QWidget* m_figures;
    QBarSet* m_shipped;
    QBarSet* m_failed;
    QBarCategoryAxis* m_days;
    QValueAxis* m_counts;
    QChartView* m_chart;
};

} // namespace dropship
