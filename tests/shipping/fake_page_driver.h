#pragma once
// A browser and its page driver in memory, for the shipping tests: documents made of elements with
// properties, frames, navigation that drops the old document, and a driver that searches them by
// the driver's selector rules (hit index, lower-cased names, id/name lookup, class containment),
// with its two caches. Every call is recorded. Pages change at once (a click that navigates has
// loaded the next page when it returns), so a wait never has to wait: it looks once, and a text
// that is not there stays away.

#include "jobs/page_driver.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dropship::test {

class FakeBrowser;

struct FakeElement {
    std::string tag;                               // lower case
    std::map<std::string, std::string> properties; // lower-case name -> GBK text
    std::function<void(FakeBrowser&, FakeElement&)> onClick;
};

struct FakeDocument {
    std::string url;
    std::vector<FakeElement> elements; // document order
    std::vector<std::shared_ptr<FakeDocument>> frames;
    // The markup the elements stand for: each as <tag attributes>innerText</tag>.
    std::string outerHtml() const;
};

class FakeBrowser : public BrowserView {
  public:
    // Makes the document the browser shows for an address.
    using Site = std::function<std::shared_ptr<FakeDocument>(const std::string& url)>;
    explicit FakeBrowser(Site site) : m_site(std::move(site)) {}

    void load(const std::string& url, std::stop_token stop) override;
    std::shared_ptr<FakeDocument> current() const;
    std::vector<std::string> loadedUrls() const;

  private:
    Site m_site;
    mutable std::mutex m_mutex;
    std::shared_ptr<FakeDocument> m_current; // guarded by m_mutex
    std::vector<std::string> m_loaded;       // guarded by m_mutex
};

class FakePageDriver : public PageDriver {
  public:
    bool attach(BrowserView& view, std::stop_token stop) override;
    std::vector<std::string> documentList(std::stop_token stop) override;
    bool waitForText(const std::string& text, int timeoutMs, std::stop_token stop) override;
    using PageDriver::waitForText;
    ElementList elementsByTag(const std::string& tag, std::stop_token stop) override;
    ElementRef findElement(const std::string& selector, const std::string& tag,
                           std::stop_token stop) override;
    bool clickElement(const std::string& selector, const std::string& tag, std::stop_token stop) override;
    bool setInputValue(const std::string& selector, const std::string& value, std::stop_token stop) override;
    std::string getProperty(ElementRef element, const std::string& name, std::stop_token stop) override;
    void setProperty(ElementRef element, const std::string& name, const std::string& text,
                     std::stop_token stop) override;
    void invokeMethod(ElementRef element, const std::string& name, std::stop_token stop) override;
    void refreshIfStale(std::stop_token stop) override;

    // Every call, as "operation argument...", texts in UTF-8.
    std::vector<std::string> calls() const;
    // Runs at the start of every call with its record: lets a test stop the job inside a step.
    std::function<void(const std::string& call)> beforeCall;

  private:
    struct Target {
        std::weak_ptr<FakeDocument> document;
        std::size_t index;
    };
    bool enter(std::string call, std::stop_token stop); // records; false when stopped
    std::vector<std::shared_ptr<FakeDocument>> documents();
    ElementRef refer(const std::shared_ptr<FakeDocument>& document, std::size_t index);
    FakeElement* element(ElementRef ref, std::shared_ptr<FakeDocument>& keep);
    void emptyCaches();

    FakeBrowser* m_browser = nullptr;
    std::shared_ptr<FakeDocument> m_document;
    std::string m_cachedTag;
    bool m_cacheFilled = false;
    ElementList m_cachedElements;
    std::map<ElementRef, Target> m_targets;
    ElementRef m_nextRef = 1;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls; // guarded by m_mutex
};

} // namespace dropship::test
