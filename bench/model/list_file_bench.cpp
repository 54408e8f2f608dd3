// Load and save of a 100,000-row purchase list (about 28 MB), each against the physical limit
// measured in the same run: reading the file and one memchr pass over it for the load, writing the
// same bytes with fsync and rename for the save.
#include "../bench_timing.h"
#include "model/list_file.h"
#include "model/order_columns.h"
#include "text/gbk.h"
#include "web/endpoints.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dropship {
namespace {

constexpr int kRows = 100000;

// Realistic purchase rows: Chinese names, titles and addresses, 16-19 digit order numbers, some
// empty cells (1688 rows have no title and no trace address; rows not yet queried lack details).
class PurchaseRows {
  public:
    std::vector<std::string> next() {
        std::vector<std::string> row(PurchaseColumn::Count);
        const bool taobao = pick(4) != 0;
        const std::string orderNumber = digits(16 + static_cast<int>(pick(4)), '1');
        row[PurchaseColumn::No] = std::to_string(++m_ordinal);
        row[PurchaseColumn::OrderTime] = "2024-0" + std::to_string(1 + pick(9)) + "-1" +
                                         std::to_string(pick(10)) + " 1" + std::to_string(pick(10)) + ":3" +
                                         std::to_string(pick(10)) + ":0" + std::to_string(pick(10));
        row[PurchaseColumn::Source] = taobao ? m_taobao : m_ali;
        row[PurchaseColumn::OrderNumber] = orderNumber;
        if (taobao)
            row[PurchaseColumn::ItemTitle] = title();
        if (pick(10) != 0) { // details queried
            row[PurchaseColumn::Recipient] =
                from(m_surnames) + from(m_givenNames) + (pick(2) ? from(m_givenNames) : "");
            row[PurchaseColumn::Mobile] = "1" + std::to_string(3 + pick(7)) + digits(9, '0');
            row[PurchaseColumn::Address] = from(m_provinces) + " " + from(m_cities) + " " +
                                           from(m_districts) + " " + from(m_roads) +
                                           std::to_string(1 + pick(300)) + m_number +
                                           (pick(2) ? std::to_string(1 + pick(30)) + m_building : "");
            const std::size_t carrier = pick(m_carriers.size());
            row[PurchaseColumn::WaybillNumber] = m_waybillPrefixes[carrier] + digits(12, '0');
            row[PurchaseColumn::Carrier] = m_carriers[carrier];
        }
        if (pick(5) == 0)
            row[PurchaseColumn::Status] = m_done;
        if (taobao)
            row[PurchaseColumn::TraceAddress] = Endpoints().logisticsTrace +
                                                "/trace/trace_detail.htm?tId=" + orderNumber +
                                                "&userId=" + digits(10, '2');
        row[PurchaseColumn::AccountName] = m_account;
        return row;
    }

  private:
    std::size_t pick(std::size_t count) { return m_random() % count; }
    const std::string& from(const std::vector<std::string>& pool) { return pool[pick(pool.size())]; }
    std::string digits(int count, char first) {
        std::string text(1, first);
        while (static_cast<int>(text.size()) < count)
            text += static_cast<char>('0' + pick(10));
        return text;
    }
    std::string title() {
        std::string text;
        const std::size_t words = 3 + pick(4);
        for (std::size_t n = 0; n < words; ++n)
            text += from(m_titleWords);
        return text;
    }
    static std::vector<std::string> gbk(std::initializer_list<const char*> texts) {
        std::vector<std::string> pool;
        for (const char* text : texts)
            pool.push_back(utf8ToGbk(text));
        return pool;
    }

