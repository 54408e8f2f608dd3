#pragma once
// Registers the sales jobs: the order report fetch (按钮_取订单1 / 按钮停止3) and the recipient
// address query (按钮_查询详情1 / 按钮停止4).

namespace dropship {

class Application;

void wireSalesJobs(Application& app);

} // namespace dropship
