/*
 * Opens a program resource and decodes it into a QImage, throwing at whichever of the two steps
 * fails.
 */
#include "Platform/Resources.h"

#include "Utils/Exceptions.h"

#include <QFile>
#include <QImageReader>

namespace grabwire {

void LoadFromResource(QImage& ABitmap, const QString& AName)
{
    const QString path
        = AName.startsWith(QStringLiteral(":/")) ? AName : QStringLiteral(":/") + AName;
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly)) {
        throw EInOutError(QStringLiteral("Resource %1 not found").arg(AName));
    }
    // The reader keeps only a pointer to the file, so resource must outlive it. No format is
    // named: Qt finds it out itself.
    QImageReader reader(&resource);
    QImage image = reader.read();
    if (image.isNull()) {
        throw EInOutError(
            QStringLiteral("Resource %1 is not a picture: %2").arg(AName, reader.errorString()));
    }
    ABitmap = std::move(image);
}

} // namespace grabwire
