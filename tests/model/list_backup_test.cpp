// Rotating backups of the list files: the file as it was before each save, named by time, the
// newest ten kept; unchanged files do not push older versions out.
#include "list_file_fixture.h"
#include "model/list_backup.h"

#include <sys/stat.h>

namespace dropship {
namespace {

using namespace testing_support;
using Clock = std::chrono::system_clock;

Clock::time_point at(int seconds) {
    return Clock::time_point(std::chrono::seconds(1'765'000'000 + seconds));
}

std::vector<std::string> contentsOf(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> contents;
    for (const auto& file : files)
        contents.push_back(readBytes(file));
    return contents;
}

TEST(ListBackup, EachSaveKeepsThePreviousFileAndTheNewestTenStay) {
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
    const auto backups = listBackups(file, folder);
    ASSERT_EQ(backups.size(), 10u);
    // Save n kept the file of save n - 1: the newest backup is the file before the last save.
    const std::vector<std::string> expected(saved.begin() + 2, saved.begin() + 12);
    EXPECT_EQ(contentsOf(backups), expected);
    EXPECT_EQ(readBytes(file), saved.back());
}

TEST(ListBackup, NamesCarryTheLocalTimeAndSortByIt) {
    TempDir dir;
    const auto file = dir / kSalesListFile;
    writeBytes(file, "a");
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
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
    ASSERT_EQ(keepBackup(dir / kPurchaseListFile, folder, at(2), 1), "");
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
