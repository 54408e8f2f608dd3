// The text operations the answer readers use, on texts of any bytes: searches find only where a
// GBK character starts and never past the text, a text between two markers lies in the text, the
// pieces of a split join to the text, decoding leaves a text without escapes as it is, trimming
// takes blanks from the ends only, and the account name is read from any cookie text. Input: a
// part on the first line, a second part on the second, then the text.

#include "fuzz_support.h"
#include "purchases/account_name.h"
#include "text/login_page.h"
#include "text/text_ops.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const std::string_view part = input.piece();
    const std::string_view other = input.piece();
    const std::string_view text = input.rest();

    for (const bool ignoreCase : {false, true}) {
        const int first = findText(text, part, 1, ignoreCase);
        const int last = findLast(text, part, ignoreCase);
        check(first == -1 || (first >= 1 && static_cast<std::size_t>(first) - 1 + part.size() <= text.size()),
              "a found position past the text", std::to_string(first));
        check((first == -1) == (last == -1) && (first == -1 || first <= last),
              "the first and the last occurrence disagree",
              std::to_string(first) + " " + std::to_string(last));
        if (!ignoreCase && first != -1)
            check(text.substr(static_cast<std::size_t>(first) - 1, part.size()) == part,
                  "a found position does not hold the part");
        if (first != -1)
            findText(text, part, first + static_cast<int>(part.size()), ignoreCase);
    }

    const std::string between = textBetween(text, part, other, false);
    check(between.empty() || text.find(between) != std::string_view::npos,
          "a text between markers not in the text", between);
    const std::string after = textAfterLast(text, part);
    check(after.empty() || text.ends_with(after), "the text after the last marker is not the text's end",
          after);

    if (!part.empty()) {
        const std::vector<std::string> pieces = splitText(text, part);
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            joined += (i == 0 ? "" : std::string(part)) + pieces[i];
        check(joined == text || joined + std::string(part) == text,
              "the pieces of a split do not join to the text", joined);
        replaceAll(text, part, other);
        replaceMarkers(text, {{part, other}, {other, part}});
    }

    const std::string trimmed = trimBlanks(text);
    check(text.find(trimmed) != std::string_view::npos, "a trimmed text is not in the text", trimmed);
    if (text.find('%') == std::string_view::npos) {
        check(urlDecode(text) == text, "decoding changed a text without escapes");
        if (text.find('\\') == std::string_view::npos)
            check(unescapeText(text) == text, "unescaping changed a text without escapes");
    } else {
        urlDecode(text);
        unescapeText(text);
    }
    check(!std::isnan(textToNumber(text)), "a number read as NaN", text);

    const std::string account = accountNameFromCookies(text);
    // The marker is found in any case of its letters, as every marker of the cookie text is.
    if (findText(text, "_nk_=", 1, true) == -1)
        check(account.empty(), "an account name without its cookie", account);
    mentionsLogin(text);
    isLoginPage(text);
    return 0;
}
