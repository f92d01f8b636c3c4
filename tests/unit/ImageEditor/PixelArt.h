#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace grabwire::test {

// A picture as text, one line per row: 'X' opaque black, '.' opaque white, '?' anything else.
// Pixel-exact expectations read like the picture they describe.
inline QStringList PixelArt(const QImage& AImage)
{
    QStringList rows;
    for (int y = 0; y < AImage.height(); ++y) {
        QString row;
        for (int x = 0; x < AImage.width(); ++x) {
            const QRgb pixel = AImage.pixel(x, y);
            row += pixel == 0xFF000000u ? u'X' : pixel == 0xFFFFFFFFu ? u'.' : u'?';
        }
        rows << row;
    }
    return rows;
}

} // namespace grabwire::test
