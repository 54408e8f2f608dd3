/*
 * A row of exclusive checkable buttons, one per sales state plus 全部, each with its count from the
 * latest desk summary. A button's id is the SalesState value cast to int, or kAll for 全部, so the
 * checked id maps straight back to a state. Pressing a button installs a row filter on the sales
 * proxy that reads the summary held then. A new summary updates the counts and reinstalls the
 * filter. The export gathers the unmatched rows on a LatestWork thread, writes the workbook and
 * posts the outcome back to this object's thread.
 */
#include "app/state_chips.h"

#include "app/latest_work.h"
#include "app/table_export.h"
#include "listmodel/order_sort_proxy.h"
#include "model/order_columns.h"
#include "text/gbk.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace dropship {
namespace {

constexpr int kAll = 100; // the id of 全部 in the button group (-1 would ask for an id of its own)

// The workbook's header row; the last caption heads the reason cell appended after the sales
// columns.
const std::vector<std::string>& unmatchedCaptions() {
    static const std::vector<std::string> captions{
        "NO",       "下单时间", "订单号", "商品标题",   "收件人", "手机号", "收货地址",
        "快递单号", "快递公司", "状态",   "发货成功否", "已扫",   "留言",   "未匹配原因"};
    return captions;
}

} // namespace

StateChips::StateChips(OrderSortProxy* salesView, std::shared_ptr<const OrderList> sales,
                       std::filesystem::path exportFolder, QWidget* parent)
    : QWidget(parent), m_proxy(salesView), m_sales(std::move(sales)), m_exportFolder(std::move(exportFolder)),
      m_work(std::make_unique<LatestWork>()) {
    setObjectName(QStringLiteral("状态筛选"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto addChip = [&](int id, const QString& name) {
        auto* chip = new QPushButton(name, this);
        chip->setObjectName(QStringLiteral("状态_") + name);
        chip->setCheckable(true);
        chip->setFlat(false);
        m_group->addButton(chip, id);
        layout->addWidget(chip);
    };
    addChip(kAll, QStringLiteral("全部"));
    for (const SalesState state : {SalesState::ToShip, SalesState::Unmatched, SalesState::Shipped,
                                   SalesState::Failed, SalesState::Unconfirmed})
        addChip(static_cast<int>(state), QString::fromUtf8(salesStateCaption(state)));
    // Starts on 全部, so no filter is installed until a state is pressed.
    m_group->button(kAll)->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this] { applyFilter(); });
    m_export = new QPushButton(QStringLiteral("导出未匹配订单"), this);
    m_export->setObjectName(QStringLiteral("导出未匹配订单"));
    m_export->setToolTip(QStringLiteral("把未匹配的卖家订单和未匹配的原因导出为Excel文件，方便向供应商查问"));
    connect(m_export, &QPushButton::clicked, this, &StateChips::exportUnmatched);
    layout->addWidget(m_export);
    showCounts();
}

StateChips::~StateChips() {
    m_work.reset();
}

std::optional<SalesState> StateChips::shownState() const {
    const int id = m_group->checkedId();
    // An id of 100 gives none; any other id is cast back to its SalesState.
    return id == kAll ? std::nullopt : std::optional(static_cast<SalesState>(id));
}

void StateChips::showState(std::optional<SalesState> state) {
    m_group->button(state ? static_cast<int>(*state) : kAll)->setChecked(true);
    applyFilter();
}

void StateChips::showSummary(std::shared_ptr<const DeskSummary> summary) {
    m_summary = std::move(summary);
    showCounts();
    // The filter holds the summary it was made with, so a pressed state needs a new filter to see
    // the new states; 全部 has no filter to renew.
    if (shownState())
        applyFilter();
}

void StateChips::showCounts() {
    for (QAbstractButton* chip : m_group->buttons()) {
        const int id = m_group->id(chip);
        const QString name = id == kAll ? QStringLiteral("全部")
                                        : QString::fromUtf8(salesStateCaption(static_cast<SalesState>(id)));
        // Before the first summary each chip shows its name and "…" in place of a count.
        if (!m_summary)
            chip->setText(name + QStringLiteral(" …"));
        else
            chip->setText(QStringLiteral("%1 %2").arg(name).arg(
                id == kAll ? m_summary->salesRows : m_summary->counts[static_cast<std::size_t>(id)]));
    }
    // Export is possible only once a summary reports at least one unmatched order.
    m_export->setEnabled(m_summary && m_summary->counts[static_cast<std::size_t>(SalesState::Unmatched)] > 0);
}

void StateChips::applyFilter() {
    const std::optional<SalesState> state = shownState();
    if (!state) {
        m_proxy->setRowFilter({});
        return;
    }
    // Rows missing from the captured summary are hidden, and with no summary every row is.
    m_proxy->setRowFilter([summary = m_summary, wanted = *state](RowId row) {
        if (!summary)
            return false;
        const auto found = summary->rows.find(row);
        return found != summary->rows.end() && found->second.state == wanted;
    });
}

void StateChips::exportUnmatched() {
    if (!m_summary)
        return;
    // Disabled while the export runs; showCounts in the posted callback enables it again.
    m_export->setEnabled(false);
    // The summary, list and folder are captured by value, so the thread works on the snapshot
    // taken at the click.
    m_work->run([this, summary = m_summary, sales = m_sales, folder = m_exportFolder](std::stop_token stop) {
        std::vector<std::vector<std::string>> lines;
        // In list order, as the owner knows the orders.
        for (int index = 0; index < sales->rowCount() && !stop.stop_requested(); ++index) {
            const RowId row = sales->rowId(index);
            const auto found = summary->rows.find(row);
            if (found == summary->rows.end() || found->second.state != SalesState::Unmatched)
                continue;
            std::vector<std::string> cells = sales->rowCells(index);
            // Resized to SalesColumn::Count so every reason lands in the same column.
            cells.resize(SalesColumn::Count);
            // The reason text is turned from UTF-8 to GBK before it joins the cells.
            cells.push_back(utf8ToGbk(previewReasonText(found->second.reason, found->second.hold)));
            lines.push_back(std::move(cells));
        }
        // A stopped export writes no file and posts nothing.
        if (stop.stop_requested())
            return;
        const ExportWritten written = writeWorkbook(folder, "未匹配订单", unmatchedCaptions(), lines);
        const QString told = written.text(lines.size());
        // Queued so showCounts and the signal run on this object's thread, not on the export's.
        QMetaObject::invokeMethod(
            this,
            [this, told] {
                showCounts();
                emit exported(told);
            },
            Qt::QueuedConnection);
    });
}

} // namespace dropship
