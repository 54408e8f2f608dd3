/*
 * Reads the shop options from a command line given as a vector whose first entry is the program
 * and is skipped. It resolves the working folder from --shop, the environment value or the current
 * folder. It also picks out the host options that a program started on another shop must be given.
 */
#include "app/shop_options.h"

#include <system_error>

namespace dropship {
namespace {

// "-" alone and any "-x" count as options, so a folder named with a leading dash cannot follow
// --shop.
bool isOption(const std::string& arg) {
    return !arg.empty() && arg.front() == '-';
}

// On error the folder comes back unchanged; else "." and ".." are folded away: "a/../b" from
// /home/u gives "/home/u/b".
std::filesystem::path absolutePath(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.lexically_normal();
}

} // namespace

ShopOptionsResult shopOptionsFromCommandLine(const std::vector<std::string>& args) {
    ShopOptionsResult result;
    ShopOptions& options = result.options;
    bool runOptionSeen = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Once --summary is seen every later argument lands here; those before it are read
        // normally, so "--json --summary a b" sets json with folders a and b.
        if (options.summary) {
            if (arg == "--json") {
                options.json = true;
            } else if (isOption(arg)) {
                result.error = "--summary takes shop folders and --json only, not " + arg;
                return result;
            } else {
                options.summaryFolders.emplace_back(arg);
            }
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--shop") {
            if (i + 1 >= args.size() || isOption(args[i + 1]) || args[i + 1].empty()) {
                result.error = "--shop needs the shop's folder";
                return result;
            }
            // The increment skips the folder so it is not read again as an argument.
            options.shop = args[++i];
        } else if (arg == "--run-chain") {
            // Any other argument is passed over without complaint.
            runOptionSeen = true;
        }
    }
    // Checked only after the whole line is read, and only the first rule broken is reported.
    if (options.summary && (options.shop || runOptionSeen))
        result.error = "--summary starts no window and no run: it cannot go with --shop or --run-chain";
    else if (options.summary && options.summaryFolders.empty())
        result.error = "--summary needs one or more shop folders";
    else if (options.json && !options.summary)
        result.error = "--json goes with --summary";
    return result;
}

std::filesystem::path workingFolderFor(const ShopOptions& options, const char* environment,
                                       std::string& error) {
    std::filesystem::path folder;
    if (options.shop)
        folder = *options.shop;
    else if (environment && *environment)
        folder = environment;
    else
        folder = std::filesystem::current_path();
    folder = absolutePath(folder);
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored))
        error = "the shop folder " + folder.string() + " does not exist (make it first, or use 新建店铺…)";
    // The folder is returned even when error is set.
    return folder;
}

std::vector<std::string> carriedOptions(const std::vector<std::string>& args) {
    std::vector<std::string> carried;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Both "--endpoints X" and "--endpoints=X" come out as two entries; a trailing
        // "--endpoints" with no value is dropped.
        for (const std::string name : {"--endpoints", "--sim-origin-base"}) {
            std::string value;
            if (arg == name && i + 1 < args.size())
                value = args[++i];
            else if (arg.starts_with(name + "="))
                value = arg.substr(name.size() + 1);
            else
                continue;
            carried.push_back(name);
            // "--endpoints=cfg/e.json" run from /home/u becomes "--endpoints",
            // "/home/u/cfg/e.json"; the child may run in another folder, so a relative path would
            // miss. --sim-origin-base is passed as given.
            carried.push_back(name == "--endpoints" ? absolutePath(value).string() : value);
        }
    }
    return carried;
}

} // namespace dropship
