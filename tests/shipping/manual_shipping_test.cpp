#include "jobs/command_views.h"
#include "model/order_columns.h"
#include "shipping/manual_shipping.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

// Records what the command does with the window, in order, texts in UTF-8.
class RecordingViews : public CommandViews {
  public:
    // The URL arrives GBK-encoded and is converted, so each expected call can be written as a
    // UTF-8 literal.
    void openOnLoginTab(const std::string& url) override { calls.push_back("open " + gbkToUtf8(url)); }
    void readLoginTabWhenLoaded(std::function<void(const std::string&)> read) override {
        // Only stored, never called here: the test calls pageRead itself to play the page the tab
        // shows, and a later request replaces an earlier one.
        pageRead = std::move(read);
    }
    void setManualShippingText(const std::string& gbkText) override {
        calls.push_back("text " + gbkToUtf8(gbkText));
    }
    void showManualShippingBox() override { calls.push_back("show"); }
    // These overrides record nothing, so any use of them would leave no trace in calls.
    std::optional<std::filesystem::path> chooseOrderFile(const std::filesystem::path&) override { return {}; }
    std::string importFileText() const override { return {}; }
    void setImportFileText(const std::string&) override {}
    void showInformation(const std::string& gbkText) override {
        calls.push_back("info " + gbkToUtf8(gbkText));
    }
    void showWarning(const std::string& gbkText) override { calls.push_back("warn " + gbkToUtf8(gbkText)); }

    // Each entry is a verb and a space, then the UTF-8 text, e.g. "open " followed by the URL.
    std::vector<std::string> calls;
    std::function<void(const std::string& gbkPage)> pageRead; // the latest read asked for
};

// Appends a row and sets only the listed columns, converting each UTF-8 literal to GBK as the list
// stores it.
RowId addRow(OrderList& list, std::initializer_list<std::pair<int, const char*>> cells) {
    const RowId row = list.appendRow().id;
    for (const auto& [column, utf8] : cells)
        list.setCell(row, column, utf8ToGbk(utf8));
    return row;
}

TEST(ManualShipping, OpensTheConsignPageAndShowsWhatToEnter) {
    OrderList sales(SalesColumn::Count);
    OrderList purchases(PurchaseColumn::Count);
    // Pairs with the first purchase, whose recipient and mobile are masked ("张*", "138****1111"),
    // and so expects waybill YT100 and carrier 圆通速递.
    const RowId paired = addRow(sales, {{SalesColumn::OrderNumber, "4001"},
                                        {SalesColumn::Recipient, "张三"},
                                        {SalesColumn::Mobile, "13800001111"}});
    // Matches the second purchase by full name and mobile, but that purchase has no waybill or
    // carrier, so both fields in the text stay empty.
    const RowId noWaybill = addRow(sales, {{SalesColumn::OrderNumber, "4002"},
                                           {SalesColumn::Recipient, "李四"},
                                           {SalesColumn::Mobile, "13900002222"}});
    // No purchase carries this name or mobile, so the command sets the no-information text and
    // never shows the box.
    const RowId stranger = addRow(sales, {{SalesColumn::OrderNumber, "4003"},
                                          {SalesColumn::Recipient, "王五"},
                                          {SalesColumn::Mobile, "13700003333"}});
    addRow(purchases, {{PurchaseColumn::Recipient, "张*"},
                       {PurchaseColumn::Mobile, "138****1111"},
                       {PurchaseColumn::WaybillNumber, "YT100"},
                       {PurchaseColumn::Carrier, "圆通速递"},
                       {PurchaseColumn::OrderTime, "2000-01-01 00:00:00"}}); // times play no part
    addRow(purchases, {{PurchaseColumn::Recipient, "李四"}, {PurchaseColumn::Mobile, "13900002222"}});
    // A purchase with no recipient or mobile, which the fourth case expects to pair with row 0,
    // whose cells are all empty.
    addRow(purchases, {{PurchaseColumn::WaybillNumber, "EMPTY1"}, {PurchaseColumn::Carrier, "中通快递"}});
    // The order number is appended right after trade_id=, so row 0 opens the bare query.
    const std::string consign = "https://wuliu.taobao.com/user/consign.htm?trade_id=";
    const struct {
        const char* what;
        RowId row;
        std::vector<std::string> calls;
    } cases[] = {
        {"a purchase to the recipient",
         paired,
         {"text ", "open " + consign + "4001", "show",
          "text 本订单4001相应的快递信息\r\n快递单号：YT100快递公司：圆通速递"}},
        {"a purchase without a waybill number yet",
         noWaybill,
         {"text ", "open " + consign + "4002", "show",
          "text 本订单4002相应的快递信息\r\n快递单号：快递公司："}},
        {"no purchase to the recipient",
         stranger,
         {"text ", "open " + consign + "4003", "text 本订单4003没有相应的快递信息"}},
        {"no row selected: empty cells",
         0,
         {"text ", "open " + consign, "show",
          "text 本订单相应的快递信息\r\n快递单号：EMPTY1快递公司：中通快递"}},
    };
    // Taken once before all four cases and compared after them, so any write in any case fails the
    // last check.
    const auto before = std::pair{sales.snapshot(), purchases.snapshot()};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh recorder for each case, so calls holds only that case's sequence.
        RecordingViews views;
        // The opened URL in every case starts with this base address followed by the consign path.
        showManualShipping(views, sales, purchases, test.row, "https://wuliu.taobao.com");
        EXPECT_EQ(views.calls, test.calls);
    }
    EXPECT_EQ(std::pair(sales.snapshot(), purchases.snapshot()), before); // nothing written
}

// The page the login tab then shows: the log-in page tells the user that the session has ended;
// the consign page itself, even with a log-in link in its header, tells nothing.
TEST(ManualShipping, TellsWhenTheOpenedPageIsTheLogInPage) {
    OrderList sales(SalesColumn::Count);
    OrderList purchases(PurchaseColumn::Count);
    const RowId row = addRow(sales, {{SalesColumn::OrderNumber, "4001"}});
    // told: whether reading the page adds the log-in notice after the calls made by opening.
    const struct {
        const char* what;
        const char* pageUtf8;
        bool told;
    } cases[] = {
        {"the log-in page",
         "<html><head><title>登录</title></head><body><input type=\"password\"></body></html>", true},
        {"a log-in form without a title", "<form><input name=\"pw\" type=\"password\"></form>", true},
        {"the consign page",
         "<html><head><title>发货</title></head><body><a>登录</a>自己联系物流</body></html>", false},
        {"an empty page", "", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        RecordingViews views;
        showManualShipping(views, sales, purchases, row, "https://wuliu.taobao.com");
        // Opening must have asked for a read of the login tab, or no page can be played.
        ASSERT_TRUE(views.pageRead);
        // The calls made by opening are counted so that only those added by the page read are
        // compared.
        const std::size_t before = views.calls.size();
        // The page goes in GBK-encoded, as the callback's parameter name gbkPage says.
        views.pageRead(utf8ToGbk(test.pageUtf8));
        const std::vector<std::string> after(views.calls.begin() + static_cast<long>(before),
                                             views.calls.end());
        // The notice is whatever manualShippingLoginNotice returns, shown as information. The
        // consign page, which only links to the log-in, and the empty page add nothing.
        EXPECT_EQ(after, test.told
                             ? std::vector<std::string>{"info " + gbkToUtf8(manualShippingLoginNotice())}
                             : std::vector<std::string>{});
    }
}

} // namespace
} // namespace dropship
