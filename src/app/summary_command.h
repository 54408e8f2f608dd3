#pragma once
// dropship-desk --summary [--json] DIR...: one line per shop on the standard output, read from each
// folder as it is on disk (no window, no lock taken; the shops' programs may be running).

#include <cstdio>
#include <filesystem>
#include <vector>

namespace dropship {

// The exit status: 0 when every shop could be read whole, 7 when some part of one could not (its
// line says what).
int printShopSummary(const std::vector<std::filesystem::path>& folders, bool json, std::FILE* out);

} // namespace dropship
