#pragma once
// An export of a window's table (a CSV file or a workbook) on a thread of its own: writing a year's
// lines takes seconds, and the window stays usable meanwhile. While it runs, the window's export
// buttons wait, a bar runs to and fro beside the words of what is written, and once the file is in
// place the outcome is told in the window's status line. The window's thread only hands over what
// to write (shared lines and the order shown, no copy of the cells).
//
// Closing the window stops the export: a file it finished meanwhile is removed again, since
// nobody was told of it.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QWidget;

namespace dropship {

struct TableExportOutcome {
    std::optional<std::filesystem::path> file;
    QString text; // the outcome in the owner's words
};

class TableExportRunner : public QObject {
    Q_OBJECT
  public:
    // Runs on the export's thread; it ends early, writing nothing, once stop is requested.
    using Work = std::function<TableExportOutcome(std::stop_token stop)>;

    // status tells the outcome; buttons are disabled while an export runs. The bar (bar()) belongs
    // to parent, for the window to place.
    TableExportRunner(QLabel* status, std::vector<QWidget*> buttons, QWidget* parent);
    ~TableExportRunner() override; // stops a running export and waits for its thread

    // Does nothing while an export runs. busyText is shown on the bar meanwhile.
    void start(const QString& busyText, Work work);
    bool isRunning() const { return m_running; }
    QProgressBar* bar() const { return m_bar; }

  signals:
    // The export has ended and its outcome is shown; file is its UTF-8 path, empty when none.
    void finished(const QString& file);

  private:
    void finish(const TableExportOutcome& outcome);

    QLabel* m_status;
    std::vector<QWidget*> m_buttons;
    QProgressBar* m_bar;
    bool m_running = false;
    std::jthread m_thread; // last: stopped and joined first
};

} // namespace dropship
