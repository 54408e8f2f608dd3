#include "app/table_export_runner.h"

#include "guicall/gui_poster.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

namespace dropship {

TableExportRunner::TableExportRunner(QLabel* status, std::vector<QWidget*> buttons, QWidget* parent)
    : QObject(parent), m_status(status), m_buttons(std::move(buttons)), m_bar(new QProgressBar(parent)) {
    m_bar->setObjectName(QStringLiteral("导出进度"));
    m_bar->setRange(0, 0); // the writers tell no progress: the bar runs to and fro
    m_bar->setTextVisible(true);
    m_bar->hide();
}

TableExportRunner::~TableExportRunner() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void TableExportRunner::start(const QString& busyText, Work work) {
    assertOnThreadOf(this);
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join(); // the last export's thread has ended: its outcome was shown
    m_running = true;
    for (QWidget* button : m_buttons)
        button->setEnabled(false);
    m_bar->setFormat(busyText);
    m_status->setText(busyText);
    m_bar->show();
    // The outcome reaches this object only through a queued call, dropped once it is gone.
    QPointer<TableExportRunner> self(this);
    m_thread = std::jthread([self, work = std::move(work)](std::stop_token stop) {
        TableExportOutcome outcome = work(stop);
        if (stop.stop_requested()) {
            if (outcome.file) {
                std::error_code ignored;
                std::filesystem::remove(*outcome.file, ignored);
            }
            return;
        }
        QMetaObject::invokeMethod(
            self,
            [self, outcome = std::move(outcome)] {
                if (self)
                    self->finish(outcome);
            },
            Qt::QueuedConnection);
    });
}

void TableExportRunner::finish(const TableExportOutcome& outcome) {
    if (m_thread.joinable())
        m_thread.join(); // it only had the queued call left to make
    m_running = false;
    m_bar->hide();
    for (QWidget* button : m_buttons)
        button->setEnabled(true);
    m_status->setText(outcome.text);
    emit finished(outcome.file ? QString::fromStdString(outcome.file->string()) : QString());
}

} // namespace dropship
