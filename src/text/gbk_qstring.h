#pragma once
// GBK text to and from QString, for the Qt parts (window, browser); header only, so the text
// target itself stays free of Qt.

#include "text/gbk.h"

#include <QString>
#include <string>

namespace dropship {

inline QString fromGbk(const std::string& gbkText) {
    return QString::fromStdString(gbkToUtf8(gbkText));
}

inline std::string toGbk(const QString& text) {
    return utf8ToGbk(text.toStdString());
}

} // namespace dropship
