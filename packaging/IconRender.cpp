// Writes the program's icon as PNG files of the given sizes, each drawn from its SVG source
// (src/Res/Artwork/grabwire.svg): IconRender <folder> <size>... writes
// <folder>/<size>x<size>/grabwire.png.

#include "Utils/Artwork.h"

#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <size>...\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[i]);
            return 2;
        }
        const QImage picture
            = grabwire::ArtworkImage(grabwire::TArtwork::AppIcon, QSize(size, size));
        const QString sub = QStringLiteral("%1x%1").arg(size);
        const QString file = folder.filePath(sub + QStringLiteral("/grabwire.png"));
        if (picture.isNull() || !folder.mkpath(sub) || !picture.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
