#pragma once
// The page driver over Qt WebEngine: the shipping job's searches, waits, reads, writes and clicks
// on the page a WebBrowserView shows. Called from a job thread (one at a time); every operation is
// a script carried to the view's thread and its answer carried back, so the job waits and the GUI
// thread never does. A stop ends every call and every wait at once with the "nothing found" answer.
//
// The caches follow the operations' contract: the element list of the last tag and the named-item
// collections of the last id/name lookup are kept until the next attach or invokeMethod; a search
// that finds the view showing another top document attaches again (refreshIfStale), which empties
// them. Element references of a document that has gone read as the empty text.

#include "browser/web_browser_view.h"
#include "clock/clock.h"
#include "jobs/page_driver.h"

#include <QJsonObject>
#include <memory>
#include <mutex>
#include <optional>

namespace dropship {

class WebPageDriver : public PageDriver {
  public:
    // clock paces waitForText (its time-out and its 10 ms polls).
    explicit WebPageDriver(Clock& clock = systemClock());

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

  private:
    struct ElementCache {
        std::string tag;
        ElementList elements;
    };

    // One operation in the page; its value, or nullopt when it did not run (no view, stop, time-out,
    // view gone). A failed call leaves the driver without a document, so the next search attaches.
    std::optional<QVariant> call(const QString& op, QJsonObject arguments, std::stop_token stop);
    bool attachAgain(std::stop_token stop);
    void emptyCaches();
    ElementList collect(const std::string& tag, std::stop_token stop);
    ElementRef find(const std::string& selector, const std::string& tag, std::stop_token stop);
    bool write(ElementRef element, const std::string& name, const std::string& text, std::stop_token stop);
    bool invoke(ElementRef element, const std::string& name, std::stop_token stop);

    Clock& m_clock;
    std::recursive_mutex m_mutex; // one operation at a time; operations call each other
    std::shared_ptr<WebViewChannel> m_channel;
    std::uint64_t m_document = 0;   // the attached top document's number; 0: none
    std::uint64_t m_nextNumber = 1; // the first number a new page registry may give out
    std::optional<ElementCache> m_elementCache;
    int m_namedEpoch = 0; // moved on to empty the named-item cache kept in the page
};

} // namespace dropship
