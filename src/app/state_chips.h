#pragma once
// The chips above the sales list: 全部 / 待发货 / 未匹配 / 已发货 / 失败 / 待确认, each with its count,
// one of them pressed; the list shows only the orders in the pressed chip's state (全部: all). Beside
// them, 导出未匹配订单 writes the unmatched orders, with why each is unmatched, as a workbook of text
// cells for the owner to chase with the suppliers.
//
// The states come from the desk's summary (desk_summary_watch.h); an order the summary has not seen
// yet (appended since) shows under 全部 only, until the next summary a moment later.

#include "app/desk_summary.h"

#include <QWidget>
#include <filesystem>
#include <memory>

class QButtonGroup;
class QPushButton;

namespace dropship {

class LatestWork;
class OrderSortProxy;

class StateChips : public QWidget {
    Q_OBJECT
  public:
    StateChips(OrderSortProxy* salesView, std::shared_ptr<const OrderList> sales,
               std::filesystem::path exportFolder, QWidget* parent = nullptr);
    ~StateChips() override;

    void showSummary(std::shared_ptr<const DeskSummary> summary);
    // The chip pressed: none for 全部.
    std::optional<SalesState> shownState() const;
    void showState(std::optional<SalesState> state);
    // Writes 未匹配订单<date and time>.xlsx in the export folder (on a thread of its own).
    void exportUnmatched();

  signals:
    // The outcome of an export, in the owner's words (UTF-8).
    void exported(const QString& text);

  private:
    void applyFilter();
    void showCounts();

    OrderSortProxy* m_proxy;
    std::shared_ptr<const OrderList> m_sales;
    std::filesystem::path m_exportFolder;
    std::shared_ptr<const DeskSummary> m_summary;
    QButtonGroup* m_group;
    QPushButton* m_export;
    std::unique_ptr<LatestWork> m_work; // last: stopped and joined first
};

} // namespace dropship
