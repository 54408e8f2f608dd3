#pragma once
// The day a date box holds (yyyy-MM-dd), or the word to say why it holds none: a box of the journal
// window that reads "2024-02-30" or "明天" must not filter by it as a text, which narrowed the
// journal to nothing (or to everything) without a word.

#include <QString>

namespace dropship {

struct DateBoxText {
    QString day;     // the valid day as yyyy-MM-dd; empty when the box is empty or wrong
    QString problem; // empty when the box is empty or holds a valid day
};

// caption names the box in the word ("从", "到").
DateBoxText readDateBox(const QString& caption, const QString& text);

} // namespace dropship
