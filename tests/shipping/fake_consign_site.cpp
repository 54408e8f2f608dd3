/*
 * Serves the simulator's consign pages to the fake browser as documents built fresh for each URL,
 * reading the order from trade_id and asking the simulator state which page to show. A captcha, a
 * closed trade or a recorded shipment each gives a page with a single message; otherwise the
 * layout chooses between the older form, a page whose form sits in a frame document, and the new
 * page with a link to the older layout. The form's confirm buttons post their waybill number to
 * the simulator over the given HttpClient and then load the consign page again, so the next view
 * reflects what the simulator recorded.
 */
#include "fake_consign_site.h"

#include "text/gbk.h"
#include "web/http_client.h"

namespace dropship::test {
namespace {

// Returns the text after "trade_id=" (9 characters, hence the offsets) up to the next '&' or the
// end; "...?trade_id=5001&layout=old" gives "5001", and a URL without it gives an empty order.
std::string orderOf(const std::string& url) {
    const std::size_t start = url.find("trade_id=");
    if (start == std::string::npos)
        return {};
    const std::size_t end = url.find('&', start);
    return url.substr(start + 9, end == std::string::npos ? std::string::npos : end - start - 9);
}

FakeElement element(std::string tag, std::map<std::string, std::string> properties) {
    return {std::move(tag), std::move(properties), {}};
}

// The older layout's form: an input and a confirm button per carrier; the button submits the
// waybill number of its input to the simulator and the page then shows the consign page again.
std::shared_ptr<FakeDocument> formDocument(const std::string& url, const std::string& order, HttpClient& http,
                                           const std::string& origin) {
    auto document = std::make_shared<FakeDocument>();
    document->url = url;
    document->elements.push_back(element("p", {{"innertext", utf8ToGbk("运单号码：")}}));
    for (const std::string& code : sim::consignCarrierCodes()) {
        document->elements.push_back(element("input", {{"id", "offlineMailNo" + code}, {"value", ""}}));
        FakeElement button = element(
            "button",
            {{"id", code}, {"classname", "confirm logis:offlineConfirm small-btn"}, {"innertext", "OK"}});
        // The handler keeps a raw pointer to its own document and looks the input up by id on
        // every click, so it reads whatever value the driver set last; the document must stay
        // alive while the handler runs, which invokeMethod ensures by holding it.
        FakeDocument* page = document.get();
        button.onClick = [page, order, code, &http, origin](FakeBrowser& browser, FakeElement&) {
            std::string waybill;
            for (const FakeElement& input : page->elements)
                if (input.properties.count("id") && input.properties.at("id") == "offlineMailNo" + code)
                    waybill = input.properties.at("value");
            // The consign URL is loaded only after the post, so the simulator's updated state
            // decides the next page.
            const std::string after = origin + sim::kConsignPath + "?trade_id=" + order;
            http.httpRequest(origin + sim::kConsignSubmitPath, HttpMethod::Post,
                             "trade_id=" + order + "&logisCode=" + code + "&mailNo=" + waybill);
            browser.load(after, {});
        };
        document->elements.push_back(std::move(button));
    }
    return document;
}

FakeElement ownCarrierSpan() {
    return element("span", {{"innertext", utf8ToGbk("自己联系物流")}});
}

} // namespace

FakeBrowser::Site fakeConsignSite(sim::ConsignSimState& state, HttpClient& http, std::string origin) {
    // state and http are captured by reference and must outlive the returned site; origin is
    // copied.
    return [&state, &http, origin](const std::string& url) {
        const std::string order = orderOf(url);
        auto document = std::make_shared<FakeDocument>();
        document->url = url;
        sim::ConsignSimState::Shipment shipped;
        // The checks run in this order, so a captcha hides even a closed or shipped trade, and a
        // closed trade hides any shipment.
        if (state.captcha(order)) {
            document->elements.push_back(
                element("div", {{"innertext", "请输入验证码，提交验证码后继续发货"}}));
            return document;
        }
        if (state.closed(order)) {
            document->elements.push_back(element("div", {{"innertext", utf8ToGbk("交易已关闭")}}));
            return document;
        }
        if (state.shippedAs(order, shipped)) {
            document->elements.push_back(
                element("div", {{"innertext", utf8ToGbk("已发货，物流编号：") + shipped.waybill}}));
            return document;
        }
        // "layout=old" in the URL overrides the layout the state holds for the order; this is how
        // the new page's link reaches the form.
        const bool older = url.find("layout=old") != std::string::npos;
        const sim::ConsignSimState::Layout layout =
            older ? sim::ConsignSimState::Layout::Old : state.layoutOf(order);
        // The older layout returns the form alone, without the own-carrier span that the driver
        // may wait for.
        if (layout == sim::ConsignSimState::Layout::Old)
            return formDocument(url, order, http, origin);
        document->elements.push_back(ownCarrierSpan());
        // The framed page keeps the span at the top while the form lives in a frame document with
        // its own form URL.
        if (layout == sim::ConsignSimState::Layout::Framed) {
            document->frames.push_back(
                formDocument(origin + sim::kConsignFormPath + "?trade_id=" + order, order, http, origin));
            return document;
        }
        FakeElement link =
            element("a", {{"innertext", utf8ToGbk("切换到老版本")},
                          {"href", origin + sim::kConsignPath + "?trade_id=" + order + "&layout=old"}});
        // Clicking the link loads its href, replacing the whole current document.
        link.onClick = [](FakeBrowser& browser, FakeElement& self) {
            browser.load(self.properties.at("href"), {});
        };
        document->elements.push_back(std::move(link));
        return document;
    };
}

} // namespace dropship::test
