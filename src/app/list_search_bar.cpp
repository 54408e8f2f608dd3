/*
 * Each keystroke restarts a single-shot timer. When it fires, search() sets the highlight, marks
 * the rows that hold the text through lookForRows, and selects a hit from the selected row on.
 * m_holds is indexed by the model's rows, but stepping goes in view order through sourceRowOf, so
 * sorting changes the order of the hits, not which rows are hits. Any model change sets m_stale,
 * and the next Enter looks again before it moves.
 */
#include "app/list_search_bar.h"

#include "app/list_view_setup.h"
#include "app/search_highlight.h"
#include "listmodel/list_search.h"
#include "listmodel/order_table_model.h"
#include "text/gbk_qstring.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace dropship {
namespace {

// Since each keystroke restarts the wait, typing "1234" quickly leads to one search.
constexpr int kTypingPauseMs = 120;

// Enter and Shift+Enter in the box.
class EnterKeys : public QObject {
  public:
    // Owned by the bar and watching the box. Enter and Return are consumed (true is returned), so
    // the box does not also act on them; Shift steps backwards.
    EnterKeys(ListSearchBar* bar) : QObject(bar), m_bar(bar) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return QObject::eventFilter(watched, event);
        m_bar->findNext(key->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }

  private:
    ListSearchBar* m_bar;
};

} // namespace

ListSearchBar::ListSearchBar(const QString& name, QTableView* view, OrderTableModel* model,
                             std::shared_ptr<const OrderList> list, QWidget* parent)
    : QWidget(parent), m_view(view), m_model(model), m_list(std::move(list)) {
    m_highlight = new SearchHighlight(view);
    view->setItemDelegate(m_highlight);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name);
    m_edit->setPlaceholderText(QStringLiteral("搜索：订单号、收件人、手机号、快递单号…（回车找下一个）"));
    m_edit->setClearButtonEnabled(true);
    m_edit->installEventFilter(new EnterKeys(this));
    m_result = new QLabel(this);
    m_result->setObjectName(name + QStringLiteral("结果"));
    // Wide enough for a six-digit count, so the box beside it keeps its width as counts change.
    m_result->setMinimumWidth(m_result->fontMetrics().horizontalAdvance(QStringLiteral("100000 行")) + 8);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("搜索"), this));
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_result);

    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    connect(m_edit, &QLineEdit::textChanged, &m_typing, qOverload<>(&QTimer::start));
    connect(&m_typing, &QTimer::timeout, this, &ListSearchBar::search);
    // Changes only mark the hits stale; they are looked for again at the next Enter, not at every
    // change.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, [this] { m_stale = true; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_stale = true; });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { m_stale = true; });
}

void ListSearchBar::lookForRows() {
    // The model is brought up to date first: jobs only append, so the list's first rows are then
    // the model's rows; rows appended since are seen at the next look.
    m_model->flushChanges();
    m_holds = rowsHolding(*m_list, toGbk(m_edit->text()));
    // m_holds is trimmed or padded with 0 to the model's row count. List rows the model does not
    // have yet are dropped, so no hit points past the model.
    m_holds.resize(static_cast<std::size_t>(m_model->rowCount()), 0);
    m_hitCount = static_cast<int>(std::count(m_holds.begin(), m_holds.end(), 1));
    m_stale = false;
}

void ListSearchBar::search() {
    // Stopped so that a search forced by Enter does not run again when the timer fires.
    m_typing.stop();
    const QString text = m_edit->text();
    // The highlight's text also records what was last searched; findNext compares it with the box.
    m_highlight->setText(text);
    m_view->viewport()->update();
    if (text.isEmpty()) {
        m_holds.clear();
        m_hitCount = 0;
        m_result->clear();
        return;
    }
    lookForRows();
    if (m_hitCount == 0) {
        m_result->setText(QStringLiteral("未找到"));
        return;
    }
    m_result->setText(QStringLiteral("%1 行").arg(m_hitCount));
    // The count starts at the selected view row, or at 0 when none is selected. A selected row
    // that holds the text stays selected.
    select(nextHit(std::max(currentViewRow(), 0), false));
}

void ListSearchBar::findNext(bool backwards) {
    // While typing is pending or the text differs from the last one searched, a full search runs
    // instead of a step.
    if (m_typing.isActive() || m_highlight->text() != m_edit->text()) {
        search();
        return;
    }
    if (m_edit->text().isEmpty())
        return;
    if (m_stale) {
        lookForRows();
        m_result->setText(m_hitCount == 0 ? QStringLiteral("未找到")
                                          : QStringLiteral("%1 行").arg(m_hitCount));
    }
    const int current = currentViewRow();
    const int rows = m_view->model()->rowCount();
    if (rows == 0)
        return;
    // Starts one row past the current one, wrapping round. With 10 rows, forward from row 9 starts
    // at 0, and backward from row 0 gives (0 + 9) % 10 = 9. With no selection it starts at the
    // first row, or at the last when going back.
    const int start =
        current < 0 ? (backwards ? rows - 1 : 0) : (current + (backwards ? rows - 1 : 1)) % rows;
    select(nextHit(start, backwards));
}

// Visits each view row once. With 5 rows, going back from 1 visits 1, 0, 4, 3, 2. Model rows
// beyond m_holds were appended after the last look and count as no hit.
int ListSearchBar::nextHit(int start, bool backwards) const {
    const int rows = m_view->model()->rowCount();
    for (int step = 0; step < rows; ++step) {
        const int viewRow = backwards ? (start - step + rows) % rows : (start + step) % rows;
        const int source = sourceRowOf(m_view, viewRow);
        if (source >= 0 && static_cast<std::size_t>(source) < m_holds.size() &&
            m_holds[static_cast<std::size_t>(source)])
            return viewRow;
    }
    return -1;
}

void ListSearchBar::select(int viewRow) {
    if (viewRow < 0)
        return;
    m_view->selectRow(viewRow);
    m_view->scrollTo(m_view->model()->index(viewRow, 0));
}

// The selected row is taken as a model row and mapped back into the view's order, so -1 stays -1.
int ListSearchBar::currentViewRow() const {
    const int source = selectedSourceRow(m_view);
    return source < 0 ? -1 : viewRowOf(m_view, source);
}

} // namespace dropship
