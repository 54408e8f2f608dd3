#pragma once
// Shared by the window tests: a window in a temporary folder, pacing scaled down, no web pages.

#include "app/job_chain.h"
#include "app/main_window.h"
#include "browser/settings_store.h"
#include "clock/manual_clock.h"
#include "model/list_file.h"
#include "text/gbk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <memory>
#include <mutex>
#include <vector>

namespace dropship::test {

inline AppConfig windowConfig(const QTemporaryDir& folder, QStringList* saveFailures = nullptr) {
    AppConfig config;
    config.workingFolder = folder.path().toStdString();
    config.pacingScale = 0.001;
    config.openWebPages = false;
    config.httpTimeoutScale = 0.05;
    config.viewSettingsFile = folder.filePath(QStringLiteral("views.ini")).toStdString();
    config.preferencesFile = folder.filePath(QStringLiteral("window.ini"));
    config.reportSaveFailure = [saveFailures](const QString& message) {
        if (saveFailures)
            *saveFailures << message;
    };
    return config;
}

// A window test's own folder and a clock the test moves, made afresh for each test function.
struct ClockedPlace {
    QTemporaryDir folder;
    ManualClock clock;
    AppConfig config() {
        AppConfig config = windowConfig(folder);
        config.clock = &clock;
        return config;
    }
};

// The browsers as the program has them: pages opened, settings in the folder.
inline void useRealBrowsers(AppConfig& config, const QTemporaryDir& folder) {
    config.openWebPages = true;
    config.browserSettings = [&folder] {
        return std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("user.ini")),
                                               folder.filePath(QStringLiteral("machine.ini")));
    };
}

// Appends a row with the given cells, written in UTF-8.
inline RowId addRow(OrderList& list, std::initializer_list<std::pair<int, const char*>> cells) {
    const RowId row = list.appendRow().id;
    for (const auto& [column, utf8] : cells)
        list.setCell(row, column, utf8ToGbk(utf8));
    return row;
}

// A window with an application of its own, assembled as the program does (the application first,
// the window on it, and the window gone before the application).
struct OwnedApplication {
    explicit OwnedApplication(AppConfig config)
        : m_ownedApp(std::make_unique<Application>(std::move(config))) {}
    std::unique_ptr<Application> m_ownedApp;
};

// Waits (running the event loop) until the window's lists are in: the window reads its list files
// in the background from its start. False when they did not come within the time.
[[nodiscard]] inline bool waitForLists(MainWindow& window, int timeoutMs = 30000) {
    if (window.listsAreLoaded())
        return true;
    QSignalSpy loaded(&window, &MainWindow::listsLoaded);
    return loaded.wait(timeoutMs) || window.listsAreLoaded();
}

// Whether a test window is handed over with its lists in (most tests), or as it is at its start.
enum class ListsAtHandover { Loaded, AsStarted };

class TestWindow : private OwnedApplication, public MainWindow {
  public:
    explicit TestWindow(AppConfig config, ListsAtHandover lists = ListsAtHandover::Loaded)
        : OwnedApplication(std::move(config)), MainWindow(*m_ownedApp) {
        if (lists == ListsAtHandover::Loaded && !waitForLists(*this))
            QFAIL("the window's lists were not read");
    }
};

// Routines for the jobs of the chain that only note, in ran, which job ran.
inline void setRecordingRoutines(MainWindow& window, std::vector<JobKind>& ran, std::mutex& mutex) {
    for (JobKind kind : kChainOrder)
        window.setJobRoutine(kind, [kind, &ran, &mutex](JobContext& job) {
            std::lock_guard lock(mutex);
            ran.push_back(kind);
            job.enableStartButton();
        });
}

template <class T> T* child(QObject& window, const QString& name) {
    return window.findChild<T*>(name);
}

inline std::filesystem::path listPath(const QTemporaryDir& folder, const char* name) {
    return std::filesystem::path(folder.path().toStdString()) / name;
}

inline QByteArray fileBytes(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    QFile out(QString::fromStdString(file.string()));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The open notice box of the given object name, or null.
inline QMessageBox* openBox(const QString& name) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    return nullptr;
}

// Presses OK on the open box of that name after checking its text.
inline void answerBox(const QString& name, const char* expectedUtf8, int timeoutMs = 10000) {
    QTRY_VERIFY_WITH_TIMEOUT(openBox(name), timeoutMs);
    QMessageBox* box = openBox(name);
    QCOMPARE(box->text(), QString::fromUtf8(expectedUtf8));
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!openBox(name));
}

// Presses OK on the open box of that name and gives back its text.
inline QString answerBoxText(const QString& name, int timeoutMs = 10000) {
    QString text;
    [&] { QTRY_VERIFY_WITH_TIMEOUT(openBox(name), timeoutMs); }();
    if (QMessageBox* box = openBox(name)) {
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    }
    return text;
}

// Answers the box that asks before a batch run started by hand by pressing the button with that
// caption (开始发货, 预览匹配 or 取消); its text, when asked for.
inline void answerBatchConfirmation(const QString& button = QStringLiteral("开始发货"),
                                    QString* text = nullptr) {
    QTRY_VERIFY(openBox(MainWindow::batchConfirmationName()));
    QMessageBox* box = openBox(MainWindow::batchConfirmationName());
    if (text)
        *text = box->text();
    QAbstractButton* pressed = nullptr;
    for (QAbstractButton* each : box->buttons())
        if (each->text() == button)
            pressed = each;
    QVERIFY2(pressed, qPrintable(button));
    pressed->click();
    QTRY_VERIFY(!openBox(MainWindow::batchConfirmationName()));
}

inline QString fromGbk(const std::string& text) {
    return QString::fromStdString(gbkToUtf8(text));
}

// Types a log-in into the simulator's form in the login tab's browser, as a new user does.
inline void logInThroughLoginBrowser(MainWindow& window) {
    QWebEngineView* browser = window.loginBrowser();
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("登录"), 10000);
    browser->page()->runJavaScript(QStringLiteral("document.getElementById('TPL_username').value = '新用户';"
                                                  "document.getElementById('TPL_password').value = 'pw';"
                                                  "document.getElementById('login-form').submit();"));
}

} // namespace dropship::test

// The embedded browsers want the GL context shared before the application exists.
#define DROPSHIP_WINDOW_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QStandardPaths::setTestModeEnabled(true);                                                            \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
