#include "sales/address_query.h"

#include "jobs/job_context.h"
#include "jobs/login_check.h"
#include "jobs/row_tally.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sales/address_with_postcode.h"
#include "text/gbk.h"
#include "text/json_reader.h"
#include "text/login_page.h"
#include "text/text_ops.h"
#include "web/answer_text.h"
#include "web/endpoints.h"
#include "web/http_client.h"

#include <chrono>

namespace dropship {
namespace {

constexpr std::string_view kAddressPath =
    "/trade/json/order_address_info.htm?_ksTS=1453954216606_24&callback=jsonp25&biz_order_id=";
constexpr std::chrono::milliseconds kPauseAfterRow{500};

bool needsAddress(const JobList& sales, RowId row) {
    return sales.cell(row, SalesColumn::Recipient).empty() || sales.cell(row, SalesColumn::Mobile).empty() ||
           sales.cell(row, SalesColumn::Address).empty();
}

} // namespace

bool readRecipientAddress(std::string_view answer, RecipientAddress& out) {
    // Strip the JSONP wrapper, and the country code the endpoint puts before mobile numbers.
    std::string json = replaceAll(answer, "jsonp25(", "");
    json = replaceAll(json, "})", "}");
    json = replaceAll(json, "86-", "");

    JsonReader reader;
    if (!reader.load(json))
        return false;
    // A changed address, when the buyer made one, replaces the original one entirely.
    const std::string prefix = json.find("modifyAddress") != std::string::npos ? "modifyAddress" : "address";
    // An answer without the address object (an error answer) must not blank a filled row.
    if (reader.count(prefix) < 1)
        return false;
    const auto read = [&](std::string_view member) {
        return reader.readText(prefix + "." + std::string(member));
    };
    out.name = read("name");
    out.address = addressWithPostcode(read("addr"), read("post"));
    out.mobile = read("mobilephone");
    if (out.mobile.empty())
        out.mobile = read("phone");
    return true;
}

void queryRecipientAddresses(const Endpoints& endpoints, HttpClient& http, JobContext& job) {
    JobList& sales = job.sales();
    const std::string requestStart = endpoints.sellerTrade + std::string(kAddressPath);
    RowTally tally;
    // The row count is read again on every pass, so rows appended meanwhile are visited too.
    for (int index = 0; index < sales.rowCount() && !tally.givingUp(); ++index) {
        if (job.stopRequested())
            return;
        // The row is held by its id: a row deleted before it cannot redirect the writes.
        const RowId row = sales.rowId(index);
        if (row == 0 || !needsAddress(sales, row))
            continue;
        job.progress("查询收货地址：第 " + std::to_string(index + 1) + " 行（共 " +
                     std::to_string(sales.rowCount()) + " 行）");
        const std::string orderNumber = gbkToUtf8(sales.cell(row, SalesColumn::OrderNumber));
        const std::string url = requestStart + sales.cell(row, SalesColumn::OrderNumber) + "&test=false";
        const HttpAnswer answer = http.httpExchange(url, HttpMethod::Get, {}, job.stopToken());
        if (job.stopRequested())
            return;
        const std::string_view text = answerText(answer.body);
        RecipientAddress found;
        if (answer.ok() && readRecipientAddress(text, found)) {
            const bool written = sales.setCells(row, {{SalesColumn::Recipient, std::move(found.name)},
                                                      {SalesColumn::Address, std::move(found.address)},
                                                      {SalesColumn::Mobile, std::move(found.mobile)}});
            if (!written)
                return;
            tally.filled();
            job.activity("订单 " + orderNumber + "：已填收货人、电话和地址");
        } else if (mentionsLogin(text)) {
            // The answer should have been the address JSON: the session has expired. After a new
            // log-in the same row is asked for again.
            if (awaitNewLogIn(job)) {
                --index;
                continue;
            }
            if (!job.stopRequested())
                endAtLoginPage(job);
            return;
        } else {
            const std::string why = answer.ok() ? "回答中没有地址" : httpFailureText(answer);
            tally.failed(job, "订单 " + orderNumber + "：" + why + "，未改动", !answer.ok());
        }
        if (!job.wait(kPauseAfterRow))
            return;
    }
    job.information(tally.closingNotice(job, "查询完毕"));
    job.enableStartButton();
}

} // namespace dropship
