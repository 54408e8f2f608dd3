#include "app/unattended_run.h"

#include "app/application.h"
#include "app/job_chain.h"
#include "app/job_controller.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "clock/clock.h"
#include "web/cookie_store.h"
#include "web/http_client.h"

#include <QMessageBox>
#include <QUrl>
#include <cstdio>

namespace dropship {

namespace {

std::string formValue(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

UnattendedRun::UnattendedRun(Application& app, MainWindow& window, RunOptions options, QObject* parent)
    : QObject(parent), m_app(app), m_window(window), m_options(std::move(options)),
      m_record(app.config().workingFolder, QStringLiteral("--run-chain"),
               app.config().clock ? *app.config().clock : systemClock()) {
    m_poll.setInterval(std::chrono::milliseconds(500));
    connect(&m_poll, &QTimer::timeout, this, &UnattendedRun::checkSession);
}

UnattendedRun::~UnattendedRun() {
    // The sign-on thread holds the client by its shared pointer; a stop ends its request.
    m_signOn.request_stop();
}

void UnattendedRun::begin() {
    // The steps read and write the lists: the run waits until the window's lists are in.
    if (!m_window.listsAreLoaded()) {
        if (!m_waitingForLists)
            connect(&m_window, &MainWindow::listsLoaded, this, &UnattendedRun::begin,
                    Qt::SingleShotConnection);
        m_waitingForLists = true;
        return;
    }
    if (m_begun || m_finished)
        return;
    m_begun = true;
    m_record.begin();
    m_window.setUnattended(true);
    // A verification code or an ended session waits this long for a person, then ends the run.
    HandoffLimits limits = m_window.jobs().unattendedLimits();
    limits.captchaWait = std::chrono::seconds(m_options.captchaWaitSeconds);
    limits.loginWait = std::chrono::seconds(m_options.loginTimeoutSeconds);
    m_window.jobs().setUnattendedLimits(limits);
    connect(&m_window, &MainWindow::listSaveFailed, this,
            [this](const QString& message) { m_saveFailure = message; });
    if (m_options.withWholesale) {
        // For this run only: the box the user ticks or clears for good stays as they left it.
        m_wholesaleBefore = m_window.includesWholesale();
        m_window.setIncludeWholesale(true, false);
    }
    m_loginDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_options.loginTimeoutSeconds);
    if (m_options.simulatorLogin && !hasSession()) {
        const std::string credentials = *m_options.simulatorLogin;
        const std::size_t colon = credentials.find(':');
        const std::string workbench = m_app.config().endpoints.sellerWorkbench;
        const std::string body = "user=" + formValue(credentials.substr(0, colon)) +
                                 "&password=" + formValue(credentials.substr(colon + 1)) +
                                 "&redirect=" + formValue("/seller_admin.htm");
        // Off the GUI thread: the request may take a while, and the window must stay responsive.
        m_signOn =
            std::jthread([http = m_app.http(), url = workbench + "/login", body](std::stop_token stop) {
                http->httpRequest(url, HttpMethod::Post, body, stop);
            });
    }
    m_poll.start();
    checkSession();
}

bool UnattendedRun::hasSession() const {
    const std::string origin = "http://" + m_app.config().endpoints.cookieDomain + "/";
    for (const Cookie& cookie : m_app.cookies().cookiesFor(origin))
        if (cookie.name == "_nk_" && !cookie.value.empty())
            return true;
    return false;
}

void UnattendedRun::checkSession() {
    if (m_finished)
        return;
    if (hasSession()) {
        m_poll.stop();
        runChain();
        return;
    }
    if (std::chrono::steady_clock::now() >= m_loginDeadline) {
        m_poll.stop();
        finish(RunExitCode::NoSession,
               QStringLiteral("自动运行没有开始：%1 秒内没有登录，请在登录页登录后再试。")
                   .arg(m_options.loginTimeoutSeconds));
    }
}

void UnattendedRun::runChain() {
    if (m_options.simulatorLogin)
        m_window.openOnLoginTab(m_app.config().endpoints.sellerWorkbench + "/seller_admin.htm");
    JobChain& chain = m_window.chain();
    connect(&chain, &JobChain::finished, this, [this](JobOutcome outcome, JobKind step) {
        finish(exitCodeFor(outcome), chainOutcomeText(outcome, step));
    });
    // The date boxes follow the clock, as for a scheduled run.
    m_window.fillDateBoxes();
    if (!chain.start(m_options.steps))
        finish(RunExitCode::Failed, QStringLiteral("自动运行没有开始：有任务正在运行"));
}

void UnattendedRun::terminate() {
    m_poll.stop();
    // The step's stop returns once the job changes nothing more, so the lists saved at the close
    // hold all it wrote.
    m_window.chain().stop();
    finish(RunExitCode::Stopped, QStringLiteral("自动运行已停止：收到结束信号"));
}

void UnattendedRun::finish(RunExitCode code, QString message) {
    if (m_finished)
        return;
    m_finished = true;
    if (m_wholesaleBefore)
        m_window.setIncludeWholesale(*m_wholesaleBefore, false);
    if (m_options.quitWhenDone)
        m_window.close(); // saves both lists; a failure is told and noted here
    // Whatever the steps did, rows that could not be saved are lost to the next run.
    if (!m_saveFailure.isEmpty()) {
        code = RunExitCode::SaveFailed;
        message = QStringLiteral("自动运行已中止：") + m_saveFailure;
    }
    m_endedWith = code;
    m_record.end(static_cast<int>(code), message);
    std::fprintf(stderr, "dropship-desk: %s (exit status %d)\n", qUtf8Printable(message),
                 static_cast<int>(code));
    if (m_options.quitWhenDone) {
        emit ended(code);
        return;
    }
    // The window itself tells how a chain ended; only a run that never began needs a word here.
    // The run's results are on the sales tab, not on the login tab the sign-on left in front.
    if (code != RunExitCode::NoSession) {
        m_window.showSalesTab();
        emit ended(code);
        return;
    }
    QMessageBox* box = noticeBox(QMessageBox::Information, QStringLiteral("自动运行"), message, &m_window);
    box->setObjectName(QStringLiteral("chainEndBox"));
    box->show();
    emit ended(code);
}

} // namespace dropship
