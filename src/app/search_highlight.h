#pragma once
// The list cells that hold the search box's text, shown on a highlighted background; otherwise a
// list cell as CutCellTooltip shows it (a cut text's tooltip).

#include "app/cut_cell_tooltip.h"

namespace dropship {

class SearchHighlight : public CutCellTooltip {
    Q_OBJECT
  public:
    using CutCellTooltip::CutCellTooltip;

    // Empty: nothing is highlighted. Letters match in either case.
    void setText(const QString& text) { m_text = text; }
    const QString& text() const { return m_text; }
    // Whether the cell is shown highlighted.
    bool highlights(const QModelIndex& index) const;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    QString m_text;
};

} // namespace dropship
