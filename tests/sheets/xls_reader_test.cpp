// The .xls reader runs FreeXL in a process of its own: its answer crosses a pipe, and a reader that
// crashes, fails or hangs gives an error, not a crash of the desk.
#include "sheet_fixtures.h"
#include "sheets/sheet_wire.h"
#include "sheets/xls_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dropship {
namespace {

using namespace test;

// A sheet with a gap in its rows and three kinds of cell goes through encodeSheetRead and
// decodeSheetRead and must come back the same. Input that is cut short, empty or holds an unknown
// kind must be refused.
TEST(SheetWire, RoundTripAndRefusals) {
    SheetRead read;
    read.sheet.set(0, 0, {"订单编号", CellKind::Text});
    read.sheet.set(2, 5, {"2016-01-28 10:05:03", CellKind::DateTime});
    read.sheet.set(2, 1, {"42", CellKind::Number});
    const std::string bytes = encodeSheetRead(read);
    const std::optional<SheetRead> back = decodeSheetRead(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->ok());
    // The highest row set is index 2, so three rows come back, row 1 among them with no cells.
    ASSERT_EQ(back->sheet.rowCount(), 3);
    EXPECT_EQ(back->sheet.text(0, 0), "订单编号");
    EXPECT_EQ(back->sheet.rows[2][5].kind, CellKind::DateTime);
    EXPECT_EQ(back->sheet.text(2, 1), "42");

    // A read that holds only an error keeps that error through the wire.
    EXPECT_EQ(decodeSheetRead(encodeSheetRead(SheetRead{{}, "坏了"}))->error, "坏了");
    EXPECT_FALSE(decodeSheetRead(bytes.substr(0, bytes.size() - 1))); // cut short
    EXPECT_FALSE(decodeSheetRead(""));
    std::string badKind = bytes;
    // 99 is no CellKind, so the decoder must refuse the whole input rather than return a cell of
    // that kind.
    badKind[4 + 0 + 8] = 99; // the first cell's kind
    EXPECT_FALSE(decodeSheetRead(badKind));
}

class XlsReaderProcessTest : public ::testing::Test {
  protected:
    TemporaryFolder m_folder;
    std::filesystem::path m_file = m_folder / "orders.xls";

    void SetUp() override { writeXlsFixture(m_file, {{text("订单编号")}, {text("1")}}); }
    // Writes a shell script and makes it executable by its owner, so a test decides exactly what
    // the reader process does; timeLimit is handed to XlsReaderProcess with it.
    XlsReaderProcess script(const std::string& body,
                            std::chrono::milliseconds timeLimit = std::chrono::seconds(30)) {
        const std::filesystem::path program = m_folder / "reader.sh";
        writeBytes(program, "#!/bin/sh\n" + body + "\n");
        ::chmod(program.c_str(), 0700);
        return XlsReaderProcess{program, timeLimit};
    }
};

TEST_F(XlsReaderProcessTest, BuiltReaderReadsTheFile) {
    const SheetRead read = readXls(m_file);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.sheet.text(1, 0), "1");
}

TEST_F(XlsReaderProcessTest, ReaderThatCrashesFailsOrHangsGivesAnError) {
    struct Case {
        const char* body;
        std::chrono::milliseconds timeLimit;
        const char* error;
    };
    // Every failure must give an error: a crash by signal, a non-zero exit, output that cannot be
    // decoded even after a normal exit, and a process that outlives its 300 ms limit.
    const Case cases[] = {
        {"kill -SEGV $$", std::chrono::seconds(30), "Excel工作簿已损坏（读取程序崩溃）"},
        {"printf 'garbage'; exit 1", std::chrono::seconds(30), "Excel工作簿已损坏（读取程序出错）"},
        {"printf 'garbage'", std::chrono::seconds(30), "Excel工作簿已损坏（读取程序出错）"},
        {"exec sleep 30", std::chrono::milliseconds(300), "Excel工作簿已损坏（读取程序超时）"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const SheetRead read = readXlsWith(script(c.body, c.timeLimit), m_file, {});
        EXPECT_EQ(read.error, c.error) << c.body;
        EXPECT_TRUE(read.sheet.rows.empty());
        // Every case must end within 10 seconds, so the hanging reader has to be stopped near its
        // limit and not waited on for the full 30-second sleep.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.body;
    }
    // A reader program that does not exist gives an error naming the path it looked for.
    EXPECT_EQ(readXlsWith(XlsReaderProcess{m_folder / "none"}, m_file, {}).error,
              "缺少读取.xls文件的程序 " + (m_folder / "none").string());
}

TEST_F(XlsReaderProcessTest, PasswordProtectedWorkbookIsRefused) {
    // The fixture is written again with its protection flag set, over the plain file SetUp made.
    writeXlsFixture(m_file, {{text("订单编号")}, {text("1")}}, true);
    EXPECT_EQ(readXls(m_file).error, "工作簿有密码保护，请先在Excel中取消密码");
}

TEST_F(XlsReaderProcessTest, DirectoryFreeXlWouldOverrunIsRefused) {
    // The directory sector number wraps around in FreeXL's 32-bit arithmetic to the header, whose
    // bytes are no directory entries.
    std::string bytes = readBytes(m_file);
    bytes[48] = bytes[49] = bytes[50] = '\xFF';
    bytes[51] = '\0';
    writeBytes(m_file, bytes);
    const SheetRead read = readXls(m_file);
    EXPECT_EQ(read.error, "Excel工作簿已损坏（目录项无效）");
}

} // namespace
} // namespace dropship
