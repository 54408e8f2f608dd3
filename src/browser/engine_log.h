#pragma once
// The browser engine talks a lot on the terminal: its start-up report, "Sandboxing disabled by
// user.", every page's console messages and Chromium's own error lines. None of it is for the shop
// owner, so it stays off the terminal unless asked for with DROPSHIP_BROWSER_LOG=1. The program's
// own warnings (a failed save, a failed backup) are not touched.

#include <QByteArray>

namespace dropship {

inline constexpr const char* kBrowserLogVariable = "DROPSHIP_BROWSER_LOG";

// Whether the environment asks for the engine's lines (DROPSHIP_BROWSER_LOG set and not "0").
bool browserLogWanted();

// Chromium's flags with its own logging limited to fatal errors, unless verbose or the flags
// already choose a log level.
QByteArray chromiumFlagsForLogging(const QByteArray& existingFlags, bool verbose);

// Before QApplication: unless verbose, the engine's messages (categories "qt.webengine*" below
// warnings, "js", and the sandbox notice) are dropped before they reach the message handler that
// was installed before this call.
void quietBrowserEngineMessages(bool verbose);

} // namespace dropship
