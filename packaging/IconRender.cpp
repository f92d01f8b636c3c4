// Writes the program's icon as PNG files of the given sizes, drawn as the tray draws it:
// IconRender <folder> <size>... writes <folder>/<size>x<size>/grabwire.png.

#include "UI/TrayIcon.h"

#include <QDir>
#include <QImage>
#include <QPainter>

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
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.scale(size / 32.0, size / 32.0);
            grabwire::PaintCloud(painter, QColor(0x2f, 0x86, 0xd8), 0);
        }
        const QString sub = QStringLiteral("%1x%1").arg(size);
        const QString file = folder.filePath(sub + QStringLiteral("/grabwire.png"));
        if (!folder.mkpath(sub) || !picture.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
