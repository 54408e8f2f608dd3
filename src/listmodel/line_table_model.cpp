/*
 * Maps view rows through the order vector onto the shared lines. setLines and setOrder each reset
 * the model, data turns GBK cells into display text, and sort only emits sortRequested so that the
 * owner can compute a new order.
 */
#include "listmodel/line_table_model.h"

#include "text/gbk.h"

namespace dropship {

LineTableModel::LineTableModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), m_captions(std::move(captions)) {}

// Lines and order are replaced inside one reset, so the view never reads an order against lines it
// does not index.
void LineTableModel::setLines(std::shared_ptr<const TextLines> lines, std::vector<int> order) {
    beginResetModel();
    m_lines = std::move(lines);
    m_order = std::move(order);
    endResetModel();
}

void LineTableModel::setOrder(std::vector<int> order) {
    beginResetModel();
    m_order = std::move(order);
    endResetModel();
}

TextLines LineTableModel::shownLines() const {
    TextLines shown;
    shown.reserve(m_order.size());
    for (const int line : m_order)
        shown.push_back((*m_lines)[static_cast<std::size_t>(line)]);
    return shown;
}

int LineTableModel::rowCount(const QModelIndex& parent) const {
    // Without lines no row shows, even when an order has been set.
    return parent.isValid() || !m_lines ? 0 : static_cast<int>(m_order.size());
}

int LineTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_captions.size());
}

QVariant LineTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const std::vector<std::string>& line =
        (*m_lines)[static_cast<std::size_t>(m_order[static_cast<std::size_t>(index.row())])];
    const auto column = static_cast<std::size_t>(index.column());
    // A line with fewer cells than there are captions shows empty cells beyond its end.
    if (column >= line.size() || line[column].empty())
        return QString();
    // ASCII cells pass as they are; other cells are converted from GBK to UTF-8, which is how
    // fromStdString reads them.
    return QString::fromStdString(isAscii(line[column]) ? line[column] : gbkToUtf8(line[column]));
}

QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= m_captions.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_captions[section];
}

void LineTableModel::sort(int column, Qt::SortOrder order) {
    emit sortRequested(column, order);
}

} // namespace dropship
