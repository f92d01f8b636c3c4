/*
 * Draws four small pictures with QPainter and saves them as PNG files, each only when its file is
 * not there yet. The table kIcons drives the work: ExtractHistoryIcons walks its rows and hands a
 * row to DrawIcon, which builds the picture in memory. Each row has its own try block, so an error
 * in one does not keep the next from being tried.
 */
#include "Logic/HistoryIcons.h"

#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"
#include "Utils/Logger.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace grabwire {

namespace {

struct TIcon {
    const char* FileName;
    const char* Resource;
    const char* Label;
    QRgb Color;
};

constexpr std::array kIcons{
    TIcon{"_Arch.png", "HIST_Arch", "ZIP", 0xFFB07A1E},
    TIcon{"_Group.png", "HIST_Group", "SET", 0xFF2E7D32},
    TIcon{"_Text.png", "HIST_Text", "TXT", 0xFF1565C0},
    TIcon{"_Other.png", "HIST_Other", "FILE", 0xFF6D6D6D},
};

// Our own artwork: a sheet with a folded corner, tinted and labelled by kind.
QImage DrawIcon(const TIcon& AIcon)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(20, 8);
    sheet.lineTo(62, 8);
    sheet.lineTo(82, 28);
    sheet.lineTo(82, 92);
    sheet.lineTo(20, 92);
    sheet.closeSubpath();
    painter.fillPath(sheet, QColor(250, 250, 250));
    painter.setPen(QPen(QColor::fromRgba(AIcon.Color), 3));
    painter.drawPath(sheet);
    painter.drawPolyline(QPolygonF({QPointF(62, 8), QPointF(62, 28), QPointF(82, 28)}));
    // The band runs from x = 14 to 88, so it sticks out 6 pixels on both sides of the sheet, which
    // spans 20 to 82.
    painter.fillRect(QRectF(14, 50, 74, 26), QColor::fromRgba(AIcon.Color));
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(14, 50, 74, 26), Qt::AlignCenter, QString::fromLatin1(AIcon.Label));
    return image;
}

} // namespace

void ExtractHistoryIcons(const QString& APathAppData)
{
    // APathAppData must end with a separator, since the folder name is appended as it is.
    const QString folder = APathAppData + QStringLiteral("History/");
    for (const TIcon& icon : kIcons) {
        const QString file = folder + QLatin1String(icon.FileName);
        // An existing file is left alone, so a changed drawing shows up only after the old file is
        // deleted.
        if (QFile::exists(file)) {
            continue;
        }
        try {
            if (!MakePrivateFolder(folder)) {
                throw EInOutError(QStringLiteral("Cannot create \"%1\"").arg(folder));
            }
            VxLog(file);
            // QImage::save reports failure by its result, so it is turned into an exception to
            // reach the log below.
            if (!DrawIcon(icon).save(file, "PNG")) {
                throw EInOutError(QStringLiteral("Cannot write \"%1\"").arg(file));
            }
        } catch (const std::exception& E) {
            VxLogException(E, QStringLiteral("TGrabwireEngine.ExtractResources.%s"),
                           {QString::fromLatin1(icon.Resource)});
        }
    }
}

} // namespace grabwire
