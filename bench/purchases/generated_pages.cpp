/*
 * Builds the GBK-encoded HTML pages the purchase benchmarks parse: an order list, a logistics
 * trace and a wholesale order detail. Each public function joins UTF-8 text from the helpers
 * below, starting with the shared head, and converts the whole page with utf8ToGbk once at the
 * end, so the helpers never deal with GBK bytes. The output depends only on the arguments, so
 * every run parses identical pages. Page size grows with the argument: nine item rows per order,
 * two list entries per trace step, or two item tables per detail page.
 */
#include "generated_pages.h"

#include "../padded_number.h"
#include "text/gbk.h"

#include <string_view>

namespace dropship::bench {
namespace {

// Every page opens with sixty lines of script, roughly 7 KB, before any body markup appears.
std::string head(std::string_view title) {
    std::string page = "<html><head><meta charset=\"gbk\"><title>" + std::string(title) + "</title>\r\n";
    page += "<script>\r\nwindow.g_config = {appId: 12, assetsHost: \"//g.example\", loadModules: "
            "[\"trace\", \"recommend\"]};\r\n";
    for (int line = 0; line < 60; ++line)
        page += "  function m" + std::to_string(line) +
                "(e) { if (!e || !e.target) return false; var t = e.target.getAttribute(\"data-spm\"); "
                "return t && t.length > 0; }\r\n";
    page += "</script></head><body>\r\n";
    return page;
}

// Item rows of an order: the bulk of a real list page.
std::string itemRows(int order, int count) {
    std::string rows;
    for (int item = 0; item < count; ++item) {
        // Numbers come from order and item: for order 3, item 2, the image is 32, padded to
        // "00000032", and the offer is 23, padded to twelve digits.
        rows += "  <tr class=\"item\"><td class=\"pic\"><img src=\"//img.example/bao/" +
                digits(order * 10 + item, 8) + ".jpg_80x80.jpg\"></td>\r\n";
        rows += "    <td class=\"title\"><a href=\"//detail.example/offer/" + digits(order * 7 + item, 12) +
                ".html\">2016新款韩版女装宽松显瘦中长款针织开衫毛衣外套 颜色:红色 尺码:均码</a></td>\r\n";
        rows += "    <td class=\"price\">&yen;" + std::to_string(20 + item) +
                ".50</td><td class=\"amount\">" + std::to_string(item + 1) +
                "</td><td class=\"note\">现货 48小时内发货 支持七天无理由退换</td></tr>\r\n";
    }
    return rows;
}

// The page count is always 5, whatever number of orders the page holds.
std::string pager() {
    return "<div class=\"pager\">共<em class=\"value\">5</em>页</div>\r\n";
}

std::string orderBlock(int order) {
    std::string block;
    block += "<div class=\"order-item\" data-index=\"" + std::to_string(order) + "\">\r\n";
    // The day is order % 28 + 1, so it stays within 01–28. For order 45 the day is 18 and the
    // minute is 45.
    block += "  <div class=\"head\"><span class=\"date\">下单时间：2016-01-" + digits(order % 28 + 1, 2) +
             " 09:" + digits(order % 60, 2) + ":07</span>\r\n";
    block += "  <span class=\"seller\">卖家：杭州四季青服饰批发有限公司</span></div>\r\n<table>\r\n";
    block += itemRows(order, 9);
    // For order 5 the order number is 2710000000000005; it stays sixteen digits wide for any order
    // count an int can hold.
    block +=
        "</table>\r\n  <div class=\"id\">订单号：" + digits(2710000000000000LL + order, 16) + "</div>\r\n";
    block += "  <div class=\"ops\"><a href=\"//trade.example/detail?orderId=" +
             digits(2710000000000000LL + order, 16) + "\">订单详情</a> <a href=\"#\">查看物流</a></div>\r\n";
    block += "</div>\r\n";
    return block;
}

std::string traceStep(int step) {
    return "  <li class=\"trace-item\"><span class=\"time\">2016-01-" + digits(step % 28 + 1, 2) + " " +
           digits(step % 24, 2) + ":" + digits(step % 60, 2) +
           ":07</span><span class=\"text\">【杭州市】快件已到达 杭州转运中心，正在发往 南京鼓楼营业部 "
           "(操作员：张师傅，电话：0571-88880000)</span></li>\r\n";
}

std::string recommendedItem(int item) {
    return "  <li class=\"rec\"><a href=\"//item.example/item.htm?id=" + digits(500000000000LL + item, 12) +
           "\"><img src=\"//img.example/rec/" + digits(item, 8) +
           ".jpg\"><span>夏季新款纯棉短袖T恤 男士圆领</span><em>&yen;39.00</em></a></li>\r\n";
}

} // namespace

// With pagerAtEnd, the pager comes after every order block instead of before the first one.
std::string orderListPageGbk(int orders, bool pagerAtEnd) {
    std::string page = head("已买到的货品");
    if (!pagerAtEnd)
        page += pager();
    for (int order = 0; order < orders; ++order)
        page += orderBlock(order);
    if (pagerAtEnd)
        page += pager();
    page += "</body></html>\r\n";
    // Conversion happens once, on the finished UTF-8 page.
    return utf8ToGbk(page);
}

std::string tracePageGbk(int steps) {
    std::string page = head("物流详情");
    page += "<ul class=\"trace-list\">\r\n";
    for (int step = 0; step < steps; ++step)
        page += traceStep(step);
    page +=
        "</ul>\r\n<dl class=\"receiver\"><dt class=\"label\">收货地址：</dt>\r\n<dd class=\"address\">\r\n"
        "    浙江省 杭州市 西湖区 文三路 100号 <span class=\"em\">310000</span>\r\n"
        "    <span class=\"em\">张*</span>\r\n    <span class=\"em\">138****1111</span>\r\n</dd></dl>\r\n";
    page += "<ul class=\"recommend\">\r\n";
    // There are as many recommended items as trace steps, so this list grows with steps too.
    for (int item = 0; item < steps; ++item)
        page += recommendedItem(item);
    page += "</ul>\r\n<script>\r\nvar mailNo = \"7700123456789\";\r\nvar cpCode = \"ZTO\";\r\n var cpName = "
            "\"中通快递\";\r\n</script>\r\n";
    page += "<div class=\"footer\">阿里巴巴集团 版权所有 2003-2016</div></body></html>\r\n";
    return utf8ToGbk(page);
}

std::string wholesaleDetailPageGbk(int items) {
    std::string page = head("订单详情");
    // The page gets two item tables of items rows each, built from orders 1 and 2, around the
    // receiver and logistics blocks.
    page += "<table class=\"items\">\r\n" + itemRows(1, items) + "</table>\r\n";
    page += "<div class=\"receiver\"><ul><li>收货人：<span>李*</span></li>\r\n"
            "<li>收货地址：<span>江苏省 南京市 鼓楼区 中山路2号</span></li>\r\n"
            "<li>手机：<span>86-139****2222</span></li>\r\n<li>电话：<span></span></li></ul></div>\r\n";
    page += "<div class=\"logistics\"><a class=\"bill\" billNO=\"3101234567890\" href=\"#\">查看物流</a> "
            "物流问题请咨询&nbsp;韵达快递&nbsp;客服</div>\r\n";
    page += "<table class=\"offers\">\r\n" + itemRows(2, items) + "</table>\r\n</body></html>\r\n";
    return utf8ToGbk(page);
}

} // namespace dropship::bench
