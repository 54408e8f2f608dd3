#pragma once
// CommandViews for the command tests: answers the file dialog from a queue and records what the
// command showed.

#include "jobs/command_views.h"
#include "text/gbk.h"

#include <deque>
#include <string>
#include <vector>

namespace dropship::test {

class RecordingViews : public CommandViews {
  public:
    std::deque<std::optional<std::filesystem::path>> fileAnswers; // nothing queued: cancel
    std::vector<std::filesystem::path> dialogFolders;
    std::string importBox;                 // GBK
    std::vector<std::string> informations; // UTF-8
    std::vector<std::string> warnings;     // UTF-8

    void openOnLoginTab(const std::string&) override {}
    void readLoginTabWhenLoaded(std::function<void(const std::string&)>) override {}
    void setManualShippingText(const std::string&) override {}
    void showManualShippingBox() override {}
    std::optional<std::filesystem::path> chooseOrderFile(const std::filesystem::path& startFolder) override {
        dialogFolders.push_back(startFolder);
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    std::string importFileText() const override { return importBox; }
    void setImportFileText(const std::string& gbkText) override { importBox = gbkText; }
    void showInformation(const std::string& gbkText) override { informations.push_back(gbkToUtf8(gbkText)); }
    void showWarning(const std::string& gbkText) override { warnings.push_back(gbkToUtf8(gbkText)); }
};

} // namespace dropship::test
