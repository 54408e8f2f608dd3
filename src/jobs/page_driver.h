#pragma once
// What the shipping job sees of a browser control and its page, without knowing about widgets.
// The real implementation drives a Qt WebEngine view that lives on the GUI thread; every call is
// carried there and its answer carried back, so the calling job thread blocks, the GUI thread
// never does. Tests of the shipping logic may supply a scripted fake.
//
// Texts are GBK, as everywhere in the jobs. Every call returns at once, with its "nothing found"
// result (false, an empty list, the empty text, a null element), when stop is requested.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace dropship {

// One browser control as a job addresses it.
class BrowserView {
  public:
    virtual ~BrowserView() = default;
    // Starts loading the address; returns once the control was told, not when the page has loaded.
    virtual void load(const std::string& url, std::stop_token stop) = 0;
};

// A reference to one element of a page; 0 names none. A reference stays valid between calls and
// reads as the empty text once its document has gone.
using ElementRef = std::uint64_t;
using ElementList = std::vector<ElementRef>;

class PageDriver {
  public:
    virtual ~PageDriver() = default;

    // Attaches to the document the view shows now; empties both caches. Whether a document was
    // obtained.
    virtual bool attach(BrowserView& view, std::stop_token stop) = 0;
    // The attached document followed by its frames' documents (nested ones before the frame that
    // holds them), each named by the address it shows.
    virtual std::vector<std::string> documentList(std::stop_token stop) = 0;
    // Whether the text occurs in one of the documents' outerHTML within the time-out (polled every
    // 10 ms).
    virtual bool waitForText(const std::string& text, int timeoutMs, std::stop_token stop) = 0;
    bool waitForText(const std::string& text, std::stop_token stop) { return waitForText(text, 5000, stop); }
    virtual ElementList elementsByTag(const std::string& tag, std::stop_token stop) = 0;
    // selector: name=value[n]; 0 when nothing hits.
    virtual ElementRef findElement(const std::string& selector, const std::string& tag,
                                   std::stop_token stop) = 0;
    virtual bool clickElement(const std::string& selector, const std::string& tag, std::stop_token stop) = 0;
    bool clickSpan(const std::string& selector, std::stop_token stop) {
        return clickElement(selector, "span", stop);
    }
    bool clickLink(const std::string& selector, std::stop_token stop) {
        return clickElement(selector, "a", stop);
    }
    virtual bool setInputValue(const std::string& selector, const std::string& value,
                               std::stop_token stop) = 0;
    virtual std::string getProperty(ElementRef element, const std::string& name, std::stop_token stop) = 0;
    virtual void setProperty(ElementRef element, const std::string& name, const std::string& text,
                             std::stop_token stop) = 0;
    // Calls the element's method without arguments, then empties both caches.
    virtual void invokeMethod(ElementRef element, const std::string& name, std::stop_token stop) = 0;
    // Attaches again when the view has since loaded another document.
    virtual void refreshIfStale(std::stop_token stop) = 0;
};

} // namespace dropship
