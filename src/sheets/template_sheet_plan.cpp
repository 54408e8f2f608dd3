// The first reading of the template's sheet: what the writing will change.
#include "sheets/sheet_cursor.h"
#include "sheets/template_sheet.h"

namespace dropship {

namespace {

// Gathers the plan from the parse events of one pass over the sheet XML; it keeps only counts,
// flags, styles and the shared formulas that the written area covers.
class SheetPlanner : public XmlStream {
  public:
    SheetPlanner(TextArea area, TemplateSheetPlan& plan) : m_area(area), m_plan(plan) {}

  protected:
    void start(std::string_view name, const char** attributes) override {
        // An element the cursor accepts shows that the sheet has cell data; of those elements only
        // row and cell styles matter here, and a missing s counts as the default style 0.
        if (m_cursor.start(name, attribute(attributes, "r"))) {
            m_plan.hasSheetData = true;
            // A row style reaches the written cells only when customFormat is set and the row lies
            // above area.rows.
            if (name == "row" && m_cursor.row() < m_area.rows &&
                attributeIsTrue(attribute(attributes, "customFormat")))
                m_plan.baseStyles.insert(attributeNumber(attribute(attributes, "s"), 0));
            if (name == "c" && inArea(m_area, m_cursor.row(), m_cursor.column()))
                m_plan.baseStyles.insert(attributeNumber(attribute(attributes, "s"), 0));
            return;
        }
        if (name == "col") {
            // min is 1-based, so with area.columns 5 a range starting at min 3 or 5 adds its
            // style, while one starting at 6 does not.
            const int first = attributeNumber(attribute(attributes, "min"), 1);
            const std::string_view style = attribute(attributes, "style");
            if (first <= m_area.columns && !style.empty())
                m_plan.baseStyles.insert(attributeNumber(style, 0));
        } else if (name == "f" && m_cursor.inCell()) {
            startFormula(attributes);
        } else if (name == "mergeCell") {
            const std::optional<CellRange> range = parseRange(attribute(attributes, "ref"));
            // Ranges that reach into the written area are counted as dropped; all others,
            // unparsable refs included, are counted as kept.
            if (range && reachesInto(*range, m_area))
                ++m_plan.mergesDropped;
            else
                ++m_plan.mergesKept;
        }
    }
    void end(std::string_view name) override {
        // A shared formula's text is complete only at its closing tag, so the source is filed
        // here, and only from then on do later dependants find it in the map.
        if (name == "f" && m_sharedIndex) {
            m_plan.overwrittenSharedFormulas[*m_sharedIndex] = std::move(m_shared);
            m_sharedIndex.reset();
        }
        m_cursor.end(name);
    }
    void text(std::string_view text) override {
        if (m_sharedIndex)
            m_shared.text.append(text);
    }

  private:
    void startFormula(const char** attributes) {
        m_plan.hasFormula = true;
        const bool shared = attribute(attributes, "t") == "shared";
        const std::string_view index = attribute(attributes, "si");
        const bool first = !attribute(attributes, "ref").empty();
        // Only the first cell of a shared formula, the one with ref, is recorded; a dependant
        // outside the area counts as moved only if it comes after that cell in the document.
        if (inArea(m_area, m_cursor.row(), m_cursor.column())) {
            m_plan.formulaWrittenOver = true;
            if (shared && first) {
                m_sharedIndex = std::string(index);
                m_shared = SharedFormulaSource{m_cursor.row(), m_cursor.column(), {}};
            }
        } else if (shared && !first && m_plan.overwrittenSharedFormulas.contains(index)) {
            m_plan.formulaMoved = true;
        }
    }

    TextArea m_area;
    TemplateSheetPlan& m_plan;
    SheetCursor m_cursor;
    std::optional<std::string> m_sharedIndex; // while inside the first cell of a shared formula
    SharedFormulaSource m_shared;
};

} // namespace

std::string planTemplateSheet(ZipReader& zip, const std::string& part, TextArea area,
                              TemplateSheetPlan& plan) {
    SheetPlanner planner(area, plan);
    std::string error = streamSheetPart(
        zip, part, planner, [&](std::string_view piece, bool last) { return planner.feed(piece, last); });
    if (error.empty() && !plan.hasSheetData)
        error = "工作簿中的 " + part + " 没有单元格部分（sheetData）";
    return error;
}

} // namespace dropship
