/*
 * Builds the purchase readers' regular expressions once, on the first call, and hands every caller
 * the same set.
 */
#include "purchases/page_patterns.h"

#include "text/gbk.h"

namespace dropship {

const PagePatterns& pagePatterns() {
    // Patterns holding Chinese text are converted to GBK so that they match the GBK pages; the
    // ASCII-only ones stay as written.
    static const PagePatterns patterns{
        .traceAddress = utf8ToGbk(
            R"re(收货地址[\s|\S]*?address">\s*([\s|\S]*?)<span class="em">(.*?)</span>\s*<span class="em">(.*?)</span>\s*<span class="em">(.*?)</span>)re"),
        .traceWaybill = R"re(var mailNo = "(.*?)";[\s|\S]* var cpName = "(.*?)";)re",
        .detailReceiver = utf8ToGbk(
            R"re(收货人：(?:<span>)?(.*?)(?:</span>)?</li>\s*<li>收货地址：(?:<span>)?(.*?)(?:</span>)?</li>\s*<li>手机：(?:<span>)?(.*?)(?:</span>)?</li>\s*<li>电话：(?:<span>)?(.*?)(?:</span>)?</li>)re"),
        .detailBillNumber = R"re(billNO="(.*?)")re",
        .detailCarrier = utf8ToGbk(R"re(请咨询&nbsp;(.*?)&nbsp)re"),
        .listPageCount = utf8ToGbk(R"re("value">(\d*?)</em>页)re"),
        .listOrder = utf8ToGbk(R"re(下单时间：(.*?)</span>[\s|\S]*?订单号：(\d{16}))re"),
    };
    // The reference stays valid for the rest of the program.
    return patterns;
}

} // namespace dropship
