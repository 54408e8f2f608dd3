/*
 * Tells a log-in page from the expected answer by searching the GBK text with findText and
 * textBetween, the Chinese word converted to GBK once.
 */
#include "text/login_page.h"

#include "text/gbk.h"
#include "text/text_ops.h"

namespace dropship {

bool mentionsLogin(std::string_view gbkAnswer) {
    static const std::string login = utf8ToGbk("登录");
    return findText(gbkAnswer, "login", 1, true) > 0 || findText(gbkAnswer, login) > 0;
}

bool isLoginPage(std::string_view gbkPage) {
    for (const std::string_view field : {"type=\"password\"", "type='password'", "type=password"}) {
        if (findText(gbkPage, field, 1, true) > 0)
            return true;
    }
    // Only the title is searched for the word, so a log-in link elsewhere on the page does not
    // count.
    const std::string title = textBetween(gbkPage, "<title>", "</title>");
    return !title.empty() && mentionsLogin(title);
}

} // namespace dropship
