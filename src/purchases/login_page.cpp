/*
 * Tells a log-in page by either "login" or the GBK form of 登录 appearing in the answer.
 */
#include "purchases/login_page.h"

#include "text/gbk.h"
#include "text/text_ops.h"

namespace dropship {

bool isLoginPage(std::string_view gbkAnswer) {
    static const std::string login = utf8ToGbk("登录");
    return findText(gbkAnswer, "login", 1, true) > 0 || findText(gbkAnswer, login) > 0;
}

} // namespace dropship
