// Dated backups of the list files: the file as it was before each save, a copy of a list before a
// command removed rows, the original of a file the load repaired; what stays (the last ten saves,
// the first of each of the last seven days, the newest three of each other kind for seven days);
// backups written whole or not at all; hidden leftovers of a killed program removed.
#include "list_file_fixture.h"
#include "model/list_backup.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace dropship {
namespace {

using namespace testing_support;
using Clock = std::chrono::system_clock;

Clock::time_point at(int seconds) {
    return Clock::time_point(std::chrono::seconds(1'765'000'000 + seconds));
}

constexpr int kDay = 24 * 3600;

std::vector<std::string> contentsOf(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> contents;
    for (const auto& file : files)
        contents.push_back(readBytes(file));
    return contents;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ShanghaiTime : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
};

TEST(ListBackup, TheLastTenSavesAndTheFirstOfTheDayStay) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    const auto folder = dir / kBackupFolder;
    OrderList list(2);
    std::vector<std::string> saved;
    for (int n = 1; n <= 13; ++n) {
        list.appendRows({{std::to_string(n), "x"}});
        const BackedUpSave result = saveListWithBackup(list, file, folder, at(n));
        ASSERT_TRUE(result.save.ok) << result.save.error;
        ASSERT_EQ(result.backupError, "");
        saved.push_back(readBytes(file));
    }
    // Save n kept the file of save n - 1: the newest backup is the file before the last save; the
    // first backup of the day (the file of save 1) stays besides the last ten.
    std::vector<std::string> expected{saved[0]};
    expected.insert(expected.end(), saved.begin() + 2, saved.begin() + 12);
    EXPECT_EQ(contentsOf(listBackups(file, folder)), expected);
    EXPECT_EQ(readBytes(file), saved.back());
}

// Saves over nine days, three a day: the last ten stay, and of the days before them the first save
// of each of the last seven days; the two oldest days are gone.
TEST_F(ShanghaiTime, FirstSaveOfEachOfTheLastSevenDaysStays) {
    TempDir dir;
    const auto file = dir / kSalesListFile;
    const auto folder = dir / kBackupFolder;
    int version = 0;
    Clock::time_point now;
    for (int day = 0; day < 9; ++day) {
        for (int save = 0; save < 3; ++save) {
            writeBytes(file, "version " + std::to_string(++version));
            now = at(day * kDay + save * 3600);
            ASSERT_EQ(keepBackup(file, folder, now), "");
        }
    }
    std::vector<std::string> expected;
    for (int day = 2; day < 6; ++day) // days 2 to 5: their first save only
        expected.push_back("version " + std::to_string(day * 3 + 1));
    for (int kept = 18; kept <= 27; ++kept) // the last ten: days 6 to 8 and the last of day 5
        expected.push_back("version " + std::to_string(kept));
    EXPECT_EQ(contentsOf(listBackups(file, folder)), expected);
}

TEST_F(ShanghaiTime, CopiesBeforeARemovalStaySevenDaysAndTheNewestThree) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    const auto folder = dir / kBackupFolder;
    OrderList list(1);
    for (int n = 1; n <= 5; ++n) {
        list.appendRows({{"row " + std::to_string(n)}});
        const KeptBackup kept = keepCopyBeforeRemoval(list, false, file, folder, at(n * 60));
        ASSERT_EQ(kept.error, "");
        EXPECT_NE(kept.path.filename().string().find("-删除前.txt"), std::string::npos) << kept.path;
    }
    auto copies = backupsOf(file, folder);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(readBytes(copies.front().path), "row 1" + S + "\r\nrow 2" + S + "\r\nrow 3" + S + "\r\n");
    for (const Backup& copy : copies)
        EXPECT_EQ(copy.kind, BackupKind::BeforeRemoval);
    // Saves do not push them out; seven days do.
    writeBytes(file, "saved");
    for (int n = 0; n < 12; ++n) {
        writeBytes(file, "saved " + std::to_string(n));
        ASSERT_EQ(keepBackup(file, folder, at(1000 + n)), "");
    }
    copies = backupsOf(file, folder);
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(),
                            [](const Backup& b) { return b.kind == BackupKind::BeforeRemoval; }),
              3);
    pruneBackups(file, folder, at(5 * 60 + 7 * kDay + 1));
    copies = backupsOf(file, folder);
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(),
                            [](const Backup& b) { return b.kind == BackupKind::BeforeRemoval; }),
              0);
}

