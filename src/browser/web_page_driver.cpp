#include "browser/web_page_driver.h"

#include "browser/page_script.h"
#include "jobs/page_selector.h"
#include "text/gbk_qstring.h"

#include <QJsonArray>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>

namespace dropship {

namespace {

// Numbers cross as JavaScript numbers: exact up to 2^53, far beyond what a session hands out.
std::uint64_t toNumber(const QVariant& value) {
    const double number = value.toDouble();
    return number > 0 ? static_cast<std::uint64_t>(number) : 0;
}

QJsonValue toJson(std::uint64_t number) {
    return QJsonValue(static_cast<double>(number));
}

} // namespace

WebPageDriver::WebPageDriver(Clock& clock) : m_clock(clock) {}

std::optional<QVariant> WebPageDriver::call(const QString& op, QJsonObject arguments, std::stop_token stop) {
    if (!m_channel || stop.stop_requested())
        return std::nullopt;
    arguments.insert(QStringLiteral("seed"), toJson(m_nextNumber));
    const auto answer = m_channel->runScript(pageScriptCall(op, arguments), stop);
    const QVariantMap reply = answer ? answer->toMap() : QVariantMap();
    if (!reply.contains(QStringLiteral("doc"))) {
        // A stop is no fault of the page; anything else (time-out, view gone) is: attach anew.
        if (!stop.stop_requested())
            m_document = 0;
        return std::nullopt;
    }
    m_nextNumber = std::max(m_nextNumber, toNumber(reply.value(QStringLiteral("next"))));
    return reply.value(QStringLiteral("value"));
}

void WebPageDriver::emptyCaches() {
    m_elementCache.reset();
    ++m_namedEpoch;
}

bool WebPageDriver::attachAgain(std::stop_token stop) {
    const auto document = call(QStringLiteral("doc"), {}, stop);
    m_document = document ? toNumber(*document) : 0;
    emptyCaches();
    return m_document != 0;
}

bool WebPageDriver::attach(BrowserView& view, std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    auto* web = dynamic_cast<WebBrowserView*>(&view);
    m_channel = web ? web->channel() : nullptr;
    return attachAgain(stop);
}

void WebPageDriver::refreshIfStale(std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    if (!m_channel || stop.stop_requested())
        return;
    if (m_document == 0) {
        attachAgain(stop);
        return;
    }
    // The page's registry carries the number of the document it belongs to: another number means
    // the view shows another document now.
    const auto document = call(QStringLiteral("doc"), {}, stop);
    if (document && toNumber(*document) != m_document) {
        m_document = toNumber(*document);
        emptyCaches();
    }
}

std::vector<std::string> WebPageDriver::documentList(std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    refreshIfStale(stop);
    std::vector<std::string> addresses;
    if (const auto list = call(QStringLiteral("docList"), {}, stop)) {
        for (const QVariant& address : list->toList())
            addresses.push_back(toGbk(address.toString()));
    }
    return addresses;
}

bool WebPageDriver::waitForText(const std::string& text, int timeoutMs, std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    const auto start = m_clock.now();
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    const QJsonObject arguments{{QStringLiteral("text"), fromGbk(text)}};
    while (!stop.stop_requested()) {
        if (m_clock.now() - start >= timeout)
            return false;
        refreshIfStale(stop);
        const auto found = call(QStringLiteral("hasText"), arguments, stop);
        if (found && found->toBool())
            return true;
        if (!m_clock.sleepFor(std::chrono::milliseconds(10), stop))
            return false;
    }
    return false;
}

ElementList WebPageDriver::elementsByTag(const std::string& tag, std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    refreshIfStale(stop);
    return collect(tag.empty() ? "*" : tag, stop);
}

ElementList WebPageDriver::collect(const std::string& tag, std::stop_token stop) {
    if (m_elementCache && m_elementCache->tag == tag)
        return m_elementCache->elements;
    const auto numbers = call(QStringLiteral("byTag"), {{QStringLiteral("tag"), fromGbk(tag)}}, stop);
    if (!numbers)
        return {};
    ElementList elements;
    for (const QVariant& number : numbers->toList())
        elements.push_back(toNumber(number));
    m_elementCache = ElementCache{tag, elements};
    return elements;
}

ElementRef WebPageDriver::findElement(const std::string& selector, const std::string& tag,
                                      std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    return find(selector, tag, stop);
}

ElementRef WebPageDriver::find(const std::string& selector, const std::string& tag, std::stop_token stop) {
    const std::string searched = tag.empty() ? "*" : tag;
    const PageSelector parsed = parsePageSelector(selector);
    refreshIfStale(stop);
    if (isNamedItemSelector(parsed)) {
        const auto named = call(QStringLiteral("named"),
                                {{QStringLiteral("tag"), fromGbk(searched)},
                                 {QStringLiteral("value"), fromGbk(parsed.value)},
                                 {QStringLiteral("n"), parsed.hitIndex},
                                 {QStringLiteral("epoch"), m_namedEpoch}},
                                stop);
        if (named && toNumber(*named) != 0)
            return toNumber(*named);
    }
    const PropertyMatch match = propertyMatch(parsed);
    const ElementList elements = collect(searched, stop);
    if (elements.empty())
        return 0;
    QJsonArray numbers;
    for (ElementRef element : elements)
        numbers.append(toJson(element));
    const auto hit = call(QStringLiteral("match"),
                          {{QStringLiteral("ids"), numbers},
                           {QStringLiteral("name"), fromGbk(match.property)},
                           {QStringLiteral("value"), fromGbk(match.value)},
                           {QStringLiteral("contains"), match.containment},
                           {QStringLiteral("n"), parsed.hitIndex}},
                          stop);
    return hit ? toNumber(*hit) : 0;
}

bool WebPageDriver::clickElement(const std::string& selector, const std::string& tag, std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    const ElementRef element = find(selector, tag, stop);
    return element != 0 && invoke(element, "click", stop);
}

bool WebPageDriver::setInputValue(const std::string& selector, const std::string& value,
                                  std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    const ElementRef element = find(selector, "input", stop);
    return element != 0 && write(element, "value", value, stop);
}

std::string WebPageDriver::getProperty(ElementRef element, const std::string& name, std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    if (element == 0)
        return {};
    const auto value =
        call(QStringLiteral("get"),
             {{QStringLiteral("id"), toJson(element)}, {QStringLiteral("name"), fromGbk(name)}}, stop);
    return value ? toGbk(value->toString()) : std::string();
}

void WebPageDriver::setProperty(ElementRef element, const std::string& name, const std::string& text,
                                std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    write(element, name, text, stop);
}

bool WebPageDriver::write(ElementRef element, const std::string& name, const std::string& text,
                          std::stop_token stop) {
    if (element == 0)
        return false;
    const QJsonObject arguments{{QStringLiteral("id"), toJson(element)},
                                {QStringLiteral("name"), fromGbk(name)},
                                {QStringLiteral("text"), fromGbk(text)}};
    return call(QStringLiteral("set"), arguments, stop).has_value();
}

void WebPageDriver::invokeMethod(ElementRef element, const std::string& name, std::stop_token stop) {
    std::lock_guard lock(m_mutex);
    invoke(element, name, stop);
}

bool WebPageDriver::invoke(ElementRef element, const std::string& name, std::stop_token stop) {
    bool ran = false;
    if (element != 0)
        ran = call(QStringLiteral("invoke"),
                   {{QStringLiteral("id"), toJson(element)}, {QStringLiteral("name"), fromGbk(name)}}, stop)
                  .has_value();
    // The method may have changed the page (a click mostly does): nothing collected before holds.
    emptyCaches();
    return ran;
}

} // namespace dropship
