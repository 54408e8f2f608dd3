/*
 * Turns an HttpAnswer's failure into a UTF-8 message for the user, and gives the timed request its
 * bytes: the GBK time-out text in place of the empty body after a time-out, otherwise the
 * exchange's body as it came.
 */
#include "text/gbk.h"
#include "web/http_client.h"

namespace dropship {

std::string httpFailureText(const HttpAnswer& answer) {
    switch (answer.failure) {
    case HttpFailure::None:
        return {};
    case HttpFailure::BadAddress:
        return "地址无效，没有发出请求";
    case HttpFailure::HostNotFound:
        return "网络错误：找不到服务器";
    case HttpFailure::ConnectionRefused:
        return "网络错误：连接被拒绝";
    case HttpFailure::ConnectionReset:
        return "网络错误：连接被重置";
    case HttpFailure::NetworkError:
        return "网络错误：连接中断";
    case HttpFailure::UnreadableAnswer:
        return "网络错误：服务器的回答无法识别";
    case HttpFailure::TooManyRedirects:
        return "网络错误：重定向次数过多";
    case HttpFailure::Incomplete:
        return "回答不完整";
    case HttpFailure::TimedOut:
        return "网络错误：超时，没有在限定时间内收到完整的回答";
    case HttpFailure::Stalled:
        return "网络错误：超时，服务器没有回答";
    case HttpFailure::ErrorStatus:
        return "服务器错误 " + std::to_string(answer.status);
    // Stopped leaves the switch for the shared return below, so any value not listed also reads
    // "已停止".
    case HttpFailure::Stopped:
        break;
    }
    return "已停止";
}

Bytes HttpClient::httpRequestTimed(const std::string& url, HttpMethod method, const Bytes& body,
                                   int timeoutSeconds, std::stop_token stop) {
    HttpAnswer answer = httpExchangeTimed(url, method, body, timeoutSeconds, std::move(stop));
    // Only TimedOut is replaced; an error status still hands back the body the server sent.
    return answer.failure == HttpFailure::TimedOut ? timedOutAnswer() : std::move(answer.body);
}

const Bytes& timedOutAnswer() {
    // Converted once, on the first call; the returned reference stays valid for the program's
    // life.
    static const Bytes text =
        utf8ToGbk("超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时＂值设置长一些。");
    return text;
}

} // namespace dropship
