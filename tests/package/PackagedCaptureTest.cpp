// A capture through the capture library of the unpacked package (its path in
// GRABWIRE_PACKAGED_CAPTURE_LIBRARY), on the offscreen platform: a region chosen with the mouse
// and the clipboard's HTML both end as pictures in the temporary folder. Run by package_deb.sh.

#include "Classes/Config.h"
#include "Platform/CaptureLibrary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace grabwire;

namespace {

QWidget* FindOverlay()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Grabwire capture")) {
            return widget;
        }
    }
    return nullptr;
}

class PackagedCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FLibraryFile = qEnvironmentVariable("GRABWIRE_PACKAGED_CAPTURE_LIBRARY");
        ASSERT_FALSE(FLibraryFile.isEmpty()) << "GRABWIRE_PACKAGED_CAPTURE_LIBRARY is not set";
        ASSERT_TRUE(QFile::exists(FLibraryFile)) << FLibraryFile.toStdString();
        FConfig = MakeIntf<TGrabwireConfig>();
        QDir().mkpath(FConfig->GetPathTemp());
    }
    QString TempFile(const char* AName) const
    {
        return QDir(FConfig->GetPathTemp()).filePath(QString::fromLatin1(AName));
    }

    QString FLibraryFile;
    IPtr<TGrabwireConfig> FConfig;
};

TEST_F(PackagedCaptureTest, ARegionDraggedAndTaken_Should_BeWrittenAsThePicture)
{
    const QString shot = TempFile("ScreenShot.bmp");
    QFile::remove(shot);
    // The library's call blocks until the user has chosen: the choice is made when it shows.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&timer] {
        if (QWidget* overlay = FindOverlay()) {
            timer.stop();
            QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, {20, 30});
            QTest::mouseMove(overlay, {120, 80});
            QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, {120, 80});
            QTest::keyClick(overlay, Qt::Key_Return);
        }
    });
    timer.start();
    const TRegionCaptureResult result
        = TCaptureLibrary(FLibraryFile).CaptureScreenRegion(FConfig.get(), nullptr);
    EXPECT_TRUE(result.Captured);
    EXPECT_FALSE(result.UploadNow || result.CopyOnly);
    EXPECT_EQ(QImage(shot).size(), QSize(100, 50));
}

TEST_F(PackagedCaptureTest, TheClipboardsHtml_Should_BeRenderedIntoAPicture)
{
    auto* data = new QMimeData; // the clipboard takes it over
    data->setHtml(QStringLiteral("<h1>Heading</h1><p>text</p>"));
    data->setText(QStringLiteral("Heading text"));
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(TCaptureLibrary(FLibraryFile).CaptureClipboardHTML(FConfig.get()));
    EXPECT_FALSE(QImage(TempFile("ScreenShotClipbrd.bmp")).isNull());
}

} // namespace