TEST(ListBackup, CopyBeforeRemovalOfAListTheFileHolds) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    OrderList list(1);
    list.appendRows({{"a"}});
    ASSERT_TRUE(saveList(list, file).ok);
    const KeptBackup kept = keepCopyBeforeRemoval(list, true, file, dir / kBackupFolder, at(1));
    ASSERT_EQ(kept.error, "");
    EXPECT_EQ(readBytes(kept.path), readBytes(file));
    OrderList empty(1);
    EXPECT_EQ(keepCopyBeforeRemoval(empty, false, file, dir / kBackupFolder, at(2)).path, "");
    EXPECT_EQ(listBackups(file, dir / kBackupFolder).size(), 1u);
}

// A file the load had to repair keeps its original, byte for byte, before any save replaces it.
TEST(ListBackup, RepairedFileKeepsItsOriginal) {
    TempDir dir;
    const auto file = dir / kSalesListFile;
    const std::string original = "1" + S + "\r\n2" + S + std::string("x\0y", 3) + S + "\r\n3" + S + "\r\n";
    writeBytes(file, original);
    OrderList list(2);
    const LoadedList loaded = loadListKeepingDamaged(list, file, dir / kBackupFolder, at(1));
    EXPECT_EQ(loaded.load.lines, 3);
    EXPECT_TRUE(loaded.load.needsRepair());
    ASSERT_EQ(loaded.original.error, "");
    EXPECT_NE(loaded.original.path.filename().string().find("-修复前.txt"), std::string::npos);
    EXPECT_EQ(readBytes(loaded.original.path), original);

    writeBytes(file, "1" + S + "\r\n");
    OrderList clean(2);
    EXPECT_EQ(loadListKeepingDamaged(clean, file, dir / kBackupFolder, at(2)).original.path, "");
    EXPECT_EQ(listBackups(file, dir / kBackupFolder).size(), 1u);
}

// A file size limit makes the copy fail part way, as a full disk does: no backup is left, neither
// under its name nor hidden, and the failure is told.
TEST(ListBackup, BackupNotWrittenWholeIsNotKept) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    writeBytes(file, std::string(20000, 'x'));
    std::filesystem::create_directories(dir / kBackupFolder);
    std::string error;
    withFileSizeLimit(4096, [&] { error = keepBackup(file, dir / kBackupFolder, at(1)); });
    EXPECT_NE(error, "");
    EXPECT_EQ(namesIn(dir / kBackupFolder), std::vector<std::string>{});
}

// Hidden files of ours that a killed save left: removed once old enough; a younger one may be the
// save of another program on the same folder; other files stay.
TEST(ListBackup, StaleTemporariesOfOursAreRemoved) {
    TempDir dir;
    const std::vector<std::string> ours = {".买家订单保存.txt.Ab12Cd",
                                           ".卖家订单保存-20250101-000000-000.txt.zzZZ99"};
    const std::vector<std::string> others = {".买家订单保存.txt", "买家订单保存.txt.Ab12Cd",
                                             ".notes.txt.Ab12Cd", "卖家订单保存.txt"};
    for (const std::string& name : ours)
        writeBytes(dir / name, "partial");
    for (const std::string& name : others)
        writeBytes(dir / name, "keep");
    writeBytes(dir / ".卖家订单保存.txt.young1", "being written");
    const auto now = Clock::now();
    const timespec old[2] = {{0, UTIME_OMIT}, {Clock::to_time_t(now - std::chrono::hours(1)), 0}};
    for (const std::string& name : ours)
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), old, 0), 0);
    EXPECT_EQ(removeStaleTemporaries(dir.path(), now), 2);
    std::vector<std::string> expected = others;
    expected.push_back(".卖家订单保存.txt.young1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
}

