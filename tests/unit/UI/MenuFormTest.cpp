// The menu window on the offscreen platform: the recent uploads, their age texts, where a click
// on a row lands and which button may click, the rows' highlight under the pointer, their
// thumbnails, the upload panel, the resize bands, the version label, and the smallest height.
// Its work on a real desktop is tested by tests/e2e/zone_menu_e2e.sh.

#include "UI/MenuForm.h"

#include "Classes/Config.h"
#include "Classes/UploadHistory.h"
#include "Classes/UploadRequest.h"
#include "Logic/UploadOperations.h"
#include "UI/StyleBook.h"
#include "Classes/Localizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace grabwire {
namespace {

class MenuFormTest : public ::testing::Test {
protected:
    MenuFormTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        FHistory = MakeIntf<TUploadHistory>(FFolder.path() + u'/');
        FHistory->Load();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(FLocalizer);
        TMenuCommands commands;
        commands.TrayTip = [this](const QString& AInfo, const QString& AURL) {
            FTips.append(AInfo + u'|' + AURL);
        };
        commands.CheckUpdates = [this] { ++FUpdateChecks; };
        FForm = MakeForm<TMenuForm>(FConfig, FHistory, commands);
    }
    ~MenuFormTest() override
    {
        FForm.reset();
        SetStrLibLocalizer({});
    }
    void AddUploads(int ACount)
    {
        for (int i = 0; i < ACount; ++i) {
            FHistory->AddUpload(Now(), QStringLiteral("http://host.test/f/%1").arg(i),
                                QStringLiteral("_Other.png"), QString(),
                                QStringLiteral("file%1.txt").arg(i), 100 + i);
        }
    }

    QTemporaryDir FFolder;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TUploadHistory> FHistory;
    IPtr<TLocalizer> FLocalizer;
    QStringList FTips;
    int FUpdateChecks = 0;
    std::unique_ptr<TMenuForm> FForm;
};

// Shown, with its native window ready for the window system's events.
QWindow& ShownWindow(TMenuForm& AForm)
{
    AForm.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&AForm));
    return *AForm.windowHandle();
}

