#include "app/main_window.h"

#include "app/chain_schedule.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/job_monitor.h"
#include "app/latest_work.h"
#include "app/notice_box.h"
#include "app/run_record.h"
#include "app/save_failure_text.h"
#include "app/shop_menu.h"
#include "app/termination_watcher.h"
#include "app/window_notices.h"
#include "guicall/gui_poster.h"
#include "jobs/live_text_pair.h"
#include "listmodel/order_table_model.h"
#include "model/list_backup.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "shipping/carrier_file.h"
#include "text/date_time_text.h"
#include "text/gbk_qstring.h"
#include "text/text_ops.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSessionManager>
#include <QSettings>
#include <QTabWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>

namespace dropship {

MainWindow::MainWindow(Application& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_purchases(app.purchases()), m_sales(app.sales()),
      m_poster(std::make_shared<GuiPoster>(this)), m_notices(std::make_shared<WindowNotices>(m_poster)) {
    buildControls();
    setUpListViews();
    m_jobs = std::make_unique<JobController>(m_poster, m_notices, app.pacer(), m_purchases, m_sales,
                                             app.activity());
    for (int kind = 0; kind < kJobKindCount; ++kind)
        m_jobs->setRoutine(static_cast<JobKind>(kind), app.jobRoutine(static_cast<JobKind>(kind)));
    wireJobs();
    wireChain();
    wireCommands();
    wireListSafety();
    watchJobs();
    wireHandoff();
    wireOverview();
    new ShopMenu(*this, *m_ui.menuBar, m_app);
    // The batch run saves the lists as it ships; the save itself runs here, on the window's thread.
    m_app.listSaver()->set([poster = m_poster, window = QPointer<MainWindow>(this)] {
        poster->post([window] {
            if (window)
                window->saveLists(true);
        });
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveListsOnce);
    // The desktop session is ending: save now, in case the session does not let us reach quit. Not
    // the final save: the user may cancel the logout and go on working.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { saveLists(); });
    startUp();
}

MainWindow::~MainWindow() {
    m_batchCount.reset(); // its count posts to the window
    m_app.listSaver()->set({});
    saveListsOnce();
    stopListRead();
    // From here no job reaches the window; the jobs are stopped and let go.
    m_poster->detach();
    m_monitor.reset();
    // The chain goes first: a job that ends while the controller is torn down must not start the next.
    delete m_schedule;
    delete m_chain;
    m_schedule = nullptr;
    m_chain = nullptr;
    m_jobs.reset();
}

Notices& MainWindow::notices() {
    return *m_notices;
}

void MainWindow::setJobRoutine(JobKind kind, JobRoutine routine) {
    m_jobs->setRoutine(kind, std::move(routine));
}

void MainWindow::showSalesTab() {
    m_ui.tabs->setCurrentIndex(2);
}

void MainWindow::openOnLoginTab(const std::string& url) {
    m_ui.tabs->setCurrentIndex(0);
    m_ui.loginBrowser->setUrl(QUrl(fromGbk(url)));
}

void MainWindow::readLoginTabWhenLoaded(std::function<void(const std::string& gbkPage)> read) {
    disconnect(m_loginTabRead);
    m_loginTabRead = connect(
        m_ui.loginBrowser, &QWebEngineView::loadFinished, this, [this, read = std::move(read)](bool ok) {
            // An aborted or failed load is not the page asked for: wait on.
            if (!ok)
                return;
            m_ui.loginBrowser->page()->toHtml([window = QPointer(this), read](const QString& html) {
                if (window)
                    read(toGbk(html));
            });
            disconnect(m_loginTabRead); // last: it ends this lambda's captures
        });
}

void MainWindow::setManualShippingText(const std::string& gbkText) {
    m_ui.manualShippingDisplay->setText(fromGbk(gbkText));
}

void MainWindow::showManualShippingBox() {
    m_ui.manualShippingDisplay->setVisible(true);
}

std::optional<std::filesystem::path> MainWindow::chooseOrderFile(const std::filesystem::path& startFolder) {
    if (m_fileChooser)
        return m_fileChooser(startFolder);
    // The window's own picker, not a dialog of Qt's making: that one opens every file of the
    // folder to name its type, and closing those opens drops the journal's SQLite locks for the
    // whole process (POSIX locks belong to the process, not the descriptor).
    auto* picker = findChild<QFileDialog*>(QStringLiteral("通用对话框1"));
    picker->setWindowTitle(QStringLiteral("导入订单"));
    picker->setNameFilter(QStringLiteral("订单文件 (*.xlsx *.xls *.csv);;所有文件 (*)"));
    picker->setDirectory(QString::fromStdString(startFolder.string()));
    if (picker->exec() != QDialog::Accepted || picker->selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(picker->selectedFiles().constFirst().toStdString());
}

std::string MainWindow::importFileText() const {
    return toGbk(m_ui.importFile->text());
}

void MainWindow::setImportFileText(const std::string& gbkText) {
    m_ui.importFile->setText(fromGbk(gbkText));
}

void MainWindow::showInformation(const std::string& gbkText) {
    logCommand("提示：" + gbkToUtf8(gbkText));
    m_notices->information(gbkText, {});
}

void MainWindow::showWarning(const std::string& gbkText) {
    logCommand("提示：" + gbkToUtf8(gbkText));
    noticeBox(QMessageBox::Warning, QStringLiteral("信息："), fromGbk(gbkText), this)->show();
}

void MainWindow::wireJobs() {
    struct Wiring {
        JobKind kind;
        QPushButton* start;
        QPushButton* stop;
    };
    for (const Wiring& job :
         {Wiring{JobKind::PurchaseFetch, m_ui.purchaseFetch, m_ui.purchaseFetchStop},
          Wiring{JobKind::PurchaseDetails, m_ui.purchaseDetails, m_ui.purchaseDetailsStop},
          Wiring{JobKind::SalesFetch, m_ui.salesFetch, m_ui.salesFetchStop},
          Wiring{JobKind::AddressQuery, m_ui.addressQuery, m_ui.addressQueryStop},
          Wiring{JobKind::BatchShipping, m_ui.batchShip, m_ui.batchShipStop}}) {
        m_jobs->setButtons(job.kind, job.start, job.stop);
        // A batch run started by hand first says what it will submit (an unattended one does not ask).
        if (job.kind == JobKind::BatchShipping)
            connect(job.start, &QPushButton::clicked, this, &MainWindow::confirmBatchRun);
        else
            connect(job.start, &QPushButton::clicked, this, [this, kind = job.kind] { m_jobs->start(kind); });
        connect(job.stop, &QPushButton::clicked, this, [this, kind = job.kind] { m_jobs->stop(kind); });
    }
    // The date boxes are read when the job starts; a job never touches a widget. The 1688 fetch
    // reads the purchase tab's boxes again for every request, through a copy kept current here.
    auto purchaseDates = std::make_shared<LiveTextPair>();
    connect(m_ui.purchaseStart, &QLineEdit::textChanged, this,
            [purchaseDates](const QString& text) { purchaseDates->setFirst(toGbk(text)); });
    connect(m_ui.purchaseEnd, &QLineEdit::textChanged, this,
            [purchaseDates](const QString& text) { purchaseDates->setSecond(toGbk(text)); });
    m_jobs->setInputs(JobKind::PurchaseFetch, [this, purchaseDates] {
        JobInputs inputs{toGbk(m_ui.purchaseStart->text()), toGbk(m_ui.purchaseEnd->text()),
                         m_ui.includeWholesale->isChecked()};
        purchaseDates->set(inputs.startTime, inputs.endTime);
        inputs.currentDateTexts = [purchaseDates] { return purchaseDates->get(); };
        return inputs;
    });
    m_jobs->setInputs(JobKind::SalesFetch, [this] {
        return JobInputs{toGbk(m_ui.salesStart->text()), toGbk(m_ui.salesEnd->text()), false};
    });
}

void MainWindow::startUp() {
    // The lists come in the background: the window shows at once, however long they are.
    beginListRead();
    // A line of the owner's carrier file that is no rule is skipped; the log says which.
    const CarrierFileRead carriers = readCarrierFile(config().workingFolder / kCarrierFile);
    for (const CarrierFileProblem& problem : carriers.problems) {
        const std::string line =
            std::string(kCarrierFile) + " 第 " + std::to_string(problem.line) + " 行：" + problem.text;
        qWarning("dropship-desk: %s", line.c_str());
        if (const auto& activity = m_app.activity())
            activity->activity(JobKind::BatchShipping, line);
    }
    fillDateBoxes();
    for (std::size_t letter = 0; letter < m_columnLetters.size(); ++letter)
        m_columnLetters[letter] = std::string(1, static_cast<char>('a' + letter));
    m_ui.address->setText(QString::fromStdString(config().endpoints.sellerWorkbench) +
                          QStringLiteral("/seller_admin.htm?"));
    // The login page needs no list: it loads while they are read.
    m_app.startBrowsers(*m_ui.loginBrowser, *m_ui.hiddenBrowser);
}

void MainWindow::fillDateBoxes() {
    const DateTime now = currentDateTime();
    const QString today = fromGbk(trimBlanks(dateTimeText(now, 1, 1)));
    m_ui.purchaseStart->setText(today);
    m_ui.purchaseEnd->setText(today);
    m_ui.salesStart->setText(fromGbk(dateTimeText(addCalendarMonths(now, -1), 1, 0)));
    m_ui.salesEnd->setText(fromGbk(dateTimeText(now, 1, 0)));
}

void MainWindow::saveListsOnce() {
    if (m_listsSaved)
        return;
    m_listsSaved = true;
    if (!m_listsLoaded) {
        stopListRead();
        return;
    }
    saveLists();
}

bool MainWindow::saveLists(bool onlyChanged) {
    // Lists not read yet are empty, not the owner's: saving them would wipe the files.
    if (!m_listsLoaded)
        return true;
    QStringList failures;
    const auto now = wallNow();
    const std::filesystem::path backups = backupFolder();
    std::size_t slot = 0;
    for (const auto& [list, name] :
         {std::pair{m_purchases.get(), kPurchaseListFile}, std::pair{m_sales.get(), kSalesListFile}}) {
        std::uint64_t& saved = m_savedChanges[slot++];
        // Read before the save: a change made while it writes is saved the next time.
        const std::uint64_t changes = list->changeCount();
        if (onlyChanged && changes == saved)
            continue;
        const std::filesystem::path file = config().workingFolder / name;
        const BackedUpSave result = saveListWithBackup(*list, file, backups, now);
        if (!result.backupError.empty()) // the save goes on; the user learns it from the terminal
            qWarning("dropship-desk: no backup of %s: %s",
                     qUtf8Printable(QString::fromStdString(file.string())),
                     qUtf8Printable(QString::fromStdString(result.backupError)));
        if (result.save.ok)
            saved = changes;
        else
            failures << saveFailureText(file, result.save);
    }
    for (const QString& failure : failures) {
        // Also on the standard error stream: at a session's end nobody may be left to read a box.
        qWarning("%s", qUtf8Printable(failure));
        if (const auto& activity = m_app.activity()) {
            activity->activity(m_lastJob, failure.toStdString());
            if (m_monitor)
                m_monitor->refresh(); // into the day's log file now: the program may be ending
        }
        emit listSaveFailed(failure);
        if (config().reportSaveFailure)
            config().reportSaveFailure(failure);
        else if (m_unattended)
            continue;         // nobody answers a box; the run ends with its own status
        else if (onlyChanged) // a job's end: the user goes on working
            showWarning(utf8ToGbk(failure.toStdString()));
        else
            QMessageBox::warning(nullptr, QStringLiteral("保存失败"), failure);
    }
    return failures.isEmpty();
}

void MainWindow::watchTermination(TerminationWatcher& watcher) {
    connect(&watcher, &TerminationWatcher::terminationRequested, this, [this] {
        saveListsOnce();
        QCoreApplication::quit();
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (askToKeepRunningInTray()) {
        event->ignore();
        return;
    }
    saveListsOnce();
    event->accept();
}

} // namespace dropship
