// A JSON answer of any bytes read by any path: a text that does not load leaves no root (every read
// empty), counts are never negative, every element the count names can be read, and the next load
// replaces the root. Input: the path on the first line, the answer after it.

#include "fuzz_support.h"
#include "text/json_reader.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const std::string path(input.piece());
    const std::string_view answer = input.rest();

    JsonReader reader;
    const bool loaded = reader.load(answer);
    const std::string text = reader.readText(path);
    const int count = reader.count(path);
    const int rootCount = reader.count("");
    check(count >= 0 && rootCount >= 0, "a negative count");
    if (!loaded)
        check(text.empty() && count == 0 && rootCount == 0, "a text that did not load left a root", answer);
    for (int i = 0; i < std::min(count, 64); ++i) {
        reader.readText(path + "[" + std::to_string(i) + "]");
        reader.count(path + "[" + std::to_string(i) + "]");
    }
    for (int i = 0; i < std::min(rootCount, 64); ++i)
        reader.readText("[" + std::to_string(i) + "]");

    // A load that fails leaves no root, whatever was loaded before.
    JsonReader other;
    check(other.load(R"({"a":[1,"x"]})"), "the fixed answer does not load");
    other.load(answer);
    if (!loaded)
        check(other.readText("a[1]").empty() && other.count("") == 0, "a failed load kept the old root");
    else
        check(other.readText(path) == text && other.count(path) == count, "a reload read differently");
    return 0;
}
