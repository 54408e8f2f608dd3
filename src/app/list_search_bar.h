#pragma once
// The search box above a list: as the owner types, every row holding the text in any cell is
// found (letters in either case), the cells holding it are highlighted and the first such row at
// or after the selected one is selected; "未找到" when no row holds it. Enter goes to the next row
// that holds it (Shift+Enter to the one before), in the order the view shows, and starts over at
// the top after the last. The list's own find command is a different, older thing and stays.
//
// The rows are looked for a moment after the last keystroke, in one pass over the list.

#include "model/order_list.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QTableView;

namespace dropship {

class OrderTableModel;
class SearchHighlight;

class ListSearchBar : public QWidget {
    Q_OBJECT
  public:
    // The box is named name; the view shows model, which mirrors list.
    ListSearchBar(const QString& name, QTableView* view, OrderTableModel* model,
                  std::shared_ptr<const OrderList> list, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QLabel* result() const { return m_result; }
    int hitCount() const { return m_hitCount; }
    // The search as typed so far has been looked for.
    bool isSettled() const { return !m_typing.isActive(); }
    // Enter and Shift+Enter.
    void findNext(bool backwards = false);

  private:
    void search();
    void lookForRows();
    // The first view row from start on (or back from it) whose row holds the text, wrapping round;
    // -1 when none.
    int nextHit(int start, bool backwards) const;
    void select(int viewRow);
    int currentViewRow() const;

    QTableView* m_view;
    OrderTableModel* m_model;
    std::shared_ptr<const OrderList> m_list;
    SearchHighlight* m_highlight;
    QLineEdit* m_edit;
    QLabel* m_result;
    QTimer m_typing;
    std::vector<char> m_holds; // by the model's rows, as of the last look
    int m_hitCount = 0;
    bool m_stale = false; // the list changed since the last look
};

} // namespace dropship