    std::mt19937 m_random{20240512};
    int m_ordinal = 0;
    const std::string m_taobao = utf8ToGbk("淘宝");
    const std::string m_ali = utf8ToGbk("阿里");
    const std::string m_number = utf8ToGbk("号");
    const std::string m_building = utf8ToGbk("栋2单元501室");
    const std::string m_done = utf8ToGbk("已操作成功");
    const std::string m_account = utf8ToGbk("小蜜蜂百货店");
    const std::vector<std::string> m_surnames =
        gbk({"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "欧阳"});
    const std::vector<std::string> m_givenNames =
        gbk({"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "洋"});
    const std::vector<std::string> m_provinces =
        gbk({"浙江省", "广东省", "江苏省", "山东省", "四川省", "北京"});
    const std::vector<std::string> m_cities =
        gbk({"杭州市", "深圳市", "南京市", "青岛市", "成都市", "北京市"});
    const std::vector<std::string> m_districts =
        gbk({"西湖区", "南山区", "鼓楼区", "市南区", "武侯区", "朝阳区"});
    const std::vector<std::string> m_roads =
        gbk({"文三路", "科技园南路", "中山北路", "香港中路", "人民南路四段"});
    const std::vector<std::string> m_titleWords =
        gbk({"夏季", "纯棉", "T恤", "男款", "2024新款", "宽松", "短袖", "加厚", "保温杯", "316不锈钢",
             "大容量", "学生", "儿童", "防滑", "拖鞋", "家用", "USB充电", "小风扇"});
    const std::vector<std::string> m_carriers =
        gbk({"圆通速递", "中通快递", "顺丰速运", "韵达快递", "申通快递"});
    const std::vector<std::string> m_waybillPrefixes = {"YT", "75", "SF", "43", "77"};
};

// A temporary folder holding the list file for the whole run.
struct Workspace {
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "model_bench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        file = folder / kPurchaseListFile;
        PurchaseRows generator;
        std::vector<std::vector<std::string>> rows;
        rows.reserve(kRows);
        for (int n = 0; n < kRows; ++n)
            rows.push_back(generator.next());
        list.appendRows(std::move(rows));
        if (!saveList(list, file).ok)
            std::abort();
    }
    ~Workspace() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::filesystem::path file;
    OrderList list{PurchaseColumn::Count};
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

// Reads the file whole into memory of its own, the way any loader must.
FileBytes readWhole(const std::filesystem::path& file) {
    FileBytes bytes;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(descriptor, &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    bytes.data = std::make_unique_for_overwrite<char[]>(size + 1);
    while (bytes.size < size) {
        const ssize_t n = ::read(descriptor, bytes.data.get() + bytes.size, size - bytes.size);
        if (n <= 0)
            break;
        bytes.size += static_cast<std::size_t>(n);
    }
    ::close(descriptor);
    return bytes;
}

// The floor of any load: read the file and look at every byte once, one memchr pass that counts
// the lines.
std::size_t readAndCountLines(const std::filesystem::path& file) {
    const FileBytes bytes = readWhole(file);
    std::size_t lines = 0;
    const char* const end = bytes.data.get() + bytes.size;
    for (const char* pos = bytes.data.get();
         (pos = static_cast<const char*>(std::memchr(pos, '\n', static_cast<std::size_t>(end - pos)))) !=
         nullptr;
         ++pos)
        ++lines;
    return lines;
}

// The floor of any save that keeps the old file until the new one is whole: the same bytes, ready
// in memory, written to a new file, flushed to disk and renamed over the old one; with
// flushFolder, the folder flushed too, so that the rename itself survives a power cut (the save
// does that).
bool writeFlushAndRename(std::string_view bytes, const std::filesystem::path& target, bool flushFolder) {
    const std::filesystem::path temporary = target.string() + ".new";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        ok = n > 0;
        if (ok)
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ok = ok && ::fsync(descriptor) == 0;
    ok = ::close(descriptor) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (ok && flushFolder) {
        const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = folder >= 0 && ::fsync(folder) == 0;
        if (folder >= 0)
            ::close(folder);
    }
    return ok;
}

using bench::secondsOf;
using bench::threadSecondsOf;

void setFileCounters(benchmark::State& state, double measured) {
    state.counters["rows_per_s"] =
        static_cast<double>(kRows) * static_cast<double>(state.iterations()) / measured;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(workspace().file)) / 1e6;
}

// Load: processor time of this thread (user and system, the reading included), the load and its
// floor taken in turns. Counter ratio_vs_read_memchr: goal <= 2.
void BM_LoadPurchaseList(benchmark::State& state) {
    Workspace& space = workspace();
    double measured = 0;
    double floor = 0;
    for (auto _ : state) {
        auto list = std::make_unique<OrderList>(PurchaseColumn::Count);
        const double seconds =
            threadSecondsOf([&] { benchmark::DoNotOptimize(loadList(*list, space.file)); });
        state.SetIterationTime(seconds);
        measured += seconds;
        floor += threadSecondsOf([&] { benchmark::DoNotOptimize(readAndCountLines(space.file)); });
        if (list->rowCount() != kRows)
            state.SkipWithError("wrong row count");
        list.reset(); // freeing 100,000 rows is not part of the load
    }
    const auto perIteration = [&state](double seconds) {
        return seconds * 1000.0 / static_cast<double>(state.iterations());
    };
    state.counters["ratio_vs_read_memchr"] = measured / floor;
    state.counters["read_memchr_ms"] = perIteration(floor);
    state.counters["load_ms"] = perIteration(measured);
    setFileCounters(state, measured);
}
BENCHMARK(BM_LoadPurchaseList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Save: wall time, since most of it is the wait for the disk; the save and the plain writes of the
// same bytes taken in turns, each replacing a file of the same size. Counters
// ratio_vs_write_fsync_rename (goal <= 1.3), ratio_vs_write_fsync_rename_fsync_folder (the same
// with the folder flushed after the rename, as the save does) and ratio_vs_read_memchr.
void BM_SavePurchaseList(benchmark::State& state) {
    Workspace& space = workspace();
    const std::string bytes = [&space] {
        const FileBytes file = readWhole(space.file);
        return std::string(file.data.get(), file.size);
    }();
    const std::filesystem::path plainTarget = space.folder / "plain.txt";
    double measured = 0;
    double plain = 0;
    double plainWithFolder = 0;
    double floor = 0;
    for (auto _ : state) {
        bool ok = false;
        const double seconds = secondsOf([&] { ok = saveList(space.list, space.file).ok; });
        state.SetIterationTime(seconds);
        measured += seconds;
        bool plainOk = false;
        plain += secondsOf([&] { plainOk = writeFlushAndRename(bytes, plainTarget, false); });
        bool folderOk = false;
        plainWithFolder += secondsOf([&] { folderOk = writeFlushAndRename(bytes, plainTarget, true); });
        floor += threadSecondsOf([&] { benchmark::DoNotOptimize(readAndCountLines(space.file)); });
        if (!ok || !plainOk || !folderOk)
            state.SkipWithError("save failed");
    }
    const auto perIteration = [&state](double seconds) {
        return seconds * 1000.0 / static_cast<double>(state.iterations());
    };
    state.counters["ratio_vs_write_fsync_rename"] = measured / plain;
    state.counters["ratio_vs_write_fsync_rename_fsync_folder"] = measured / plainWithFolder;
    state.counters["write_fsync_rename_fsync_folder_ms"] = perIteration(plainWithFolder);
    state.counters["ratio_vs_read_memchr"] = measured / floor;
    state.counters["write_fsync_rename_ms"] = perIteration(plain);
    state.counters["read_memchr_ms"] = perIteration(floor);
    state.counters["save_ms"] = perIteration(measured);
    setFileCounters(state, measured);
}
BENCHMARK(BM_SavePurchaseList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace dropship

BENCHMARK_MAIN();
