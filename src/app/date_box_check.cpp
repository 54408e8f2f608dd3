/*
 * Reads a date box's text in yyyy-MM-dd form: a blank box gives neither a day nor a problem, a
 * valid day gives that day, and anything else gives a problem naming the box.
 */
#include "app/date_box_check.h"

#include <QDate>

namespace dropship {

DateBoxText readDateBox(const QString& caption, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QDate day = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return {QString(),
                QStringLiteral("“%1”中的“%2”不是有效日期，请按 年-月-日 填写，如 2024-05-01；这一项暂不筛选")
                    .arg(caption, trimmed)};
    return {day.toString(QStringLiteral("yyyy-MM-dd")), QString()};
}

} // namespace dropship
