// The program's side of the capture library, with the real library in the offscreen platform:
// the overlay is driven by synthetic mouse and key events.

#include "Classes/Config.h"
#include "Platform/CaptureLibrary.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

using namespace grabwire;

namespace {

// Returns null while no overlay shows. WhenOverlayShows polls on that answer, and the region test
// uses it to check that a finished capture leaves no overlay behind.
QWidget* FindOverlay()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Grabwire capture")) {
            return widget;
        }
    }
    return nullptr;
}

// Runs AInput on the overlay as soon as it shows (the library's call blocks until then).
void WhenOverlayShows(std::function<void(QWidget*)> AInput)
{
    // Must be armed before the blocking capture call, since its ticks can only run in the event
    // loop that spins inside that call. The application owns the timer, so it is still freed if no
    // overlay ever shows.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, AInput] {
        if (QWidget* overlay = FindOverlay()) {
            // Stopped before the input is sent: if handling the input spins the event loop, a
            // further tick would send it a second time. The timer is emitting its own signal here,
            // hence deleteLater instead of delete.
            timer->stop();
            timer->deleteLater();
            AInput(overlay);
        }
    });
    timer->start();
}

void Drag(QWidget* AOverlay, const QPoint& AFrom, const QPoint& ATo)
{
    QTest::mousePress(AOverlay, Qt::LeftButton, Qt::NoModifier, AFrom);
    QTest::mouseMove(AOverlay, ATo);
    QTest::mouseRelease(AOverlay, Qt::LeftButton, Qt::NoModifier, ATo);
}

class CaptureLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { FConfig = MakeIntf<TGrabwireConfig>(); }
    QString TempFile(const char* AName) const
    {
        // The same configuration is passed to the library, so the tests look in the folder that it
        // is told to write to.
        return QDir(FConfig->GetPathTemp()).filePath(QString::fromLatin1(AName));
    }

    IPtr<TGrabwireConfig> FConfig;
    TCaptureLibrary FLibrary{QStringLiteral(GRABWIRE_CAPTURE_LIBRARY)};
};

} // namespace

TEST_F(CaptureLibraryTest, MissingLibraryOrExportCountsAsFailed)
{
    // With text present, a false from CaptureClipboardHTML below cannot be put down to an empty
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("some text"));
    // Two ways to fail: a path with no file behind it, and a library that lacks the expected
    // functions. Both must give plain false answers.
    for (const QString& file : {QStringLiteral("/nonexistent/libCapture.so"),
                                QStringLiteral(GRABWIRE_LIBRARY_WITHOUT_EXPORTS)}) {
        const TCaptureLibrary library(file);
        const TRegionCaptureResult region = library.CaptureScreenRegion(FConfig.get(), nullptr);
        EXPECT_FALSE(region.Captured) << file.toStdString();
        EXPECT_FALSE(region.UploadNow || region.CopyOnly);
        EXPECT_FALSE(library.CaptureClipboardHTML(FConfig.get())) << file.toStdString();
    }
}

TEST_F(CaptureLibraryTest, DefaultLibraryLiesNextToTheProgram)
{
    EXPECT_EQ(TCaptureLibrary().FileName(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/libCapture.so"));
}

TEST_F(CaptureLibraryTest, RegionCaptureAnswersTheChosenAction)
{
    struct TCase {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        TRegionCaptureResult Expected;
    };
    // Escape is the one case with every flag false. It takes the else branch below, where no
    // picture may remain.
    const std::vector<TCase> cases{
        {Qt::Key_Return, Qt::NoModifier, {true, false, false}},
        {Qt::Key_Return, Qt::ControlModifier, {true, true, false}},
        {Qt::Key_C, Qt::ControlModifier, {true, false, true}},
        {Qt::Key_Escape, Qt::NoModifier, {false, false, false}},
    };
    const QString shot = TempFile("ScreenShot.bmp");
    for (const TCase& c : cases) {
        // A file of an earlier capture never survives a new one.
        QFile::remove(shot);
        // An empty file stands in for the old picture. After Escape it must be gone, and after a
        // capture it cannot pass for the result, because an empty file loads as a null image of
        // size 0 x 0.
        QFile stale(shot);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();

        WhenOverlayShows([c](QWidget* AOverlay) {
            Drag(AOverlay, {20, 30}, {120, 80});
            QTest::keyClick(AOverlay, static_cast<Qt::Key>(c.Key), c.Modifiers);
        });
        const TRegionCaptureResult result = FLibrary.CaptureScreenRegion(FConfig.get(), nullptr);
        EXPECT_EQ(result.Captured, c.Expected.Captured) << c.Key;
        EXPECT_EQ(result.UploadNow, c.Expected.UploadNow) << c.Key;
        EXPECT_EQ(result.CopyOnly, c.Expected.CopyOnly) << c.Key;
        EXPECT_EQ(FindOverlay(), nullptr);
        if (c.Expected.Captured) {
            const QImage picture(shot);
            // The size is the plain difference of the drag's corners: 120 - 20 = 100 wide and 80 -
            // 30 = 50 high, with no extra pixel for an inclusive end.
            EXPECT_EQ(picture.size(), QSize(100, 50));
        } else {
            EXPECT_FALSE(QFile::exists(shot));
        }
    }
}

TEST_F(CaptureLibraryTest, ClipboardHtmlIsRenderedIntoTheTemporaryFolder)
{
    const QString shot = TempFile("ScreenShotClipbrd.bmp");
    auto* data = new QMimeData; // the clipboard takes it over
    data->setHtml(QStringLiteral("<h1 style=\"color:#ff0000\">Heading</h1><p>text</p>"));
    data->setText(QStringLiteral("Heading text"));
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(FLibrary.CaptureClipboardHTML(FConfig.get()));
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    bool red = false;
    for (int y = 0; y < picture.height() && !red; ++y) {
        for (int x = 0; x < picture.width() && !red; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Pure red (255, 0, 0) passes, while white fails on green and blue and black fails on
            // red. The margins allow for smoothed letter edges; one such pixel proves that the
            // heading's style was applied, and ends both loops.
            red = qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        }
    }
    EXPECT_TRUE(red);

    // Nothing to render: false, and the old picture is gone.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(FLibrary.CaptureClipboardHTML(FConfig.get()));
    EXPECT_FALSE(QFile::exists(shot));
    // Without a configuration the answer is false too, not a crash.
    EXPECT_FALSE(FLibrary.CaptureClipboardHTML(nullptr));
}
