#pragma once
// The script the page driver runs in a page, one operation per call. It keeps, in the top
// document's window of the driver's own script world, a registry of the elements handed out, so an
// element reference (a number) survives between calls and reads as empty once its document has
// gone; a new top document starts a new registry (and so a new document number).
//
// Every call answers {doc: the top document's number, next: the registry's next free number,
// value: the operation's answer}. Numbers of a new registry start at the seed the caller passes, so
// numbers never repeat across documents.

#include <QJsonObject>
#include <QString>

namespace dropship {

// The text of one call: operation op with its arguments (the seed included).
QString pageScriptCall(const QString& op, const QJsonObject& arguments);

} // namespace dropship
