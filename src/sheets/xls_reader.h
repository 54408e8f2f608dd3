#pragma once
// The first worksheet of a legacy Excel workbook (.xls, BIFF) through FreeXL.
//
// FreeXL 1.0.6 overruns its buffers on some damaged files (found by fuzzing: directory names,
// text records), so the program never runs it in its own process: readXls starts the small
// program dropship-xls-reader, which reads the file with readXlsInProcess and hands the cells back
// through a pipe. A reader that crashes or hangs costs only an error message.

#include "sheets/sheet.h"

#include <chrono>
#include <filesystem>

namespace dropship {

SheetRead readXls(const std::filesystem::path& file, ReadLimits limits = {});

// The reader program and how long it may take; readXls uses the one built with the desk and two
// minutes. Tests hand in others (one that crashes, one that hangs).
struct XlsReaderProcess {
    std::filesystem::path program;
    std::chrono::milliseconds timeLimit{std::chrono::minutes(2)};
};
XlsReaderProcess builtXlsReader();
SheetRead readXlsWith(const XlsReaderProcess& process, const std::filesystem::path& file, ReadLimits limits);

// The reading itself, for dropship-xls-reader.
SheetRead readXlsInProcess(const std::filesystem::path& file, ReadLimits limits = {});

} // namespace dropship