TEST_F(ShanghaiTime, NamesCarryTheLocalTimeAndSortByIt) {
    TempDir dir;
    const auto file = dir / kSalesListFile;
    writeBytes(file, "a");
    // 2025-12-06 05:46:40 UTC is 13:46:40 in Shanghai.
    const auto when = at(0) + std::chrono::milliseconds(7);
    ASSERT_EQ(keepBackup(file, dir / kBackupFolder, when), "");
    const auto backups = listBackups(file, dir / kBackupFolder);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].filename().string(), "卖家订单保存-20251206-134640-007.txt");
}

TEST(ListBackup, UnchangedFileAddsNoBackup) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    writeBytes(file, "rows");
    ASSERT_EQ(keepBackup(file, dir / kBackupFolder, at(1)), "");
    ASSERT_EQ(keepBackup(file, dir / kBackupFolder, at(2)), "");
    writeBytes(file, "rows"); // the same bytes in another file
    ASSERT_EQ(keepBackup(file, dir / kBackupFolder, at(3)), "");
    EXPECT_EQ(listBackups(file, dir / kBackupFolder).size(), 1u);
    writeBytes(file, "other rows");
    ASSERT_EQ(keepBackup(file, dir / kBackupFolder, at(4)), "");
    EXPECT_EQ(contentsOf(listBackups(file, dir / kBackupFolder)),
              (std::vector<std::string>{"rows", "other rows"}));
}

TEST(ListBackup, SameMillisecondGetsTheNextName) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    writeBytes(file, "one");
    ASSERT_EQ(keepBackup(file, dir / kBackupFolder, at(1)), "");
    writeBytes(file, "two");
    ASSERT_EQ(keepBackup(file, dir / kBackupFolder, at(1)), "");
    EXPECT_EQ(contentsOf(listBackups(file, dir / kBackupFolder)), (std::vector<std::string>{"one", "two"}));
}

TEST(ListBackup, MissingFileKeepsNothingAndOtherFilesAreLeftAlone) {
    TempDir dir;
    const auto folder = dir / kBackupFolder;
    std::filesystem::create_directories(folder);
    writeBytes(folder / "卖家订单保存-20250101-000000-000.txt", "sales");
    writeBytes(folder / "买家订单保存-notes.txt", "mine");
    ASSERT_EQ(keepBackup(dir / kPurchaseListFile, folder, at(1)), "");
    EXPECT_TRUE(listBackups(dir / kPurchaseListFile, folder).empty());
    writeBytes(dir / kPurchaseListFile, "p");
    ASSERT_EQ(keepBackup(dir / kPurchaseListFile, folder, at(2)), "");
    EXPECT_EQ(listBackups(dir / kPurchaseListFile, folder).size(), 1u);
    EXPECT_EQ(readBytes(folder / "买家订单保存-notes.txt"), "mine");
    EXPECT_EQ(listBackups(dir / kSalesListFile, folder).size(), 1u);
}

TEST(ListBackup, FolderIsOwnerOnlyAndABackupOutlivesTheSave) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    OrderList list(2);
    list.appendRows({{"1", "old"}});
    ASSERT_TRUE(saveList(list, file).ok);
    const std::string old = readBytes(file);
    list.clear();
    const BackedUpSave result = saveListWithBackup(list, file, dir / kBackupFolder, at(5));
    ASSERT_TRUE(result.save.ok);
    EXPECT_EQ(readBytes(file), "");
    const auto backups = listBackups(file, dir / kBackupFolder);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readBytes(backups[0]), old);
    struct stat folder {};
    ASSERT_EQ(::stat((dir / kBackupFolder).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    struct stat backup {};
    ASSERT_EQ(::stat(backups[0].c_str(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 0077, 0u);
}

TEST(ListBackup, FailureIsReportedAndTheSaveStillHappens) {
    TempDir dir;
    const auto file = dir / kPurchaseListFile;
    writeBytes(file, "old");
    writeBytes(dir / kBackupFolder, "a file where the folder should be");
    OrderList list(2);
    list.appendRows({{"1", "new"}});
    const BackedUpSave result = saveListWithBackup(list, file, dir / kBackupFolder, at(1));
    EXPECT_NE(result.backupError, "");
    EXPECT_TRUE(result.save.ok);
    EXPECT_EQ(readBytes(file), "1" + S + "new" + S + "\r\n");
}

} // namespace
} // namespace dropship
