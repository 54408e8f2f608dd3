// GBK to UTF-8 of a whole page, against two baselines measured in the same run on the same bytes:
// copying them (memcpy: the floor of any conversion that writes its output) and iconv converting
// them in one call (the plain alternative). Counters: ratio_vs_memcpy, ratio_vs_iconv, MB_per_s.
//   page: a marketplace page, mostly ASCII markup with Chinese texts (about 1 MB);
//   cells: list cells, mostly Chinese (about 1 MB).

#include "../bench_timing.h"
#include "text/gbk.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <functional>
#include <iconv.h>
#include <memory>

namespace dropship {
namespace {

const std::string& text(int kind) {
    static const std::string page = [] {
        std::string utf8;
        while (utf8.size() < 1'000'000)
            utf8 +=
                "  <tr class=\"item\"><td class=\"title\"><a href=\"//detail.example/offer/5123.html\">"
                "2016新款韩版女装宽松显瘦中长款针织开衫</a></td><td class=\"price\">&yen;20.50</td></tr>\r\n";
        return utf8ToGbk(utf8);
    }();
    static const std::string cells = [] {
        std::string utf8;
        while (utf8.size() < 1'000'000)
            utf8 += "张三←→浙江省 杭州市 西湖区 文三路12号←→夏季纯棉T恤 男款←→圆通速递←→";
        return utf8ToGbk(utf8);
    }();
    return kind == 0 ? page : cells;
}

std::size_t iconvWhole(std::string_view gbk, char* out, std::size_t room) {
    static const iconv_t cd = iconv_open("UTF-8", "GBK");
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    char* outPtr = out;
    std::size_t outLeft = room;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    return room - outLeft;
}

void BM_GbkToUtf8(benchmark::State& state) {
    const std::string& gbk = text(static_cast<int>(state.range(0)));
    const std::size_t room = utf8RoomForGbk(gbk.size());
    auto out = std::make_unique<char[]>(room);
    const double copy = bench::threadSecondsPerCall([&] {
        std::memcpy(out.get(), gbk.data(), gbk.size());
        benchmark::ClobberMemory();
    });
    const double iconvSeconds =
        bench::threadSecondsPerCall([&] { benchmark::DoNotOptimize(iconvWhole(gbk, out.get(), room)); });
    if (iconvWhole(gbk, out.get(), room) != gbkToUtf8(gbk).size())
        state.SkipWithError("iconv gave another length");
    const double ours = bench::threadSecondsOf([&] {
                            for (auto _ : state)
                                benchmark::DoNotOptimize(gbkToUtf8(gbk));
                        }) /
                        static_cast<double>(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "page" : "cells");
    state.counters["ours_us"] = ours * 1e6;
    state.counters["memcpy_us"] = copy * 1e6;
    state.counters["iconv_us"] = iconvSeconds * 1e6;
    state.counters["ratio_vs_memcpy"] = ours / copy;
    state.counters["ratio_vs_iconv"] = ours / iconvSeconds;
    state.counters["MB_per_s"] = static_cast<double>(gbk.size()) / ours / 1e6;
}
BENCHMARK(BM_GbkToUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dropship
