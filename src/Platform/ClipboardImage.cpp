#include "Platform/ClipboardImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace grabwire {

namespace {

QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::clipboard()
        : nullptr;
}

} // namespace

bool ClipboardHasImage()
{
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasImage();
}

bool LoadFromClipboard(QImage& ABitmap)
{
    if (!ClipboardHasImage()) {
        return false;
    }
    const QImage image = Clipboard()->image();
    if (image.isNull()) {
        return false;
    }
    ABitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

bool CopyToClipboard(const QImage& ABitmap)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard) {
        return false;
    }
    clipboard->setImage(ABitmap.convertToFormat(QImage::Format_RGB32));
    return true;
}

} // namespace grabwire
