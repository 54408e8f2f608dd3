// One program per working folder: a second one is refused while the first runs, a lock left by a
// program that is gone is taken over, and the refusal box a second window shows.

#include "app/working_folder_lock.h"
#include "app_test_support.h"

#include <QMessageBox>
#include <sys/wait.h>
#include <unistd.h>

namespace dropship::test {

class WorkingFolderLockTest : public QObject {
    Q_OBJECT

  private slots:
    void aSecondProgramIsRefusedWhileTheFirstRuns() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path path = folder.path().toStdString();
        {
            WorkingFolderLock first(path);
            QVERIFY(first.tryLock());
            WorkingFolderLock second(path); // as a second program sees it: the holder is running
            QVERIFY(!second.tryLock());
            const QString refusal = second.refusal();
            QVERIFY2(refusal.contains(folder.path()), qPrintable(refusal));
            QVERIFY2(refusal.contains(QStringLiteral("进程 %1").arg(::getpid())), qPrintable(refusal));
            QVERIFY(refusal.contains(QStringLiteral("已被另一个正在运行的 dropship-desk 使用")));
        }
        WorkingFolderLock after(path); // the first has ended
        QVERIFY(after.tryLock());
    }

    // A program killed while it held the folder leaves its lock file behind: the next one takes it.
    void aLockLeftByAProgramThatIsGoneIsTakenOver() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path path = folder.path().toStdString();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            WorkingFolderLock held(path);
            ::_exit(held.tryLock() ? 0 : 1); // gone without unlocking, as a kill leaves it
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(QString::fromStdString((path / kWorkingFolderLockFile).string())));
        WorkingFolderLock next(path);
        QVERIFY(next.tryLock());
    }

    void aFolderThatCannotHoldTheLockIsToldAsSuch() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        WorkingFolderLock lock(std::filesystem::path(folder.path().toStdString()) / "missing");
        QVERIFY(!lock.tryLock());
        QVERIFY2(lock.refusal().contains(QStringLiteral("无法加锁")), qPrintable(lock.refusal()));
    }

    void theRefusalBoxSaysWhyAndEndsWhenClosed() {
        QMessageBox* box =
            showFolderInUse(QStringLiteral("工作文件夹 /x 已被另一个正在运行的 dropship-desk 使用"));
        bool finished = false;
        connect(box, &QMessageBox::finished, this, [&] { finished = true; });
        QVERIFY(openBox(QStringLiteral("文件夹正在使用")));
        QVERIFY(box->text().contains(QStringLiteral("/x")));
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(finished);
        QTRY_VERIFY(!openBox(QStringLiteral("文件夹正在使用")));
    }
};

} // namespace dropship::test

DROPSHIP_WINDOW_TEST_MAIN(dropship::test::WorkingFolderLockTest)
#include "working_folder_lock_test.moc"
