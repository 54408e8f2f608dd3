#pragma once
// Registers batch shipping (按钮1批量发货2 / 按钮停止发货) and manual shipping (the sales menu's
// 手动发货).

namespace dropship {

class Application;

void wireShippingJobs(Application& app);

} // namespace dropship
