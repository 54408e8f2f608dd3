#pragma once
// Registers the purchase jobs: the purchase fetch (按钮_取订单 / 按钮停止1) and the purchase detail
// query (按钮_查询详情 / 按钮停止2).

namespace dropship {

class Application;

void wirePurchaseJobs(Application& app);

} // namespace dropship
