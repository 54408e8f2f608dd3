#pragma once
// What the window's commands (manual shipping, spreadsheet import and export) may do with the
// window, without knowing about widgets: the commands live in the widget-free libraries, the window
// implements this. Every call is made on the window's thread. Texts are GBK.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace dropship {

class CommandViews {
  public:
    virtual ~CommandViews() = default;

    // Switches to the login tab and loads the address in its browser.
    virtual void openOnLoginTab(const std::string& url) = 0;
    // Once the page opening in the login tab has loaded, hands its markup (GBK) to read, on the
    // window's thread. A later call replaces a read not yet made; a load that fails is not read.
    virtual void readLoginTabWhenLoaded(std::function<void(const std::string& gbkPage)> read) = 0;
    // The text box of the login tab that shows the manual-shipping information.
    virtual void setManualShippingText(const std::string& gbkText) = 0;
    virtual void showManualShippingBox() = 0;

    // The file dialog for an order file, opening in startFolder; nothing when the user cancelled.
    virtual std::optional<std::filesystem::path>
    chooseOrderFile(const std::filesystem::path& startFolder) = 0;
    // The import file name box of the sales tab.
    virtual std::string importFileText() const = 0;
    virtual void setImportFileText(const std::string& gbkText) = 0;

    // An information box (caption "信息："), and a warning for a command that failed. Neither
    // blocks the window.
    virtual void showInformation(const std::string& gbkText) = 0;
    virtual void showWarning(const std::string& gbkText) = 0;
};

} // namespace dropship
