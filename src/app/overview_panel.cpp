/*
 * Builds the 概览 tab from two parts: a grid of named figures and a stacked bar chart of shipped and
 * failed orders per day. Each figure's value label is found again by its object name, "概览_" plus
 * the figure's name. showSummary fills the nine counts and the chart from a DeskSummary, or puts
 * the counts back to "…" when given null; the constructor makes that null call once. showLastRun
 * and showNextRun write only the two run figures, which showSummary never touches. figure reads
 * any value back by its name.
 */
#include "app/overview_panel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace dropship {

OverviewPanel::OverviewPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("概览"));
    m_figures = new QWidget(this);
    auto* grid = new QGridLayout(m_figures);
    grid->setHorizontalSpacing(24);
    const QStringList names{
        QStringLiteral("今天发货"),     QStringLiteral("今天失败"),    QStringLiteral("本周发货"),
        QStringLiteral("本周失败"),     QStringLiteral("待确认"),      QStringLiteral("等待快递单号"),
        QStringLiteral("被拦下"),       QStringLiteral("未匹配"),      QStringLiteral("待发货"),
        QStringLiteral("上次自动运行"), QStringLiteral("下次自动运行")};
    // Four figures to a row, each taking two grid columns (name, then value), so the 11 names fill
    // rows 0 to 2. For example, n = 9 (上次自动运行) gives row 9 / 4 = 2 and column 9 % 4 = 1, which is
    // grid columns 2 and 3.
    for (int n = 0; n < names.size(); ++n)
        addFigure(names[n], n / 4, n % 4);
    // The figures use grid columns 0 to 7; giving the empty column 8 the stretch sends the spare
    // width there, so the figures stay packed together.
    grid->setColumnStretch(8, 1);

    m_shipped = new QBarSet(QStringLiteral("发货成功"));
    m_shipped->setColor(QColor(46, 139, 87));
    m_failed = new QBarSet(QStringLiteral("失败"));
    m_failed->setColor(QColor(205, 55, 55));
    auto* series = new QStackedBarSeries;
    series->append(m_shipped);
    series->append(m_failed);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(QStringLiteral("最近 30 天每天发货单数"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Day labels are turned upright and shrunk to 80% so that many days fit side by side under the
    // bars.
    m_days = new QBarCategoryAxis;
    m_days->setLabelsAngle(-90);
    QFont small = m_days->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_days->setLabelsFont(small);
    m_counts = new QValueAxis;
    m_counts->setLabelFormat(QStringLiteral("%d"));
    m_counts->setMin(0);
    // Both axes are added to the chart before the series is attached to them, because a series can
    // only attach an axis the chart already holds.
    chart->addAxis(m_days, Qt::AlignBottom);
    chart->addAxis(m_counts, Qt::AlignLeft);
    series->attachAxis(m_days);
    series->attachAxis(m_counts);
    m_chart = new QChartView(chart, this);
    m_chart->setObjectName(QStringLiteral("发货图表"));
    m_chart->setRenderHint(QPainter::Antialiasing);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_figures);
    layout->addWidget(m_chart, 1);
    // Starts with every count at "…" and an empty chart until the first summary arrives.
    showSummary(nullptr);
}

// The static_cast relies on m_figures having the QGridLayout the constructor made before calling
// this. Returns the bold value label, which starts at "…".
QLabel* OverviewPanel::addFigure(const QString& name, int row, int column) {
    auto* grid = static_cast<QGridLayout*>(m_figures->layout());
    grid->addWidget(new QLabel(name + QStringLiteral("："), m_figures), row, column * 2);
    auto* value = new QLabel(QStringLiteral("…"), m_figures);
    value->setObjectName(QStringLiteral("概览_") + name);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    grid->addWidget(value, row, column * 2 + 1);
    return value;
}

// Empty when no figure has that name.
QString OverviewPanel::figure(const QString& name) const {
    const auto* value = m_figures->findChild<QLabel*>(QStringLiteral("概览_") + name);
    return value ? value->text() : QString();
}

void OverviewPanel::showSummary(const std::shared_ptr<const DeskSummary>& summary) {
    auto set = [this](const QString& name, const QString& text) {
        if (auto* value = m_figures->findChild<QLabel*>(QStringLiteral("概览_") + name))
            value->setText(text);
    };
    // A null summary resets only the nine counts; the chart keeps its last bars.
    if (!summary) {
        for (const QString& name :
             {QStringLiteral("今天发货"), QStringLiteral("今天失败"), QStringLiteral("本周发货"),
              QStringLiteral("本周失败"), QStringLiteral("待确认"), QStringLiteral("等待快递单号"),
              QStringLiteral("被拦下"), QStringLiteral("未匹配"), QStringLiteral("待发货")})
            set(name, QStringLiteral("…"));
        return;
    }
    // A state's count is read at the state's enum value used as the index into summary->counts.
    const auto count = [&](SalesState state) {
        return QString::number(summary->counts[static_cast<std::size_t>(state)]);
    };
    // The four shipping figures come from the journal. When it was not read they show "—", so the
    // panel never shows a 0 that looks like a real count.
    const QString noJournal = QStringLiteral("—");
    set(QStringLiteral("今天发货"),
        summary->journalRead ? QString::number(summary->shippedToday) : noJournal);
    set(QStringLiteral("今天失败"), summary->journalRead ? QString::number(summary->failedToday) : noJournal);
    set(QStringLiteral("本周发货"),
        summary->journalRead ? QString::number(summary->shippedThisWeek) : noJournal);
    set(QStringLiteral("本周失败"),
        summary->journalRead ? QString::number(summary->failedThisWeek) : noJournal);
    set(QStringLiteral("待确认"), count(SalesState::Unconfirmed));
    set(QStringLiteral("等待快递单号"), QString::number(summary->waitingForWaybill));
    set(QStringLiteral("被拦下"), QString::number(summary->held));
    set(QStringLiteral("未匹配"), count(SalesState::Unmatched));
    set(QStringLiteral("待发货"), count(SalesState::ToShip));

    // The bars are rebuilt from lastDays on each summary, in its order, so categories and bars
    // line up by position.
    m_shipped->remove(0, m_shipped->count());
    m_failed->remove(0, m_failed->count());
    QStringList days;
    int most = 0;
    for (const DayShipments& day : summary->lastDays) {
        // Drops the first five characters of the day text, keeping the month and day.
        days << QString::fromStdString(day.day.substr(5)); // MM-dd
        m_shipped->append(day.shipped);
        m_failed->append(day.failed);
        most = std::max(most, day.shipped + day.failed);
    }
    m_days->setCategories(days);
    // The axis top is one above the tallest stack, and at least 5, before it is rounded. A busiest
    // day of 9 shipped and 3 failed gives 13; a run of empty days gives 5 rather than a 0-to-1
    // axis.
    m_counts->setMax(std::max(most + 1, 5));
    m_counts->applyNiceNumbers();
}

void OverviewPanel::showLastRun(const QString& text) {
    if (auto* value = m_figures->findChild<QLabel*>(QStringLiteral("概览_上次自动运行")))
        value->setText(text);
}

// Empty text means nothing is scheduled, shown as 未定时.
void OverviewPanel::showNextRun(const QString& text) {
    if (auto* value = m_figures->findChild<QLabel*>(QStringLiteral("概览_下次自动运行")))
        value->setText(text.isEmpty() ? QStringLiteral("未定时") : text);
}

} // namespace dropship
