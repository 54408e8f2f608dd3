/*
 * Builds one JSON bought-orders answer in UTF-8 and converts it to GBK once at the end, so the
 * Chinese literals become GBK bytes. Each order is one object in "mainOrders" with an id, a time,
 * a seller, a fee, one sub-order and three operations, all tied to the same trade id.
 */
#include "bought_orders_page.h"

#include "../padded_number.h"
#include "text/gbk.h"

namespace dropship::bench {

std::string boughtOrdersGbk(int orders) {
    std::string json = "{\"error\":\"\",\"page\":{\"currentPage\":1,\"pageSize\":100,\"totalNumber\":" +
                       std::to_string(orders) + "},\"mainOrders\":[";
    // A comma goes before every order but the first, so zero orders give "mainOrders":[] and the
    // JSON stays valid.
    for (int order = 0; order < orders; ++order) {
        if (order > 0)
            json += ",";
        // The trade id appears quoted as the order's "id" and bare as orderInfo.id and as the
        // sub-order id. For order 5 the sum is 1500000000000000005.
        const std::string tradeId = digits(1500000000000000000LL + order, 19);
        json += "{\"id\":\"" + tradeId +
                "\",\"orderInfo\":{\"createTime\":\"2016-01-28 09:" + digits(order % 60, 2) +
                ":07\",\"id\":" + tradeId + "},";
        json += "\"seller\":{\"nick\":\"四季青服饰\",\"id\":456},";
        // The fee grows with the order: order 0 gives "30.50" and order 12 gives "42.50", while
        // realTotal stays "30.50".
        json += "\"payInfo\":{\"actualFee\":\"" + std::to_string(30 + order) + ".50\",\"postFees\":[]},";
        json +=
            "\"subOrders\":[{\"id\":" + tradeId +
            ",\"itemInfo\":{\"title\":\"2016新款韩版女装宽松显瘦针织开衫\",\"skuText\":[{\"name\":\"颜色\","
            "\"value\":\"红色\"}]},\"priceInfo\":{\"realTotal\":\"30.50\"},\"quantity\":1}],";
        json += "\"statusInfo\":{\"text\":\"卖家已发货\",\"operations\":[";
        json += "{\"id\":\"viewDetail\",\"text\":\"订单详情\",\"url\":\"//trade.example/detail?bizOrderId=" +
                tradeId + "\"},";
        json +=
            "{\"id\":\"viewLogistic\",\"text\":\"查看物流\",\"url\":\"//trade.example/logistics?trade_id=" +
            tradeId + "&seller_id=456\"},";
        json +=
            "{\"id\":\"confirmGood\",\"text\":\"确认收货\",\"url\":\"//trade.example/confirm?biz_order_id=" +
            tradeId + "\"}]}}";
    }
    json += "]}";
    return utf8ToGbk(json);
}

} // namespace dropship::bench
