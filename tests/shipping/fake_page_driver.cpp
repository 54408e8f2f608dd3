/*
 * Stands in for a browser and its page driver in tests: FakeBrowser holds the current document
 * that a site function builds for each loaded URL, and FakePageDriver answers driver calls by
 * reading and changing that document and its frame documents. Most driver calls go first through
 * enter, which logs the call, runs the optional beforeCall hook and refuses to go on once a stop
 * is requested. Elements are handed out as numbered references that hold their document weakly, so
 * after a new load they read as empty. The driver switches to a new current document on its next
 * lookup and drops its tag cache, and any invoked method drops that cache too.
 */
#include "fake_page_driver.h"

#include "jobs/page_selector.h"
#include "text/gbk.h"

#include <algorithm>

namespace dropship::test {

// Renders only the top-level elements of this one document: each property except innertext becomes
// an attribute, in the map's sorted order, and innertext becomes the content, so a text search
// also hits attribute values.
std::string FakeDocument::outerHtml() const {
    std::string html = "<html><body>";
    for (const FakeElement& element : elements) {
        html += "<" + element.tag;
        for (const auto& [name, value] : element.properties)
            if (name != "innertext")
                html += " " + name + "=\"" + value + "\"";
        html += ">";
        if (const auto text = element.properties.find("innertext"); text != element.properties.end())
            html += text->second;
        html += "</" + element.tag + ">";
    }
    return html + "</body></html>";
}

// A requested stop loads nothing and records nothing; the site runs outside the lock, and only the
// URL log and the swap are guarded against concurrent current and loadedUrls.
void FakeBrowser::load(const std::string& url, std::stop_token stop) {
    if (stop.stop_requested())
        return;
    std::shared_ptr<FakeDocument> next = m_site(url);
    std::lock_guard lock(m_mutex);
    m_loaded.push_back(url);
    m_current = std::move(next); // the old document goes: references into it read as empty
}

std::shared_ptr<FakeDocument> FakeBrowser::current() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

std::vector<std::string> FakeBrowser::loadedUrls() const {
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

// The call is logged even when the stop is already requested, so calls() also lists refused calls;
// the hook runs before the stop check.
bool FakePageDriver::enter(std::string call, std::stop_token stop) {
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }
    if (beforeCall)
        beforeCall(call);
    return !stop.stop_requested();
}

std::vector<std::string> FakePageDriver::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void FakePageDriver::emptyCaches() {
    m_cacheFilled = false;
    m_cachedTag.clear();
    m_cachedElements.clear();
}

// A view that is not a FakeBrowser leaves the driver with no browser or document and returns
// false.
bool FakePageDriver::attach(BrowserView& view, std::stop_token stop) {
    if (!enter("attach", stop))
        return false;
    m_browser = dynamic_cast<FakeBrowser*>(&view);
    m_document = m_browser ? m_browser->current() : nullptr;
    emptyCaches();
    return m_document != nullptr;
}

// Compares by pointer, so a reload that yields a new document object counts as a change even at
// the same URL.
void FakePageDriver::refreshIfStale(std::stop_token) {
    if (m_browser && (!m_document || m_document != m_browser->current())) {
        m_document = m_browser->current();
        emptyCaches();
    }
}

// The main document always comes first; with frame A holding frame B the list is main, B, A.
std::vector<std::shared_ptr<FakeDocument>> FakePageDriver::documents() {
    std::vector<std::shared_ptr<FakeDocument>> list;
    if (!m_document)
        return list;
    // A document's frame documents: for each frame, its own frame documents first, then itself.
    std::function<void(const FakeDocument&)> addFrames = [&](const FakeDocument& document) {
        for (const auto& frame : document.frames) {
            addFrames(*frame);
            list.push_back(frame);
        }
    };
    list.push_back(m_document);
    addFrames(*m_document);
    return list;
}

std::vector<std::string> FakePageDriver::documentList(std::stop_token stop) {
    std::vector<std::string> urls;
    if (!enter("documentList", stop))
        return urls;
    refreshIfStale(stop);
    for (const auto& document : documents())
        urls.push_back(document->url);
    return urls;
}

// Checks once rather than polling: timeoutMs only goes into the call log, and the text is searched
// in each document's outerHtml.
bool FakePageDriver::waitForText(const std::string& text, int timeoutMs, std::stop_token stop) {
    if (!enter("waitForText " + gbkToUtf8(text) + " " + std::to_string(timeoutMs), stop))
        return false;
    refreshIfStale(stop);
    return std::ranges::any_of(documents(), [&](const auto& document) {
        return document->outerHtml().find(text) != std::string::npos;
    });
}

// Each call hands out a new number, even for an element already referred to; the target keeps a
// weak document and an index.
ElementRef FakePageDriver::refer(const std::shared_ptr<FakeDocument>& document, std::size_t index) {
    const ElementRef ref = m_nextRef++;
    m_targets[ref] = {document, index};
    return ref;
}

// keep receives a strong pointer so the element stays valid while the caller uses it, even if a
// click loads another document; a dropped document or an index past its elements gives null.
FakeElement* FakePageDriver::element(ElementRef ref, std::shared_ptr<FakeDocument>& keep) {
    const auto found = m_targets.find(ref);
    if (found == m_targets.end())
        return nullptr;
    keep = found->second.document.lock();
    if (!keep || found->second.index >= keep->elements.size())
        return nullptr;
    return &keep->elements[found->second.index];
}

// An empty tag means every tag. One tag's list is cached at a time, so asking for the same tag
// again returns the same refs without new numbers, while another tag rebuilds the list.
ElementList FakePageDriver::elementsByTag(const std::string& tagName, std::stop_token stop) {
    if (!enter("elementsByTag " + tagName, stop))
        return {};
    refreshIfStale(stop);
    const std::string tag = tagName.empty() ? "*" : lowerAsciiLetters(tagName);
    if (m_cacheFilled && m_cachedTag == tag)
        return m_cachedElements;
    ElementList list;
    for (const auto& document : documents()) {
        for (std::size_t i = 0; i < document->elements.size(); ++i)
            if (tag == "*" || document->elements[i].tag == tag)
                list.push_back(refer(document, i));
    }
    m_cachedTag = tag;
    m_cachedElements = list;
    m_cacheFilled = true;
    return list;
}

ElementRef FakePageDriver::findElement(const std::string& selectorText, const std::string& tagName,
                                       std::stop_token stop) {
    if (!enter("findElement " + gbkToUtf8(selectorText) + " " + tagName, stop))
        return 0;
    refreshIfStale(stop);
    const std::string tag = tagName.empty() ? "*" : lowerAsciiLetters(tagName);
    const PageSelector selector = parsePageSelector(selectorText);
    const int hit = selector.hitIndex;
    // Named-item selectors take the hitIndex-th element whose id or name equals the value, in the
    // first document that has that many; when none qualifies the property match below still runs.
    if (isNamedItemSelector(selector)) {
        for (const auto& document : documents()) {
            std::vector<std::size_t> named;
            for (std::size_t i = 0; i < document->elements.size(); ++i) {
                const FakeElement& e = document->elements[i];
                const auto property = [&](const char* key) {
                    const auto found = e.properties.find(key);
                    return found == e.properties.end() ? std::string() : found->second;
                };
                if ((tag == "*" || e.tag == tag) &&
                    (property("id") == selector.value || property("name") == selector.value))
                    named.push_back(i);
            }
            if (hit >= 0 && static_cast<std::size_t>(hit) < named.size())
                return refer(document, named[static_cast<std::size_t>(hit)]);
        }
    }
    const PropertyMatch match = propertyMatch(selector);
    int skipped = 0;
    // Only the element's property text is lowercased before comparing; hits count from zero, so
    // hitIndex 1 returns the second match.
    for (const ElementRef element : elementsByTag(tag, stop)) {
        const std::string property = lowerAsciiLetters(getProperty(element, match.property, stop));
        const bool hits =
            match.containment ? property.find(match.value) != std::string::npos : property == match.value;
        if (hits && skipped++ == hit)
            return element;
    }
    return 0;
}

// clickElement, the nested findElement and invokeMethod each log their own call; an element that
// is not found returns false without clicking.
bool FakePageDriver::clickElement(const std::string& selector, const std::string& tag, std::stop_token stop) {
    if (!enter("clickElement " + gbkToUtf8(selector) + " " + tag, stop))
        return false;
    const ElementRef element = findElement(selector, tag, stop);
    if (element == 0)
        return false;
    invokeMethod(element, "click", stop);
    return true;
}

bool FakePageDriver::setInputValue(const std::string& selector, const std::string& value,
                                   std::stop_token stop) {
    if (!enter("setInputValue " + gbkToUtf8(selector) + " " + gbkToUtf8(value), stop))
        return false;
    // Looks only among input elements.
    const ElementRef element = findElement(selector, "input", stop);
    if (element == 0)
        return false;
    setProperty(element, "value", value, stop);
    return true;
}

// Not logged through enter: a stopped call, an unknown ref or a ref whose document was replaced
// all return an empty string.
std::string FakePageDriver::getProperty(ElementRef ref, const std::string& name, std::stop_token stop) {
    if (stop.stop_requested())
        return {};
    std::shared_ptr<FakeDocument> keep;
    const FakeElement* target = element(ref, keep);
    if (!target)
        return {};
    const auto found = target->properties.find(lowerAsciiLetters(name));
    return found == target->properties.end() ? std::string() : found->second;
}

// A stale ref is skipped without error, and the tag cache is kept because the element refs stay
// valid.
void FakePageDriver::setProperty(ElementRef ref, const std::string& name, const std::string& text,
                                 std::stop_token stop) {
    if (!enter("setProperty " + lowerAsciiLetters(name) + " " + gbkToUtf8(text), stop))
        return;
    std::shared_ptr<FakeDocument> keep;
    if (FakeElement* target = element(ref, keep))
        target->properties[lowerAsciiLetters(name)] = text;
}

// The click handler may load a new document; keep holds the old one while the handler runs, and
// the caches are emptied after any invoked method, clicked or not.
void FakePageDriver::invokeMethod(ElementRef ref, const std::string& name, std::stop_token stop) {
    if (!enter("invokeMethod " + name, stop))
        return;
    std::shared_ptr<FakeDocument> keep;
    FakeElement* target = element(ref, keep);
    if (target && name == "click" && target->onClick && m_browser)
        target->onClick(*m_browser, *target);
    emptyCaches();
}

} // namespace dropship::test
