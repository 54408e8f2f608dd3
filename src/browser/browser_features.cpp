/*
 * Reads the engine's major version from a text value in the machine scope, and writes the
 * emulation and GPU numbers under the executable's name in the user scope. recordEngineVersion
 * stores the Chromium version first. Its major number is above 10, so detection in setUpAtStart
 * answers false and version 10 is applied. chromiumFlagsForSettings turns the stored GPU value
 * into a start-up flag.
 */
#include "browser/browser_features.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <utility>

namespace dropship {

namespace {

using Scope = SettingsStore::Scope;

QString latin(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

BrowserFeatures::BrowserFeatures(SettingsStore& store, QString executableName)
    : m_store(store), m_executableName(std::move(executableName)) {}

QString BrowserFeatures::currentExecutableName() {
    // Also needed before QApplication exists (the GPU setting is read before the engine starts).
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // Resolves the link to the real binary, so a program started through a symlink still gets its
    // own file name.
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).fileName();
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

int BrowserFeatures::browserMajorVersion() const {
    const QString key = latin(versionKey);
    std::optional<QString> text;
    // "svcVersion" wins; "Version" is read only when "svcVersion" does not exist.
    if (m_store.exists(Scope::Machine, key, QStringLiteral("svcVersion")))
        text = m_store.readText(Scope::Machine, key, QStringLiteral("svcVersion"));
    else if (m_store.exists(Scope::Machine, key, QStringLiteral("Version")))
        text = m_store.readText(Scope::Machine, key, QStringLiteral("Version"));
    if (!text)
        return 0;
    const QString version = text->trimmed();
    if (version.isEmpty())
        return 0;
    // A text without a number before its first "." gives 0, like an absent one.
    return version.section(QLatin1Char('.'), 0, 0).toInt();
}

bool BrowserFeatures::setBrowserEmulation(int version) {
    if (version == 0)
        version = browserMajorVersion();
    const QString key = latin(emulationKey);
    quint32 target = 0;
    switch (version) {
    // Version 7 is the one case that removes the value instead of writing a number.
    case 7:
        if (m_store.exists(Scope::User, key, m_executableName))
            m_store.remove(Scope::User, key, m_executableName);
        return true;
    case 8:
        target = 8000;
        break;
    case 9:
        target = 9000;
        break;
    case 10:
        target = 9999;
        break;
    default:
        return false;
    }
    // An absent value reads as 0, which differs from every target, so it gets written.
    if (m_store.readNumber(Scope::User, key, m_executableName).value_or(0) != target)
        m_store.writeNumber(Scope::User, key, m_executableName, target);
    return true;
}

bool BrowserFeatures::setGpuRendering() {
    // Engines below 9, including 0 when no version is found, leave the GPU value untouched.
    if (browserMajorVersion() < 9)
        return false;
    if (!gpuRenderingEnabled())
        m_store.writeNumber(Scope::User, latin(gpuKey), m_executableName, 1);
    return true;
}

void BrowserFeatures::setUpAtStart() {
    const bool handled = setBrowserEmulation(0);
    setGpuRendering();
    // Only after the detected version went unhandled is the newest mode applied.
    if (!handled) {
        setBrowserEmulation(10);
        setGpuRendering();
    }
}

bool BrowserFeatures::gpuRenderingEnabled() const {
    return m_store.readNumber(Scope::User, latin(gpuKey), m_executableName).value_or(0) == 1;
}

void recordEngineVersion(SettingsStore& store) {
    const QString version = QString::fromLatin1(qWebEngineChromiumVersion());
    const QString key = latin(BrowserFeatures::versionKey);
    // An absent value compares unequal too, so the first start always writes it.
    if (store.readText(Scope::Machine, key, QStringLiteral("svcVersion")) != version)
        store.writeText(Scope::Machine, key, QStringLiteral("svcVersion"), version);
}

QByteArray chromiumFlagsForSettings(const BrowserFeatures& features, const QByteArray& existingFlags) {
    static const QByteArray disableGpu = QByteArrayLiteral("--disable-gpu");
    // --disable-gpu is matched only as a whole space-separated word, so it is never added twice.
    // An empty input gives "--disable-gpu"; "--foo" gives "--foo --disable-gpu".
    if (features.gpuRenderingEnabled() || existingFlags.split(' ').contains(disableGpu))
        return existingFlags;
    return existingFlags.isEmpty() ? disableGpu : existingFlags + ' ' + disableGpu;
}

} // namespace dropship
