#pragma once
// The user's list commands that delete or overwrite, made so that they can be taken back: one
// slip of the mouse on "删除全部订单" must not cost 100,000 rows. Each command keeps what it took
// (the rows themselves, moved out whole, or the texts it overwrote) on one stack shared by both
// lists; undo puts back the newest.
//
// Jobs may keep running meanwhile. Rows come back with their ids, between the rows that were
// around them and before the rows appended since, so a job that still holds a row's id finds it
// again. A cell that a job wrote after the command keeps the job's text.
//
// Used on the window's thread only; the lists must outlive it.

#include "model/order_list.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dropship {

class ListUndo {
  public:
    explicit ListUndo(std::size_t depth = 50) : m_depth(depth) {}

    // Each command is one undo step, labelled for the Edit menu (UTF-8); a command that changes
    // nothing adds no step. False when it changed nothing.
    bool deleteRow(OrderList& list, RowId row, std::string label);
    bool deleteAll(OrderList& list, std::string label);
    bool setCells(OrderList& list, RowId row, const std::vector<std::pair<int, std::string>>& cells,
                  std::string label);
    bool setColumn(OrderList& list, int column, const std::string& text, std::string label);

    bool canUndo() const { return !m_steps.empty(); }
    // The label of the step undo() would take back; empty when there is none.
    std::string nextLabel() const { return m_steps.empty() ? std::string() : m_steps.back().label; }
    std::size_t size() const { return m_steps.size(); }

    struct Undone {
        OrderList* list;
        RowId row; // the first row put back or written again; 0 when none is left
        std::string label;
    };
    // Takes back the newest step; nothing when there is none.
    std::optional<Undone> undo();

  private:
    struct CellWrite {
        RowId row;
        int column;
        std::string before;
        std::string after;
    };
    struct Step {
        OrderList* list;
        std::string label;
        TakenRows rows;
        std::vector<CellWrite> cells;
    };
    void push(Step step);

    std::size_t m_depth;
    std::deque<Step> m_steps; // newest last
};

} // namespace dropship
