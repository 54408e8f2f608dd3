#include "browser/engine_log.h"

#include <QString>
#include <QtGlobal>
#include <cstring>

namespace dropship {

namespace {

QtMessageHandler g_next = nullptr; // the handler before ours; set once, before any thread logs

bool isEngineChatter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* category = context.category ? context.category : "";
    // Page console messages, whatever their level: the pages are the marketplace's.
    if (std::strcmp(category, "js") == 0)
        return true;
    if (std::strncmp(category, "qt.webengine", 12) == 0)
        return type == QtDebugMsg || type == QtInfoMsg;
    return type == QtInfoMsg && message == QLatin1String("Sandboxing disabled by user.");
}

void filterEngineMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (isEngineChatter(type, context, message))
        return;
    if (g_next)
        g_next(type, context, message);
}

} // namespace

bool browserLogWanted() {
    const QByteArray value = qgetenv(kBrowserLogVariable);
    return !value.isEmpty() && value != "0";
}

QByteArray chromiumFlagsForLogging(const QByteArray& existingFlags, bool verbose) {
    if (verbose || existingFlags.contains("--log-level"))
        return existingFlags;
    static const QByteArray fatalOnly = QByteArrayLiteral("--log-level=3");
    return existingFlags.isEmpty() ? fatalOnly : existingFlags + ' ' + fatalOnly;
}

void quietBrowserEngineMessages(bool verbose) {
    if (verbose)
        return;
    QtMessageHandler previous = qInstallMessageHandler(filterEngineMessages);
    if (previous != filterEngineMessages) // installed twice: keep the first handler behind it
        g_next = previous;
}

} // namespace dropship
