#pragma once
// The single window of the program: the login, purchase and sales tabs, the two order lists,
// the job buttons and the list commands. It binds its controls to the application, which owns
// the lists, the network and the jobs' routines, and offers its views to the commands.

#include "app/application.h"
#include "app/removal_copies.h"
#include "jobs/command_views.h"
#include "jobs/job_context.h"
#include "jobs/job_kind.h"
#include "jobs/job_outcome.h"
#include "model/list_undo.h"
#include "model/order_list.h"

#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

class QAction;
class QCheckBox;
class QSpinBox;
class QStatusBar;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QMenuBar;
class QSettings;
class QStatusBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QWebEngineView;

namespace dropship {

class ChainSchedule;
class DeskNotices;
class DeskSummaryWatch;
class OverviewPanel;
class StateChips;
class ElidedLabel;
class GuiPoster;
class HandoffBar;
class HandoffPresenter;
class JobChain;
class JobController;
class JobMonitor;
struct ListsAtStart;
class LatestWork;
class ListSearchBar;
class OrderTableModel;
class RunRecorder;
class TerminationWatcher;
class WindowNotices;
class WindowOwnerDesk;

class MainWindow : public QWidget, public CommandViews {
    Q_OBJECT
  public:
    // app must outlive the window.
    explicit MainWindow(Application& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    Application& app() { return m_app; }
    const AppConfig& config() const { return m_app.config(); }
    OrderList& purchases() { return *m_purchases; }
    OrderList& sales() { return *m_sales; }
    OrderTableModel& purchaseModel() { return *m_purchaseModel; }
    OrderTableModel& salesModel() { return *m_salesModel; }
    Notices& notices();
    QWebEngineView* loginBrowser() const { return m_ui.loginBrowser; }
    QWebEngineView* hiddenBrowser() const { return m_ui.hiddenBrowser; }

    // The routine a start button runs (the application's registered one until replaced here);
    // without one, the button does nothing.
    void setJobRoutine(JobKind kind, JobRoutine routine);
    JobController& jobs() { return *m_jobs; }
    // The five jobs one after another, for the schedule and the command line.
    JobChain& chain() { return *m_chain; }
    ChainSchedule& schedule() { return *m_schedule; }
    QStatusBar* statusBar() const { return m_ui.statusBar; }
    // Sales: the last month up to now; purchases: today.
    void fillDateBoxes();
    // Ticks or clears 选择框1 (the wholesale site's orders are fetched too); with remember false,
    // for now only: the choice the window remembers between starts stays as it was.
    void setIncludeWholesale(bool include, bool remember = true);
    bool includesWholesale() const;
    JobMonitor& jobMonitor() { return *m_monitor; }
    // The bar over the login tab's page while the owner has it, and the notices that reach the owner
    // away from the window (the tray, or the title and the status bar).
    HandoffBar* handoffBar() const { return m_handoffBar; }
    DeskNotices& deskNotices() { return *m_deskNotices; }
    // The day at a glance: the sales states behind the chips and the 概览 tab.
    DeskSummaryWatch& deskSummary() { return *m_deskSummary; }

    // The sales tab in front (after an unattended run, where its results are).
    void showSalesTab();

    // CommandViews
    void openOnLoginTab(const std::string& url) override;
    void readLoginTabWhenLoaded(std::function<void(const std::string& gbkPage)> read) override;
    void setManualShippingText(const std::string& gbkText) override;
    void showManualShippingBox() override;
    std::optional<std::filesystem::path> chooseOrderFile(const std::filesystem::path& startFolder) override;
    std::string importFileText() const override;
    void setImportFileText(const std::string& gbkText) override;
    void showInformation(const std::string& gbkText) override;
    void showWarning(const std::string& gbkText) override;
    // Answers the order file dialog instead of the user (tests).
    using FileChooser = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // The lower-case letters "a" to "z" that name spreadsheet columns.
    const std::array<std::string, 26>& columnLetters() const { return m_columnLetters; }
    int findPosition() const { return m_findPosition; }
    int currentPurchaseRow() const; // index of the selected purchase row, -1 when none
    int currentSalesRow() const;

    // The save at the end of the program: both lists, purchase list first, once however the
    // program ends (window closed, quit, termination signal). A file that cannot be written is
    // reported to the user. While the lists are still being read it saves nothing: the read stops,
    // and the files stay as they are.
    void saveListsOnce();
    // The list files are read in the background from the window's start; until their rows are in,
    // the commands that read or change the lists are disabled and nothing saves a list.
    bool listsAreLoaded() const { return m_listsLoaded; }
    // An unattended run: a list that cannot be saved is told on the standard error stream and in
    // the activity log only, never in a box that nobody would answer.
    void setUnattended(bool unattended) { m_unattended = unattended; }
    // Saves when a signal asks the process to end, then quits the application.
    void watchTermination(TerminationWatcher& watcher);

    // The box that asks before a batch run started by hand (开始发货 / 预览匹配 / 取消).
    static QString batchConfirmationName();
    // The status bar's text while that box's counts are worked out.
    static QString batchCountingText();
    // 预览匹配, and the carrier table with a carrier's name filled in (empty: none).
    void showMatchPreview();
    void openCarrierTable(const QString& name = {});
    // Shows the sales list with the row selected (the preview's double click).
    void showSalesRow(RowId row);

    // The list commands that delete or overwrite are kept here for undo (Edit menu, Ctrl+Z).
    const ListUndo& listUndo() const { return m_undo; }
    // The copies kept before a command removes rows, written on a thread of their own.
    RemovalCopies& removalCopies();
    QAction* undoAction() const { return m_ui.undo; }
    void undoListCommand();

  signals:
    // A list file could not be written (the file on disk is the old one); message says which and
    // why, in the owner's words.
    void listSaveFailed(const QString& message);
    // The rows of both list files are in the window's lists (once, after the window first painted).
    void listsLoaded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Controls {
        QTabWidget* tabs = nullptr;
        QWebEngineView* loginBrowser = nullptr;
        QWebEngineView* hiddenBrowser = nullptr;
        QLineEdit* address = nullptr;
        QPushButton* visit = nullptr;
        QLineEdit* manualShippingDisplay = nullptr;
        QTableView* purchaseView = nullptr;
        ListSearchBar* purchaseSearch = nullptr;
        QLineEdit* purchaseStart = nullptr;
        QLineEdit* purchaseEnd = nullptr;
        QCheckBox* includeWholesale = nullptr;
        QPushButton* purchaseFetch = nullptr;
        QPushButton* purchaseFetchStop = nullptr;
        QPushButton* purchaseDetails = nullptr;
        QPushButton* purchaseDetailsStop = nullptr;
        QPushButton* purchaseClear = nullptr;
        QPushButton* exportExcel = nullptr;
        QLineEdit* findText = nullptr;
        QPushButton* find = nullptr;
        QLineEdit* purchaseDisplay = nullptr;
        QTableView* salesView = nullptr;
        ListSearchBar* salesSearch = nullptr;
        QHBoxLayout* salesFilterRow = nullptr; // the state chips and the search box
        StateChips* stateChips = nullptr;
        OverviewPanel* overview = nullptr;
        QLineEdit* salesStart = nullptr;
        QLineEdit* salesEnd = nullptr;
        QPushButton* salesFetch = nullptr;
        QPushButton* salesFetchStop = nullptr;
        QPushButton* addressQuery = nullptr;
        QPushButton* addressQueryStop = nullptr;
        QPushButton* batchShip = nullptr;
        QPushButton* batchShipStop = nullptr;
        QPushButton* shippingJournal = nullptr; // opens the journal window
        QPushButton* carrierTable = nullptr;    // opens the carrier table
        QPushButton* salesClear = nullptr;
        QPushButton* clearScanned = nullptr;
        QLineEdit* importFile = nullptr;
        QPushButton* importOrders = nullptr;
        QCheckBox* scheduleEnabled = nullptr;
        QSpinBox* scheduleMinutes = nullptr;
        QMenu* salesMenu = nullptr;
        QMenu* purchaseMenu = nullptr;
        QMenuBar* menuBar = nullptr;
        QAction* undo = nullptr;
        QStatusBar* statusBar = nullptr;
        ElidedLabel* purchaseRows = nullptr;
        ElidedLabel* salesRows = nullptr;
        ElidedLabel* nextRun = nullptr;
        ElidedLabel* chainState = nullptr; // the running chain's step, or how the last one ended
        ElidedLabel* jobProgress = nullptr;
        ElidedLabel* session = nullptr;
        QPlainTextEdit* activityPanel = nullptr;
        QAction* showActivity = nullptr;
    };

    // main_window_layout.cpp
    void buildControls();
    QWidget* buildLoginTab();
    QWidget* buildPurchaseTab();
    QWidget* buildSalesTab();
    void buildMenus();
    // main_window.cpp
    void wireJobs();
    void startUp();
    // Both lists; with onlyChanged, a list without a change since its last save or load is left.
    // False when a list could not be saved.
    bool saveLists(bool onlyChanged = false);
    // main_window_backups.cpp
    std::chrono::system_clock::time_point wallNow() const;
    std::filesystem::path backupFolder() const;
    // Starts the read of both list files off the window's thread; fillListsAtStart moves the rows
    // in once they are read and the window has painted.
    void beginListRead();
    void receiveListsAtStart(std::shared_ptr<ListsAtStart> lists);
    void fillListsAtStart();
    void stopListRead();
    void setListCommandsEnabled(bool enabled);
    void keepCopyBeforeRemoval(const OrderList& list);
    // main_window_lists.cpp
    void setUpListViews();
    void buildEditMenuAndStatusBar();
    void wireListSafety();
    void updateUndoAction();
    void showRowCounts();
    void showUndoneRow(const ListUndo::Undone& undone);
    // main_window_overview.cpp
    void wireOverview();
    // main_window_schedule.cpp
    void wireChain();
    void showNextRun();
    void tellChainOutcome(JobOutcome outcome, JobKind step);
    void watchJobs();
    // main_window_handoff.cpp
    void wireHandoff();
    // Closing while the schedule is on: asks whether to go on in the tray (true: the close waits
    // for the answer).
    bool askToKeepRunningInTray();
    void quitFromTray();
    // main_window_shipping.cpp
    // Counts what the run would submit off the window's thread, then asks.
    void confirmBatchRun();
    void askBeforeBatchRun(const QString& text, const QString& carrierProblems);
    void showBatchCounting(bool counting); // the cue while the confirmation's counts are worked out
    // main_window_commands.cpp
    void wireCommands();
    void findNextPurchase();
    void showSelectedPurchase();
    void popUpMenu(QTableView* view, QMenu* menu, const QPoint& position);
    RowId currentRowId(QTableView* view, const OrderTableModel& model) const;
    void setCurrentCells(QTableView* view, OrderTableModel& model, OrderList& list, const char* label,
                         std::vector<std::pair<int, std::string>> cells);
    void copyCurrentCell(QTableView* view, OrderTableModel& model, OrderList& list, int column);
    void deleteCurrentRow(QTableView* view, OrderTableModel& model, OrderList& list, const char* label);
    void deleteAllRows(OrderTableModel& model, OrderList& list, const char* label);
    void clearScanColumn();
    // A line of the activity log for a command of the owner's (UTF-8).
    void logCommand(const std::string& utf8Line);
    std::string listName(const OrderList& list) const; // 卖家订单 or 买家订单
    std::string orderNumberOf(const OrderList& list, RowId row) const;

    Application& m_app;
    std::shared_ptr<OrderList> m_purchases;
    std::shared_ptr<OrderList> m_sales;
    OrderTableModel* m_purchaseModel = nullptr;
    OrderTableModel* m_salesModel = nullptr;
    std::shared_ptr<GuiPoster> m_poster;
    std::shared_ptr<WindowNotices> m_notices;
    std::unique_ptr<JobController> m_jobs;
    JobChain* m_chain = nullptr;
    ChainSchedule* m_schedule = nullptr;
    std::unique_ptr<RunRecorder> m_scheduledRun; // the shop's record of the schedule's runs
    std::unique_ptr<JobMonitor> m_monitor;       // reads m_jobs: goes before it
    HandoffBar* m_handoffBar = nullptr;
    DeskNotices* m_deskNotices = nullptr;
    HandoffPresenter* m_handoffPresenter = nullptr;
    std::shared_ptr<WindowOwnerDesk> m_ownerDesk;
    bool m_quitting = false; // the close is a quit: no question about the tray
    DeskSummaryWatch* m_deskSummary = nullptr;
    Controls m_ui;
    FileChooser m_fileChooser;
    QMetaObject::Connection m_loginTabRead; // the read of the login tab's next loaded page, if any
    std::array<std::string, 26> m_columnLetters;
    int m_findPosition = 0;
    bool m_listsSaved = false;
    bool m_unattended = false;
    JobKind m_lastJob = JobKind::SalesFetch; // the job whose run a save follows, for the activity log
    bool m_rememberWholesale = true; // whether a change of 选择框1 is the user's choice to remember
    ListUndo m_undo;
    std::unique_ptr<QSettings> m_viewSettings;
    std::array<std::uint64_t, 2> m_savedChanges{};  // purchase, sales: changeCount() at the last save
    std::unique_ptr<LatestWork> m_batchCount;       // the counts of the confirmation before a batch run
    std::unique_ptr<RemovalCopies> m_removalCopies; // made at the first removal
    bool m_listsLoaded = false;
    bool m_listReadStopped = false;            // the program ends: what is read is dropped
    bool m_painted = false;                    // the window has painted once
    std::shared_ptr<ListsAtStart> m_readLists; // read, waiting for the first paint
    std::jthread m_listRead;                   // reads the list files at start
};

} // namespace dropship
