#include "CaptureSave.h"

#include "Intf/Localizer.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

namespace grabwire {

namespace {

// The localizer's text for "the picture could not be saved".
constexpr int SaveFailedID = 1027;

} // namespace

QString WithChosenSuffix(const QString& AFileName, const QString& AFilter)
{
    if (!QFileInfo(AFileName).suffix().isEmpty()) {
        return AFileName;
    }
    if (AFilter.startsWith(QStringLiteral("Jpeg"))) {
        return AFileName + QStringLiteral(".jpg");
    }
    if (AFilter.startsWith(QStringLiteral("Bitmap"))) {
        return AFileName + QStringLiteral(".bmp");
    }
    return AFileName + QStringLiteral(".png");
}

bool WritePicture(const QImage& APicture, const QString& AFileName)
{
    if (APicture.isNull()) {
        return false;
    }
    const QByteArray format = QFileInfo(AFileName).suffix().toLower().toLatin1();
    QSaveFile file(AFileName);
    return file.open(QIODevice::WriteOnly)
        && APicture.save(&file, format.isEmpty() ? "PNG" : format.constData()) && file.commit();
}

bool AskAndSavePicture(const QImage& APicture, ILocalizer* ALocalizer)
{
    QString filter;
    QString file = QFileDialog::getSaveFileName(nullptr, QString(), QString(),
                                                QString::fromLatin1(SaveFilters), &filter);
    if (file.isEmpty()) {
        return false;
    }
    file = WithChosenSuffix(file, filter);
    if (WritePicture(APicture, file)) {
        return true;
    }
    QString text = ALocalizer ? ALocalizer->Text(SaveFailedID) : QString();
    if (text.isEmpty()) {
        text = QStringLiteral("The picture could not be saved.");
    }
    QMessageBox::warning(nullptr, QStringLiteral("Grabwire"), text + QLatin1Char('\n') + file);
    return false;
}

} // namespace grabwire
