#pragma once
// Sales and purchase lists for the matching benchmarks, built once per size and spread and kept.
//
// Names are three characters: a surname drawn as often as the common surnames are (a few of them
// carry a third of the people, so the groups of the purchase index are uneven), and two given
// characters out of sixty. About every second sale has a purchase to the same buyer, placed a day
// later, its mobile masked as suppliers show it; the other purchases went to other buyers.
// Skewed: one sale in twenty has no mobile number (the address query has not filled it), and so
// has its purchase, and one in twenty of the other purchases: those rows share the index group of
// their surname alone, thousands of rows at 1,000,000.

#include "model/order_columns.h"
#include "model/order_list.h"
#include "text/gbk.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dropship::bench {

enum class Spread { Even = 0, Skewed = 1 };

struct Lists {
    std::unique_ptr<OrderList> sales = std::make_unique<OrderList>(SalesColumn::Count);
    std::unique_ptr<OrderList> purchases = std::make_unique<OrderList>(PurchaseColumn::Count);
};

inline const char* spreadName(Spread spread) {
    return spread == Spread::Even ? "even" : "skewed";
}

class ListMaker {
  public:
    ListMaker(int rows, Spread spread)
        : m_random(static_cast<unsigned>(rows) * 2 + static_cast<unsigned>(spread)), m_spread(spread) {
        // Surnames with weights like their share of the population (per mille, rounded).
        const std::pair<const char*, double> surnames[] = {
            {"王", 71}, {"李", 70}, {"张", 67}, {"刘", 54}, {"陈", 45}, {"杨", 31}, {"黄", 24}, {"赵", 23},
            {"吴", 21}, {"周", 20}, {"徐", 17}, {"孙", 15}, {"马", 14}, {"朱", 13}, {"胡", 13}, {"郭", 12},
            {"何", 12}, {"高", 11}, {"林", 11}, {"罗", 10}, {"郑", 10}, {"梁", 9},  {"谢", 8},  {"宋", 8},
            {"唐", 8},  {"许", 7},  {"韩", 7},  {"冯", 7},  {"邓", 7},  {"曹", 7},  {"彭", 6},  {"曾", 6},
            {"肖", 6},  {"田", 6},  {"董", 5},  {"袁", 5},  {"潘", 5},  {"于", 5},  {"蒋", 5},  {"蔡", 5}};
        std::vector<double> weights;
        for (const auto& [surname, weight] : surnames) {
            m_surnames.push_back(utf8ToGbk(surname));
            weights.push_back(weight);
        }
        m_surname = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
        const std::string given =
            "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红文辉建国小海云鹏飞宇浩俊晨欣"
            "怡佳雪婷琳子梓涵然博昊轩一诺思雨天嘉睿";
        for (std::size_t at = 0; at < given.size(); at += 3) // UTF-8: three bytes a character here
            m_given.push_back(utf8ToGbk(given.substr(at, 3)));
    }

    Lists make(int rows) {
        Lists lists;
        RowBatch sales(SalesColumn::Count);
        RowBatch purchases(PurchaseColumn::Count);
        sales.reserve(static_cast<std::size_t>(rows));
        purchases.reserve(static_cast<std::size_t>(rows));
        const std::string carrier = utf8ToGbk("圆通速递");
        std::vector<std::string> sale(SalesColumn::Count);
        std::vector<std::string> purchase(PurchaseColumn::Count);
        std::vector<std::vector<std::string>> purchaseRows;
        purchaseRows.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            const std::string name = this->name();
            const std::string mobile = this->mobile();
            sale[SalesColumn::OrderTime] = "2024-05-01 10:00:00";
            sale[SalesColumn::OrderNumber] = std::to_string(3000000000000000LL + i);
            sale[SalesColumn::Recipient] = name;
            sale[SalesColumn::Mobile] = mobile;
            add(sales, sale);
            const bool pairs = m_random() % 2 == 0;
            purchase[PurchaseColumn::OrderTime] = "2024-05-02 10:00:00";
            purchase[PurchaseColumn::OrderNumber] = std::to_string(2000000000000000LL + i);
            purchase[PurchaseColumn::Recipient] = pairs ? name : this->name();
            const std::string other = pairs ? mobile : this->mobile();
            purchase[PurchaseColumn::Mobile] =
                other.empty() ? other : other.substr(0, 3) + "****" + other.substr(7);
            purchase[PurchaseColumn::WaybillNumber] = "YT" + digits(13);
            purchase[PurchaseColumn::Carrier] = carrier;
            purchaseRows.push_back(purchase);
        }
        std::shuffle(purchaseRows.begin(), purchaseRows.end(), m_random);
        for (const std::vector<std::string>& row : purchaseRows)
            add(purchases, row);
        lists.sales->appendRows(std::move(sales));
        lists.purchases->appendRows(std::move(purchases));
        return lists;
    }

  private:
    static void add(RowBatch& batch, const std::vector<std::string>& cells) {
        std::vector<std::string_view> views(cells.begin(), cells.end());
        batch.add(views);
    }
    std::string digits(int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text.push_back(static_cast<char>('0' + m_random() % 10));
        return text;
    }
    std::string name() {
        return m_surnames[m_surname(m_random)] + m_given[m_random() % m_given.size()] +
               m_given[m_random() % m_given.size()];
    }
    std::string mobile() {
        if (m_spread == Spread::Skewed && m_random() % 20 == 0)
            return {};
        return "1" + digits(10);
    }

    std::mt19937 m_random;
    Spread m_spread;
    std::vector<std::string> m_surnames;
    std::discrete_distribution<std::size_t> m_surname;
    std::vector<std::string> m_given;
};

inline const Lists& listsOf(int rows, Spread spread) {
    static std::map<std::pair<int, Spread>, Lists> built;
    Lists& lists = built[{rows, spread}];
    if (!lists.sales || lists.sales->rowCount() == 0)
        lists = ListMaker(rows, spread).make(rows);
    return lists;
}

} // namespace dropship::bench
