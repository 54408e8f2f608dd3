// Browser feature values over a settings file: the version table, the write-only-when-different
// rule and what the GPU value does to the engine's start flags.
#include "browser/browser_features.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace dropship;
using Scope = SettingsStore::Scope;

namespace {

// Every per-program value in these tests is stored under this name; version7DeletesExistingValue
// adds a second name to show that values under other names are left alone.
const QString exe = QStringLiteral("dropship_desk.exe");
// The keys come from BrowserFeatures' own constants, so the tests read and write exactly the keys
// the class itself uses.
const QString versionKey = QString::fromLatin1(BrowserFeatures::versionKey);
const QString emulationKey = QString::fromLatin1(BrowserFeatures::emulationKey);
const QString gpuKey = QString::fromLatin1(BrowserFeatures::gpuKey);

} // namespace

// Each test starts from an empty user.ini and machine.ini in one temporary directory, because
// init() runs before every test. Values and the change counter from one test therefore never reach
// the next.
class BrowserFeaturesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by pointer so that init() can replace the store with a fresh one before each test.
    std::unique_ptr<SettingsStore> m_store;

    // The user-scope file, where the emulation and GPU values land. Two tests compare its bytes or
    // reopen it.
    QString userFile() const { return m_dir.filePath(QStringLiteral("user.ini")); }

    // -1 for an absent value.
    qint64 stored(const QString& key) const {
        // readNumber answers with an optional. Mapping the empty case to -1 lets the data tables
        // put "absent" in the same qint64 column as real values such as 9000.
        const auto number = m_store->readNumber(Scope::User, key, exe);
        return number ? qint64(*number) : -1;
    }

  private slots:
    void init() {
        // The files are removed before the store is built, so the new store cannot pick up values
        // written by the previous test.
        QFile::remove(userFile());
        QFile::remove(m_dir.filePath(QStringLiteral("machine.ini")));
        m_store = std::make_unique<SettingsStore>(userFile(), m_dir.filePath(QStringLiteral("machine.ini")));
    }

    void storeBasics() {
        QVERIFY(!m_store->exists(Scope::User, emulationKey, exe));
        // 4294967295 is the largest quint32, so this checks that a number at the top of its range
        // survives the round trip, both as a number and as decimal text.
        QVERIFY(m_store->writeNumber(Scope::User, emulationKey, exe, 4294967295u));
        QVERIFY(m_store->exists(Scope::User, emulationKey, exe));
        QVERIFY(!m_store->exists(Scope::Machine, emulationKey, exe));
        QCOMPARE(m_store->readNumber(Scope::User, emulationKey, exe), std::optional<quint32>(4294967295u));
        QCOMPARE(m_store->readText(Scope::User, emulationKey, exe),
                 std::optional<QString>(QStringLiteral("4294967295")));
        QVERIFY(
            m_store->writeText(Scope::Machine, versionKey, QStringLiteral("Version"), QStringLiteral("9.x")));
        // Text that is not a plain number, such as "9.x", reads back as no number at all rather
        // than as 9.
        QCOMPARE(m_store->readNumber(Scope::Machine, versionKey, QStringLiteral("Version")), std::nullopt);
        QVERIFY(m_store->remove(Scope::User, emulationKey, exe));
        QVERIFY(!m_store->exists(Scope::User, emulationKey, exe));
        // One each for the successful writeNumber, writeText and remove. The reads and exists
        // checks add nothing to the count.
        QCOMPARE(m_store->changeCount(), 3);

        // Another object on the same files sees the values: they are on disk.
        SettingsStore reopened(userFile(), m_dir.filePath(QStringLiteral("machine.ini")));
        // A second store over the same paths sees the machine-scope text, which shows that writes
        // reach the files rather than staying in memory.
        QCOMPARE(reopened.readText(Scope::Machine, versionKey, QStringLiteral("Version")),
                 std::optional<QString>(QStringLiteral("9.x")));
    }

    void unwritableFileIsReportedNotThrown() {
        // The directory under /proc does not exist, so every write fails. The test requires a
        // false return, not an exception.
        SettingsStore broken(QStringLiteral("/proc/no-such-dir/user.ini"),
                             QStringLiteral("/proc/no-such-dir/m.ini"));
        QVERIFY(!broken.writeNumber(Scope::User, emulationKey, exe, 9000));
        BrowserFeatures features(broken, exe);
        // A store that holds nothing gives major version 0.
        QCOMPARE(features.browserMajorVersion(), 0);
    }

    // The major version is the text before the first dot, after trimming blanks. For example, "
    // 8.0.7601.17514 " trims to "8.0.7601.17514" and gives 8. Text with no dot is read whole, as
    // in "10" giving 10. Empty, blank or non-numeric text gives 0.
    void majorVersion_data() {
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("major");
        QTest::newRow("svcVersion") << "svcVersion"
                                    << "11.0.9600.17843" << 11;
        QTest::newRow("Version") << "Version"
                                 << "9.0.8112.16421" << 9;
        QTest::newRow("blanks trimmed") << "Version"
                                        << "  8.0.7601.17514 " << 8;
        QTest::newRow("no dot") << "svcVersion"
                                << "10" << 10;
        QTest::newRow("empty") << "svcVersion"
                               << "" << 0;
        QTest::newRow("only blanks") << "Version"
                                     << "   " << 0;
        QTest::newRow("not a number") << "Version"
                                      << "abc.1" << 0;
        QTest::newRow("chromium") << "svcVersion"
                                  << "102.0.5005.177" << 102;
        QTest::newRow("none") << ""
                              << "" << 0;
    }

    void majorVersion() {
        QFETCH(QString, valueName);
        QFETCH(QString, text);
        QFETCH(int, major);
        // An empty valueName marks the "none" row, which leaves the machine file without any
        // version value.
        if (!valueName.isEmpty())
            m_store->writeText(Scope::Machine, versionKey, valueName, text);
        QCOMPARE(BrowserFeatures(*m_store, exe).browserMajorVersion(), major);
    }

    // svcVersion is preferred even when Version also holds a readable number, which here would
    // have given 9.
    void svcVersionWinsOverVersion() {
        m_store->writeText(Scope::Machine, versionKey, QStringLiteral("Version"),
                           QStringLiteral("9.11.9600.17843"));
        m_store->writeText(Scope::Machine, versionKey, QStringLiteral("svcVersion"),
                           QStringLiteral("11.0.9600.17843"));
        QCOMPARE(BrowserFeatures(*m_store, exe).browserMajorVersion(), 11);
    }

    // One detected version: what the first emulation call and the GPU call answer and store.
    void detectedVersion_data() {
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("emulationHandled");
        QTest::addColumn<qint64>("emulation");
        QTest::addColumn<bool>("gpuHandled");
        QTest::addColumn<qint64>("gpu");
        // Traced per detected major version: 8 stores 8000 and leaves GPU alone; 9 stores 9000 and
        // GPU 1; 10 stores 9999 and GPU 1; 11 declines emulation, stores nothing, but still sets
        // GPU 1; no version handles neither.
        QTest::newRow("IE8 without svcVersion")
            << "Version"
            << "8.0.7601.17514" << true << qint64(8000) << false << qint64(-1);
        QTest::newRow("IE9") << "Version"
                             << "9.0.8112.16421" << true << qint64(9000) << true << qint64(1);
        QTest::newRow("IE10") << "svcVersion"
                              << "10.0.9200.16521" << true << qint64(9999) << true << qint64(1);
        QTest::newRow("IE11") << "svcVersion"
                              << "11.0.9600.17843" << false << qint64(-1) << true << qint64(1);
        QTest::newRow("nothing found") << ""
                                       << "" << false << qint64(-1) << false << qint64(-1);
    }

    void detectedVersion() {
        QFETCH(QString, valueName);
        QFETCH(QString, text);
        QFETCH(bool, emulationHandled);
        QFETCH(qint64, emulation);
        QFETCH(bool, gpuHandled);
        QFETCH(qint64, gpu);
        if (!valueName.isEmpty())
            m_store->writeText(Scope::Machine, versionKey, valueName, text);
        BrowserFeatures features(*m_store, exe);
        // Both the returned flag and the stored value are checked, because a call can decline
        // while storing nothing, and that must show as -1.
        QCOMPARE(features.setBrowserEmulation(), emulationHandled);
        QCOMPARE(stored(emulationKey), emulation);
        QCOMPARE(features.setGpuRendering(), gpuHandled);
        QCOMPARE(stored(gpuKey), gpu);
    }

    void startUpRetriesWithNewestMode() {
        m_store->writeText(Scope::Machine, versionKey, QStringLiteral("svcVersion"),
                           QStringLiteral("11.0.9600.17843"));
        BrowserFeatures features(*m_store, exe);
        // For version 11 the default call declines and writes nothing.
        QVERIFY(!features.setBrowserEmulation());
        QCOMPARE(stored(emulationKey), -1);
        // Naming version 10 explicitly stores 9999, the same value as the IE10 row.
        QVERIFY(features.setBrowserEmulation(10));
        QCOMPARE(stored(emulationKey), 9999);

        // Resets the files and the store halfway through, so the start-up half runs over an empty
        // store again. atStart is built over the new store.
        init();
        m_store->writeText(Scope::Machine, versionKey, QStringLiteral("svcVersion"),
                           QStringLiteral("11.0.9600.17843"));
        BrowserFeatures atStart(*m_store, exe);
        // On the same detected version 11, setUpAtStart still ends with 9999 and GPU 1. It
        // therefore falls back to the version-10 value after the default call declines.
        atStart.setUpAtStart();
        QCOMPARE(stored(emulationKey), 9999);
        QCOMPARE(stored(gpuKey), 1);
    }

    // Version 7 removes this program's value and no other. The second call finds nothing to
    // remove, still answers true, and leaves the change counter unchanged.
    void version7DeletesExistingValue() {
        m_store->writeNumber(Scope::User, emulationKey, exe, 9000);
        m_store->writeNumber(Scope::User, emulationKey, QStringLiteral("other.exe"), 8000);
        BrowserFeatures features(*m_store, exe);
        QVERIFY(features.setBrowserEmulation(7));
        QVERIFY(!m_store->exists(Scope::User, emulationKey, exe));
        QCOMPARE(m_store->readNumber(Scope::User, emulationKey, QStringLiteral("other.exe")),
                 std::optional<quint32>(8000));

        const int changes = m_store->changeCount();
        QVERIFY(features.setBrowserEmulation(7));
        QCOMPARE(m_store->changeCount(), changes); // nothing to delete, nothing written
        QVERIFY(!m_store->exists(Scope::User, emulationKey, exe));
    }

    // Versions 6 and 11, when named explicitly, are both refused and change neither the counter
    // nor the stored 8000.
    void otherVersionsChangeNothing() {
        m_store->writeNumber(Scope::User, emulationKey, exe, 8000);
        BrowserFeatures features(*m_store, exe);
        const int changes = m_store->changeCount();
        QVERIFY(!features.setBrowserEmulation(6));
        QVERIFY(!features.setBrowserEmulation(11));
        QCOMPARE(m_store->changeCount(), changes);
        QCOMPARE(stored(emulationKey), 8000);
    }

    // Besides the counter, the file's bytes are compared, so even a rewrite with the same value
    // would be caught.
    void valueAtTargetIsNotRewritten() {
        m_store->writeText(Scope::Machine, versionKey, QStringLiteral("Version"),
                           QStringLiteral("9.0.8112.16421"));
        m_store->writeNumber(Scope::User, emulationKey, exe, 9000);
        m_store->writeNumber(Scope::User, gpuKey, exe, 1);
        QFile before(userFile());
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        const int changes = m_store->changeCount();

        BrowserFeatures features(*m_store, exe);
        QVERIFY(features.setBrowserEmulation());
        QVERIFY(features.setGpuRendering());
        QCOMPARE(m_store->changeCount(), changes);
        QFile after(userFile());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), content);
    }

    // A stored 9999 differs from the 8000 that version 8 calls for, so it is overwritten.
    void differingValueIsReplaced() {
        m_store->writeText(Scope::Machine, versionKey, QStringLiteral("Version"),
                           QStringLiteral("8.0.7601.17514"));
        m_store->writeNumber(Scope::User, emulationKey, exe, 9999);
        BrowserFeatures features(*m_store, exe);
        QVERIFY(features.setBrowserEmulation());
        QCOMPARE(stored(emulationKey), 8000);
    }

    // recordEngineVersion writes the Chromium version as machine-scope svcVersion, and a second
    // call with the same version writes nothing. Its major number is above 10, so setUpAtStart
    // behaves as in startUpRetriesWithNewestMode: 9999 is stored and GPU rendering is on.
    void engineVersionRecordedAtStart() {
        recordEngineVersion(*m_store);
        const QString chromium = QString::fromLatin1(qWebEngineChromiumVersion());
        QCOMPARE(m_store->readText(Scope::Machine, versionKey, QStringLiteral("svcVersion")),
                 std::optional<QString>(chromium));
        const int changes = m_store->changeCount();
        recordEngineVersion(*m_store);
        QCOMPARE(m_store->changeCount(), changes);

        BrowserFeatures features(*m_store, exe);
        QVERIFY(features.browserMajorVersion() > 10);
        features.setUpAtStart();
        QCOMPARE(stored(emulationKey), 9999);
        QVERIFY(features.gpuRenderingEnabled());
    }

    // A GPU value of 1 leaves the flags untouched. A value of 0 or no value appends --disable-gpu,
    // separated by a space, or gives it alone when there are no flags. If --disable-gpu is already
    // present, it is not added a second time.
    void gpuValueDrivesEngineFlags_data() {
        QTest::addColumn<qint64>("gpu");
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("flags");
        QTest::newRow("on") << qint64(1) << QByteArray("--no-first-run") << QByteArray("--no-first-run");
        QTest::newRow("absent") << qint64(-1) << QByteArray() << QByteArray("--disable-gpu");
        QTest::newRow("zero") << qint64(0) << QByteArray("--no-first-run")
                              << QByteArray("--no-first-run --disable-gpu");
        QTest::newRow("already off") << qint64(0) << QByteArray("--disable-gpu --x")
                                     << QByteArray("--disable-gpu --x");
    }

    void gpuValueDrivesEngineFlags() {
        QFETCH(qint64, gpu);
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, flags);
        // The -1 row writes nothing, so the GPU value stays absent.
        if (gpu >= 0)
            m_store->writeNumber(Scope::User, gpuKey, exe, quint32(gpu));
        QCOMPARE(chromiumFlagsForSettings(BrowserFeatures(*m_store, exe), existing), flags);
    }

    void executableNameIsTheRunningFile() {
        // The expected name is the test binary's own file name.
        QCOMPARE(BrowserFeatures::currentExecutableName(), QStringLiteral("browser_features_test"));
    }
};

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(BrowserFeaturesTest)
#include "browser_features_test.moc"
