// The browser engine's chatter stays off the terminal unless asked for; the program's own
// warnings always reach it.
#include "browser/engine_log.h"

#include <QLoggingCategory>
#include <QTest>

namespace dropship {

namespace {

// Global because Qt's message handler is a plain function pointer that cannot capture state.
QStringList g_seen; // what reached the handler behind the filter

void record(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // A null category becomes empty text; each entry reads "category:message", and unnamed
    // messages come in under "default".
    g_seen << QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(':') + message;
}

// Categories named like those the engine and page console log under, so the filter treats them as
// it would the real ones.
Q_LOGGING_CATEGORY(engineContext, "qt.webenginecontext")
Q_LOGGING_CATEGORY(pageConsole, "js")

void speak() {
    // Five messages. Engine info and warning, a page console warning, and the program's own info
    // and warning.
    qCInfo(engineContext) << "GL Type: disabled";
    qCWarning(engineContext) << "engine warning";
    qCWarning(pageConsole) << "Uncaught ReferenceError";
    qInfo("Sandboxing disabled by user.");
    qWarning("dropship-desk: no backup");
}

} // namespace

class EngineLogTest : public QObject {
    Q_OBJECT

  private slots:
    void chromiumFlags_data() {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QByteArray>("expected");
        // With nothing asked for, --log-level=3 is appended to existing flags. A verbose request
        // or an existing --log-level leaves the flags as given.
        QTest::newRow("none") << QByteArray() << false << QByteArray("--log-level=3");
        QTest::newRow("others kept") << QByteArray("--disable-gpu") << false
                                     << QByteArray("--disable-gpu --log-level=3");
        QTest::newRow("asked for") << QByteArray("--disable-gpu") << true << QByteArray("--disable-gpu");
        QTest::newRow("a level chosen")
            << QByteArray("--log-level=0") << false << QByteArray("--log-level=0");
    }
    void chromiumFlags() {
        QFETCH(QByteArray, existing);
        QFETCH(bool, verbose);
        QFETCH(QByteArray, expected);
        QCOMPARE(chromiumFlagsForLogging(existing, verbose), expected);
    }

    void logWantedFromTheEnvironment() {
        // Unset and "0" both mean no; only "1" asks for the log. The variable is unset again at
        // the end so later tests see the default.
        qunsetenv(kBrowserLogVariable);
        QVERIFY(!browserLogWanted());
        qputenv(kBrowserLogVariable, "0");
        QVERIFY(!browserLogWanted());
        qputenv(kBrowserLogVariable, "1");
        QVERIFY(browserLogWanted());
        qunsetenv(kBrowserLogVariable);
    }

    // Runs last: it replaces the test framework's message handler.
    void engineChatterIsDroppedOwnWarningsPass() {
        // Info is enabled everywhere so the unfiltered baseline counts all five messages.
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=true"));
        // The framework's handler is kept so it can be put back.
        const QtMessageHandler framework = qInstallMessageHandler(record);
        g_seen.clear();
        speak();
        QCOMPARE(g_seen.size(), 5); // without the filter everything arrives

        // Only the engine-context warning and the program's own warning get through. Engine info,
        // the page console and the program's info are dropped.
        quietBrowserEngineMessages(false);
        g_seen.clear();
        speak();
        // Restored before comparing, so a failure is reported through the test framework again.
        qInstallMessageHandler(framework);
        QCOMPARE(g_seen, (QStringList{QStringLiteral("qt.webenginecontext:engine warning"),
                                      QStringLiteral("default:dropship-desk: no backup")}));
    }
};

} // namespace dropship

// No widgets or web views are created, so no GUI application is needed.
QTEST_GUILESS_MAIN(dropship::EngineLogTest)
#include "engine_log_test.moc"