// The WCAG contrast ratio of two colours.
double Contrast(QColor A, QColor B)
{
    auto luminance = [](QColor AColor) {
        auto channel = [](double AValue) {
            return AValue <= 0.03928 ? AValue / 12.92 : std::pow((AValue + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(AColor.redF()) + 0.7152 * channel(AColor.greenF())
            + 0.0722 * channel(AColor.blueF());
    };
    const double a = luminance(A);
    const double b = luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(MenuFormTest, History_Should_ShowTheNewest51Uploads)
{
    FForm->RefreshHistory();
    EXPECT_EQ(FForm->lbHistory.count(), 0);
    AddUploads(100);
    FForm->RefreshHistory();
    EXPECT_EQ(FForm->lbHistory.count(), TMenuForm::MaxItems);
}

TEST_F(MenuFormTest, History_Should_KeepItsRowsBetweenOpenings_AndFollowEveryChange)
{
    const auto rowAt
        = [this](int ARow) { return FForm->lbHistory.itemWidget(FForm->lbHistory.item(ARow)); };
    const auto linkAt
        = [this](int ARow) { return FForm->lbHistory.item(ARow)->data(Qt::UserRole).toString(); };
    AddUploads(TMenuForm::MaxItems);
    FForm->RefreshHistory();
    const QWidget* newest = rowAt(0);
    const QWidget* oldestShown = rowAt(TMenuForm::MaxItems - 1);

    // Nothing changed: the same rows.
    FForm->RefreshHistory();
    EXPECT_EQ(rowAt(0), newest);
    EXPECT_EQ(rowAt(TMenuForm::MaxItems - 1), oldestShown);

    // Two new uploads: two new rows on top, the rows below kept, the oldest two gone.
    FHistory->AddUpload(Now(), QStringLiteral("http://host.test/new/1"),
                        QStringLiteral("_Other.png"), QString(), QStringLiteral("a.txt"), 1);
    FHistory->AddUpload(Now(), QStringLiteral("http://host.test/new/2"),
                        QStringLiteral("_Other.png"), QString(), QStringLiteral("b.txt"), 2);
    FForm->RefreshHistory();
    ASSERT_EQ(FForm->KeptRowCount(), TMenuForm::MaxItems);
    EXPECT_EQ(linkAt(0), QStringLiteral("http://host.test/new/2"));
    EXPECT_EQ(linkAt(1), QStringLiteral("http://host.test/new/1"));
    EXPECT_EQ(rowAt(2), newest);
    for (int row = 0; row < TMenuForm::MaxItems; ++row) {
        EXPECT_EQ(linkAt(row), FHistory->Items(row)->GetURL()) << row;
    }

    // A history read anew from its file (other entries): the rows follow it.
    FHistory->Clear();
    FHistory->AddUpload(Now(), QStringLiteral("http://host.test/only"),
                        QStringLiteral("_Other.png"), QString(), QStringLiteral("c.txt"), 3);
    FForm->RefreshHistory();
    ASSERT_EQ(FForm->KeptRowCount(), 1);
    EXPECT_EQ(linkAt(0), QStringLiteral("http://host.test/only"));
    FHistory->Clear();
    FForm->RefreshHistory();
    EXPECT_EQ(FForm->KeptRowCount(), 0);
}

TEST_F(MenuFormTest, AgeText_Should_CountMinutesThenHoursThenDays)
{
    const TDateTime now = 46000.5;
    const double minute = 1.0 / 1440;
    const struct {
        double Minutes;
        int Id;
        int Value;
    } cases[] = {{0, 277, 0},        {60, 277, 60},     {61, 278, 1},
                 {24 * 60, 278, 24}, {25 * 60, 279, 1}, {3 * 24 * 60, 279, 3}};
    for (const auto& c : cases) {
        QString expected = StrLibFormat(c.Id, {c.Value});
        expected = expected.mid(expected.lastIndexOf(u'/') + 1);
        EXPECT_EQ(TMenuForm::AgeText(now - c.Minutes * minute, now), expected) << c.Minutes;
    }
}

TEST_F(MenuFormTest, ARowClick_Should_CopyTheLinkFromTheText_AndNothingBetweenTheZones)
{
    const struct {
        double X;
        THistoryZone Zone;
    } zones[] = {{0, THistoryZone::Thumbnail}, {66, THistoryZone::Thumbnail},
                 {66.5, THistoryZone::None},   {67, THistoryZone::Text},
                 {287, THistoryZone::Text},    {287.5, THistoryZone::None}};
    for (const auto& z : zones) {
        EXPECT_EQ(TMenuForm::ZoneAt(z.X), z.Zone) << z.X;
    }
    AddUploads(3);
    FForm->RefreshHistory();
    FForm->show();
    FForm->ClickRow(1, 66.5);
    EXPECT_TRUE(FTips.isEmpty());
    // The history is newest first: row 1 is the second newest upload, also after another
    // upload has come in at the top since the menu was filled.
    const QString url = FHistory->Items(1)->GetURL();
    AddUploads(1);
    FForm->ClickRow(1, 120);
    EXPECT_EQ(QApplication::clipboard()->text(), url);
    EXPECT_EQ(FTips, QStringList(StrLib(84) + u'|' + url));
    EXPECT_FALSE(FForm->isVisible());
}

TEST_F(MenuFormTest, OnlyTheLeftButton_Should_ActOnARow)
{
    AddUploads(2);
    FForm->RefreshHistory();
    QWindow& window = ShownWindow(*FForm);
    QApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    const QPoint onText
        = FForm->lbHistory.viewport()->mapTo(FForm.get(), QPoint(120, TMenuForm::ItemHeight / 2));
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(&window, button, {}, onText);
        EXPECT_TRUE(FTips.isEmpty()) << button;
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's own text"));
        EXPECT_TRUE(FForm->isVisible()) << button;
    }
    QTest::mouseClick(&window, Qt::LeftButton, {}, onText);
    EXPECT_EQ(QApplication::clipboard()->text(), FHistory->Items(0)->GetURL());
    EXPECT_EQ(FTips.size(), 1);
}

TEST_F(MenuFormTest, ThePointer_Should_HighlightTheZoneOfTheRowUnderIt)
{
    AddUploads(2);
    FForm->RefreshHistory();
    QWindow& window = ShownWindow(*FForm);
    // "T" the thumbnail's frame, "R" the text zone's background, per row; "-" neither.
    auto highlights = [this] {
        QString shown;
        for (int row = 0; row < FForm->lbHistory.count(); ++row) {
            const QWidget* item = FForm->lbHistory.itemWidget(FForm->lbHistory.item(row));
            const bool thumb
                = item->findChild<QWidget*>(QStringLiteral("selectedthumb"))->isVisible();
            const bool text
                = item->findChild<QWidget*>(QStringLiteral("selectedrect"))->isVisible();
            shown += thumb ? (text ? u'*' : u'T') : (text ? u'R' : u'-');
        }
        return shown;
    };
    EXPECT_EQ(highlights(), QStringLiteral("--"));
    const int middle = TMenuForm::ItemHeight / 2;
    const struct {
        QPoint At; // in the list
        const char* Expected;
    } cases[] = {
        {{30, middle}, "T-"},
        {{120, middle}, "R-"},
        {{120, TMenuForm::ItemHeight + middle}, "-R"},
        {{30, TMenuForm::ItemHeight + middle}, "-T"},
        {{300, middle}, "--"}, // right of both zones
    };
    for (const auto& c : cases) {
        QTest::mouseMove(&window, FForm->lbHistory.viewport()->mapTo(FForm.get(), c.At));
        EXPECT_EQ(highlights(), QLatin1String(c.Expected)) << c.At.x() << ',' << c.At.y();
    }
    // Leaving the list for the top bar leaves no highlight behind.
    QTest::mouseMove(&window, FForm->lbHistory.viewport()->mapTo(FForm.get(), QPoint(120, middle)));
    QTest::mouseMove(&window, FForm->lblUpload.mapTo(FForm.get(), QPoint(5, 5)));
    EXPECT_EQ(highlights(), QStringLiteral("--"));
}

TEST_F(MenuFormTest, Thumbnails_Should_KeepTheirProportions_InTheirSquare)
{
    const QString folder = FConfig->GetPathAppData() + QStringLiteral("History/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* File;
        QSize Size;
        QPoint Inside; // in the 51 x 51 square
        QPoint Outside;
    } cases[] = {
        {"wide.png", {120, 40}, {25, 25}, {25, 4}},
        {"tall.png", {30, 90}, {25, 25}, {4, 25}},
        {"square.png", {80, 80}, {2, 2}, {-1, -1}},
    };
    for (const auto& c : cases) {
        QImage picture(c.Size, QImage::Format_ARGB32);
        picture.fill(QColor(0xff, 0x00, 0x00));
        ASSERT_TRUE(picture.save(folder + QLatin1String(c.File)));
        FHistory->AddUpload(Now(), QStringLiteral("http://host.test/f/1"), QLatin1String(c.File),
                            QString(), QStringLiteral("picture.png"), 100);
        FForm->RefreshHistory();
        FForm->show();
        // The newest upload is the first row.
        auto* icon = FForm->lbHistory.itemWidget(FForm->lbHistory.item(0))
                         ->findChild<QLabel*>(QStringLiteral("icon"));
        ASSERT_NE(icon, nullptr);
        const QImage shown = icon->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(51, 51)) << c.File;
        EXPECT_EQ(QColor(shown.pixel(c.Inside)), QColor(0xff, 0x00, 0x00)) << c.File;
        if (c.Outside.x() >= 0) {
            EXPECT_NE(QColor(shown.pixel(c.Outside)), QColor(0xff, 0x00, 0x00)) << c.File;
        }
    }
}

TEST_F(MenuFormTest, APressInTheTopBand_Should_OnlyResize_AlsoOnTheVersionLabel)
{
    QWindow& window = ShownWindow(*FForm);
    const QRect label(FForm->lblCaption.mapTo(FForm.get(), QPoint(0, 0)), FForm->lblCaption.size());
    const QPoint inBand(label.left() + 10, TMenuForm::SizeBand - 6);
    const QPoint belowBand(label.left() + 10, TMenuForm::SizeBand + 4);
    ASSERT_TRUE(label.contains(inBand) && label.contains(belowBand)) << label.top();
    const QRect before = FForm->geometry();

    // The band's drag upwards makes the menu 30 higher at its top.
    QTest::mousePress(&window, Qt::LeftButton, {}, inBand);
    const QPoint pointer = window.mapToGlobal(inBand - QPoint(0, 30));
    QTest::mouseMove(&window, inBand - QPoint(0, 30));
    // The pointer stays where it is while the window grows under it.
    QTest::mouseRelease(&window, Qt::LeftButton, {}, window.mapFromGlobal(pointer));
    EXPECT_EQ(FForm->geometry(), before.adjusted(0, -30, 0, 0));
    EXPECT_EQ(FUpdateChecks, 0);
    EXPECT_TRUE(FForm->isVisible());

    // A later drag inside the menu does not resize it.
    const QRect resized = FForm->geometry();
    const QPoint inside = FForm->lblUpload.mapTo(FForm.get(), QPoint(5, 5));
    QTest::mousePress(&window, Qt::LeftButton, {}, inside);
    QTest::mouseMove(&window, inside + QPoint(0, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, inside + QPoint(0, 40));
    EXPECT_EQ(FForm->geometry(), resized);

    // Pressed and released on the label below the band, it checks for updates.
    QTest::mouseClick(&window, Qt::LeftButton, {}, belowBand);
    EXPECT_EQ(FUpdateChecks, 1);
    EXPECT_FALSE(FForm->isVisible());
}

TEST_F(MenuFormTest, TheVersion_Should_BeReadableOnTheTopBar)
{
    ASSERT_TRUE(LoadStyleBook());
    FForm->show();
    const QImage picture
        = FForm
              ->grab(FForm->lblCaption.geometry().translated(
                  FForm->lblCaption.parentWidget()->mapTo(FForm.get(), QPoint(0, 0))))
              .toImage();
    qApp->setStyleSheet(QString());
    // The background beside the text, and the text's own colour: the pixel furthest from it.
    const QColor background(picture.pixel(2, picture.height() / 2));
    double best = 1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            best = std::max(best, Contrast(background, QColor(picture.pixel(x, y))));
        }
    }
    EXPECT_GE(best, 4.5) << background.name().toStdString();
}

TEST_F(MenuFormTest, UploadPanel_Should_ShowOnlyWhileAnUploadRuns)
{
    const IPtr<IUploadFile> file = MakeIntf<TUploadFile>(
        FConfig->GetUploadServers()->GrabwireHTTPServer(), QString(), QStringLiteral("/x.png"),
        QStringLiteral("image/jpeg"), QStringLiteral("clip.png"), 0, QString(), QString());
    TUploadImageOperation upload(TUploadContext{FConfig, FHistory, FLocalizer, {}}, file);
    FForm->OperationExecute(&upload);
    EXPECT_FALSE(FForm->loUploadCurrent.isHidden());
    FForm->OperationStateChange(&upload, 40);
    EXPECT_EQ(FForm->pbCurrent.value(), 40);
    FForm->OperationComplete(&upload, 1);
    EXPECT_TRUE(FForm->loUploadCurrent.isHidden());
}

TEST_F(MenuFormTest, Height_Should_NotGoBelowTheMinimum)
{
    FForm->resize(TMenuForm::MenuWidth, 10);
    EXPECT_EQ(FForm->height(), FForm->MinimumHeight());
}

} // namespace
} // namespace grabwire
