#pragma once

#include <QString>
#include <QStringList>

namespace grabwire {

// The forwarded-arguments file "SendtTo.txt": one argument a line, each line ended by CR LF,
// UTF-8 without a byte-order mark. Writers append and the reader takes the whole file, both under
// one exclusive lock, so arguments of instances started in quick succession are never lost.
QString SendToFileName(const QString& ATempFolder);

// Appends AArgs to the file; raises EInOutError when it cannot.
void AppendForwardedArguments(const QString& AFileName, const QStringList& AArgs);

// Reads and deletes the file; empty when there is none.
QStringList TakeForwardedArguments(const QString& AFileName);

} // namespace grabwire
