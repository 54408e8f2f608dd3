/*
 * Checks the program's arguments before anything starts, and holds the help, version and
 * root-sandbox texts. checkCommandLine walks the arguments once. It skips our own options and the
 * values they take, and also Qt's options, which QApplication removes later. --help, -h, --version
 * and --summary end the walk at once, and anything unknown is refused with the usage text. It only
 * accepts or refuses: reading the values is left to each option's own reader.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dropship {
namespace {

// Options of ours that take a value, and those that do not (--run-chain takes one optionally).
constexpr std::array<std::string_view, 7> kWithValue{"--endpoints",    "--sim-origin-base", "--login-timeout",
                                                     "--captcha-wait", "--sim-login",       "--pacing-scale",
                                                     "--shop"};
constexpr std::array<std::string_view, 4> kFlags{"--run-chain", "--quit-when-done", "--with-1688", "--json"};
// Qt's own, which QApplication takes off the command line (with one dash or two).
constexpr std::array<std::string_view, 15> kQtWithValue{
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "name",   "qmljsdebugger"};
// Qt's options without a value. Like kQtWithValue, they are matched on the name that qtName
// extracts.
constexpr std::array<std::string_view, 5> kQtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

template <std::size_t N> bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Strips one or two leading dashes and anything from '=' on: -style=fusion gives style, and
// --platform gives platform.
std::string_view qtName(std::string_view arg) {
    if (arg.starts_with("--"))
        arg.remove_prefix(2);
    else if (arg.starts_with("-"))
        arg.remove_prefix(1);
    return arg.substr(0, arg.find('='));
}

// A refusal names the program, then a blank line, then the whole usage text.
CommandLineCheck refuse(const std::string& why) {
    return {CommandLineCheck::Action::Refuse, "dropship-desk: " + why + "\n\n" + usageText()};
}

} // namespace

// Lists the same options the arrays above accept, plus --help, -h, --version and --summary, which
// the check handles by name.
std::string usageText() {
    return "用法: dropship-desk [选项]\n"
           "\n"
           "不带选项时，程序连接淘宝和1688的正式网站。\n"
           "\n"
           "  --endpoints FILE          从 INI 文件读取各网站的地址（键 sellerWorkbench、sellerTrade、\n"
           "                            buyerTrade、logisticsTrace、consign、wholesaleTrade、cookieDomain）\n"
           "  --sim-origin-base ORIGIN  所有网站都用本机的模拟器，如 http://sim.localhost:8080\n"
           "  --run-chain [STEPS]       等到登录后自动运行一次；STEPS 为逗号分隔的 sales-fetch、\n"
           "                            address-query、purchase-fetch、purchase-details、batch-ship，\n"
           "                            不写则五步都运行\n"
           "  --quit-when-done          自动运行结束后保存订单并退出，退出码说明结果：\n"
           "                            0 完成，2 选项有误，3 没有登录，4 登录失效，5 验证码，6 已停止，\n"
           "                            7 出错，8 工作文件夹被占用，9 完成但有失败，10 订单没有保存\n"
           "  --login-timeout SECONDS   等待登录的秒数（默认 300）\n"
           "  --captcha-wait SECONDS    遇到验证码时等人处理的秒数（默认 900）\n"
           "  --with-1688               这一次运行也提取1688订单（不改变“如果有阿里的打勾”的设置）\n"
           "  --sim-login USER:PASSWORD 自动登录模拟器（只能与 --sim-origin-base 或 --endpoints 一起用）\n"
           "  --pacing-scale FACTOR     模拟器上各步之间的等待乘以 FACTOR（0 到 1，只用于模拟器）\n"
           "  --shop DIR                店铺的工作文件夹（不写时用环境变量 "
           "DROPSHIP_WORKDIR，再不然用当前文件夹）\n"
           "  --summary [--json] DIR... "
           "列出各店铺的账号、上次自动运行、今天的发货和失败、待确认和未匹配的订单，\n"
           "                            不打开窗口；--json 供脚本读取\n"
           "  --help, -h                显示本说明\n"
           "  --version                 显示版本\n"
           "\n"
           "订单文件保存在店铺的工作文件夹（买家订单保存.txt、卖家订单保存.txt）。\n";
}

std::string versionText() {
    return std::string("dropship-desk ") + DROPSHIP_VERSION + "\n";
}

CommandLineCheck checkCommandLine(const std::vector<std::string>& args) {
    bool simulatorHosts = false;
    bool simulatorLogin = false;
    // Index 0 is the program itself. The first --help, -h, --version or --summary met decides the
    // result, so the options after it are not checked.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Our options compare on the part before '=', so --shop=DIR matches --shop.
        const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
        // A following argument counts as a value only when it does not start with a dash.
        const bool hasNext = i + 1 < args.size() && !args[i + 1].starts_with("-");
        if (arg == "--help" || arg == "-h")
            return {CommandLineCheck::Action::Help, usageText()};
        if (arg == "--version")
            return {CommandLineCheck::Action::Version, versionText()};
        // What follows --summary is shop folders, which the shops' own reader checks.
        if (arg == "--summary")
            return {};
        // For example, prog --shop /s --json takes /s as the value of --shop, then --json as a
        // flag, and is accepted.
        if (among(kWithValue, name)) {
            if (name == "--sim-origin-base" || name == "--endpoints")
                simulatorHosts = true;
            simulatorLogin = simulatorLogin || name == "--sim-login";
            if (arg.find('=') == std::string::npos && hasNext)
                ++i; // a missing value is for the option's own reader to tell
            continue;
        }
        // Flags are matched on the whole argument, so --json=x is refused as unknown. --run-chain
        // takes the next argument as its steps when there is one.
        if (among(kFlags, arg)) {
            if (arg == "--run-chain" && hasNext)
                ++i;
            continue;
        }
        if (arg.starts_with("-") && among(kQtWithValue, qtName(arg))) {
            // A Qt option without '=' takes the next argument whatever it starts with, unlike
            // ours: -style fusion skips fusion.
            if (arg.find('=') == std::string::npos && i + 1 < args.size())
                ++i;
            continue;
        }
        if (arg.starts_with("-") && among(kQtFlags, qtName(arg)))
            continue;
        // Anything left is refused: with a dash as an unknown option, without one as an extra
        // argument.
        return refuse(arg.starts_with("-") ? "不认识的选项 " + arg : "多余的参数 " + arg);
    }
    // Checked after the walk, so the order of --sim-login and the host options does not matter.
    // The early return for --summary skips this check.
    if (simulatorLogin && !simulatorHosts)
        return refuse("--sim-login 只能登录模拟器：请同时给出 --sim-origin-base 或 --endpoints");
    return {};
}

// Empty when the sandbox can start or is already turned off: when not running as root, when the
// variable has any non-empty value, or when --no-sandbox is among the Chromium flags.
std::string browserSandboxProblem(bool runAsRoot, const std::string& disableSandboxVariable,
                                  const std::string& chromiumFlags) {
    if (!runAsRoot || !disableSandboxVariable.empty() ||
        chromiumFlags.find("--no-sandbox") != std::string::npos)
        return {};
    return "dropship-desk: 以 root 身份运行时，内置浏览器（Chromium）的沙箱无法启动，程序不能运行。\n"
           "请用普通用户运行；确需以 root 运行时，先设置环境变量 QTWEBENGINE_DISABLE_SANDBOX=1。\n";
}

} // namespace dropship
