#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace grabwire {

// Replaces AFileName with AData atomically: the data goes to a temporary file in the same folder,
// is flushed to disk and renamed over the old file, so a crash leaves either the old or the new
// file, never a half-written one. Raises EInOutError on failure; the old file is then untouched.
void WriteFileAtomic(const QString& AFileName, const QByteArray& AData,
                     QFileDevice::Permissions APermissions
                     = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

} // namespace grabwire
