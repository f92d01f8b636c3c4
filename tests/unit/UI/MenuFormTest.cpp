// The menu window on the offscreen platform: the recent uploads, their age texts, where a click
// on a row lands and which button may click, the rows' highlight under the pointer, their
// thumbnails, the upload panel, the resize bands, the version label, and the smallest height.
// Its work on a real desktop is tested by tests/e2e/zone_menu_e2e.sh.

#include "UI/MenuForm.h"

#include "Classes/Config.h"
#include "Classes/UploadHistory.h"
#include "Classes/UploadRequest.h"
#include "Logic/UploadOperations.h"
#include "UI/KeptScrollBar.h"
#include "UI/StyleBook.h"
#include "Classes/Localizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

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

// The rows as the list paints them: row ARow of AForm, over the part of the row that draws.
QImage PaintedRow(TMenuForm& AForm, int ARow)
{
    const QRect row = AForm.lbHistory.visualItemRect(AForm.lbHistory.item(ARow));
    return AForm.lbHistory.viewport()
        ->grab(QRect(row.topLeft(), QSize(288, row.height())))
        .toImage();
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
    // A row is kept while its drawn picture is: the same picture, not drawn again.
    const auto rowAt
        = [this](int ARow) { return FForm->RowPainter().RowPicture(ARow, 1.0).cacheKey(); };
    const auto linkAt
        = [this](int ARow) { return FForm->lbHistory.item(ARow)->data(Qt::UserRole).toString(); };
    AddUploads(TMenuForm::MaxItems);
    FForm->RefreshHistory();
    const qint64 newest = rowAt(0);
    const qint64 oldestShown = rowAt(TMenuForm::MaxItems - 1);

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
            const THistoryZone zone = FForm->HoveredZone(row);
            shown += zone == THistoryZone::Thumbnail ? u'T'
                : zone == THistoryZone::Text         ? u'R'
                                                     : u'-';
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
        // The newest upload is the first row; its thumbnail's square lies at 8, 2.
        const QImage shown = PaintedRow(*FForm, 0).copy(8, 2, 51, 51);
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

// Distinct entries, each with a thumbnail of its own colour, a size of its own unit and an age
// of its own unit.
struct TEntry {
    const char* Name;
    QRgb Colour;
    int64_t Size;
    double DaysAgo;
};
const TEntry Red{"red", qRgb(0xff, 0, 0), 100, 0};
const TEntry Green{"green", qRgb(0, 0xc0, 0), 5000, 2.0 / 24};
const TEntry Blue{"blue", qRgb(0, 0, 0xff), 7000000, 3};

class MenuRowsTest : public MenuFormTest {
protected:
    MenuRowsTest()
    {
        FFolderOfThumbs = FConfig->GetPathAppData() + QStringLiteral("History/");
        QDir().mkpath(FFolderOfThumbs);
        FNow = Now();
    }
    ~MenuRowsTest() override { qApp->setStyleSheet(QString()); }

    // Records AEntry as the newest upload of AHistory, its thumbnail written.
    void Add(TUploadHistory& AHistory, const TEntry& AEntry)
    {
        const QString thumb = QLatin1String(AEntry.Name) + QStringLiteral(".png");
        QImage picture(60, 60, QImage::Format_RGB32);
        picture.fill(AEntry.Colour);
        ASSERT_TRUE(picture.save(FFolderOfThumbs + thumb));
        AHistory.AddUpload(FNow - AEntry.DaysAgo, QStringLiteral("http://host.test/") + AEntry.Name,
                           thumb, QString(), QLatin1String(AEntry.Name) + QStringLiteral(".png"),
                           AEntry.Size);
    }
    // The row a menu made now draws for AEntry alone.
    QImage Fresh(const TEntry& AEntry)
    {
        const QTemporaryDir folder;
        const IPtr<TUploadHistory> history = MakeIntf<TUploadHistory>(folder.path() + u'/');
        Add(*history, AEntry);
        auto form = MakeForm<TMenuForm>(FConfig, history, TMenuCommands());
        form->ShowMenu();
        return PaintedRow(*form, 0);
    }
    // The menu shows AExpected, newest first: the links, and each painted row as a menu made
    // now paints it.
    void ExpectRows(std::initializer_list<TEntry> AExpected)
    {
        ASSERT_EQ(FForm->lbHistory.count(), static_cast<int>(AExpected.size()));
        int row = 0;
        for (const TEntry& entry : AExpected) {
            EXPECT_EQ(FForm->lbHistory.item(row)->data(Qt::UserRole).toString(),
                      QStringLiteral("http://host.test/") + entry.Name);
            const QImage painted = PaintedRow(*FForm, row);
            // The thumbnail's middle, in its own colour.
            EXPECT_EQ(painted.pixel(8 + 25, 2 + 25), entry.Colour) << entry.Name;
            EXPECT_EQ(painted, Fresh(entry)) << entry.Name;
            ++row;
        }
    }

    QString FFolderOfThumbs;
    TDateTime FNow = 0;
};

TEST_F(MenuRowsTest, TheShownMenu_Should_FollowAddedRemovedAndClearedEntries)
{
    // Rows of different entries differ, so a row left over from another entry would show.
    ASSERT_NE(Fresh(Red), Fresh(Green));
    ASSERT_NE(Fresh(Green), Fresh(Blue));
    Add(*FHistory, Blue);
    Add(*FHistory, Green);
    FForm->ShowMenu();
    ExpectRows({Green, Blue});

    // An upload completes while the menu shows.
    Add(*FHistory, Red);
    FForm->RefreshHistory();
    ExpectRows({Red, Green, Blue});

    // The history read anew without the middle entry, and then empty.
    FHistory->Clear();
    Add(*FHistory, Blue);
    Add(*FHistory, Red);
    FForm->RefreshHistory();
    ExpectRows({Red, Blue});
    FHistory->Clear();
    FForm->RefreshHistory();
    ExpectRows({});
    EXPECT_EQ(FForm->RowPainter().KeptPictureCount(), 0);
}

TEST_F(MenuRowsTest, ARowPaintedAgain_Should_ShowTheNewLookAndLanguage)
{
    Add(*FHistory, Green);
    FForm->ShowMenu();
    const QImage toolkit = PaintedRow(*FForm, 0);
    ASSERT_EQ(toolkit, Fresh(Green));

    // The style book's light look, then its dark one, applied while the menu shows.
    QStringList seen;
    for (const TStyleVariant variant : {TStyleVariant::svLight, TStyleVariant::svDark}) {
        qApp->setStyleSheet(StyleBookText(variant));
        const QImage painted = PaintedRow(*FForm, 0);
        EXPECT_EQ(painted, Fresh(Green)) << int(variant);
        EXPECT_NE(painted, toolkit) << int(variant);
    }
    qApp->setStyleSheet(QString());
    EXPECT_EQ(PaintedRow(*FForm, 0), toolkit);

    // Another language, at the next opening.
    FLocalizer->SetLocaleID(1049);
    ASSERT_NE(StrLib(276), QStringLiteral("copy link"));
    FForm->ShowMenu();
    const QImage russian = PaintedRow(*FForm, 0);
    EXPECT_EQ(russian, Fresh(Green));
    EXPECT_NE(russian, toolkit);
}

TEST_F(MenuRowsTest, TheZoneUnderThePointer_Should_BePaintedInTheLooksHighlight)
{
    qApp->setStyleSheet(StyleBookText(TStyleVariant::svLight));
    Add(*FHistory, Green);
    Add(*FHistory, Red);
    FForm->ShowMenu();
    QWindow& window = ShownWindow(*FForm);
    const QColor background = PaintedRow(*FForm, 1).pixel(280, 2);
    // A point of each zone that no text or picture covers: the text zone's right end, and the
    // thumbnail's ring left of the picture.
    const QPoint inText(280, 2);
    const QPoint onRing(6, 28);
    const struct {
        QPoint At; // in the list
        QPoint ChangedOnRow0;
    } cases[] = {{{120, 20}, inText}, {{30, 20}, onRing}};
    for (const auto& c : cases) {
        QTest::mouseMove(&window, FForm->lbHistory.viewport()->mapTo(FForm.get(), c.At));
        const QImage hovered = PaintedRow(*FForm, 0);
        EXPECT_NE(QColor(hovered.pixel(c.ChangedOnRow0)), background) << c.At.x();
        // Only the zone under the pointer: the other zone and the other row keep the background.
        const QPoint other = c.ChangedOnRow0 == inText ? onRing : inText;
        EXPECT_EQ(QColor(hovered.pixel(other)), background) << c.At.x();
        EXPECT_EQ(QColor(PaintedRow(*FForm, 1).pixel(c.ChangedOnRow0)), background) << c.At.x();
    }
    QTest::mouseMove(&window, FForm->lblUpload.mapTo(FForm.get(), QPoint(5, 5)));
    EXPECT_EQ(QColor(PaintedRow(*FForm, 0).pixel(inText)), background);
}

TEST_F(MenuRowsTest, RowPictures_Should_TakeTheScreensPixels_AndStayFew)
{
    // A thumbnail of one-pixel stripes, red and blue: fitted into 51 pixels and stretched to
    // the screen's 102 it would blur into purple.
    QImage stripes(102, 102, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y) {
            stripes.setPixel(x, y, x % 2 == 0 ? Red.Colour : Blue.Colour);
        }
    }
    ASSERT_TRUE(stripes.save(FFolderOfThumbs + QStringLiteral("stripes.png")));
    FHistory->AddUpload(FNow, QStringLiteral("http://host.test/stripes"),
                        QStringLiteral("stripes.png"), QString(), QStringLiteral("s.png"), 1);
    FForm->ShowMenu();
    // The row painted on a screen of twice the pixels.
    QPixmap screen(QSize(288, TMenuForm::ItemHeight) * 2);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 288, TMenuForm::ItemHeight);
        FForm->lbHistory.itemDelegate()->paint(&painter, option,
                                               FForm->lbHistory.model()->index(0, 0));
    }
    const QImage shown = screen.toImage();
    // The thumbnail's square begins at 8, 2, that is 16, 4 in the screen's pixels.
    for (int x = 0; x < 102; x += 17) {
        EXPECT_EQ(shown.pixel(16 + x, 4 + 50), x % 2 == 0 ? Red.Colour : Blue.Colour) << x;
    }
    EXPECT_EQ(FForm->RowPainter().RowPicture(0, 2.0).devicePixelRatio(), 2.0);

    // Pictures of rows long unseen are let go of; a row still draws when shown again.
    AddUploads(TMenuForm::MaxItems);
    FForm->RefreshHistory();
    for (int row = 0; row < TMenuForm::MaxItems; ++row) {
        ASSERT_FALSE(FForm->RowPainter().RowPicture(row, 1.0).isNull()) << row;
    }
    EXPECT_LT(FForm->RowPainter().KeptPictureCount(), TMenuForm::MaxItems);
}

TEST_F(MenuRowsTest, ARowsAge_Should_FollowTheTime_AndItsOtherPartsStayKept)
{
    const THistoryRowContent entry{QStringLiteral("http://host.test/a"),
                                   QString(),
                                   FNow,
                                   QStringLiteral("_Other.png"),
                                   QStringLiteral("a.txt"),
                                   10};
    // A list painted by a painter of its own, told the time.
    const auto paintedAt = [&](QListWidget& AList, THistoryRowPainter& APainter, TDateTime ANow) {
        APainter.SetNow(ANow);
        return AList.viewport()->grab(QRect(0, 0, 288, TMenuForm::ItemHeight)).toImage();
    };
    QListWidget list;
    list.resize(TMenuForm::MenuWidth, 200);
    THistoryRowPainter painter(list, FFolderOfThumbs);
    list.setItemDelegate(&painter);
    list.addItem(QString());
    list.show();
    painter.SetRows({entry});
    painter.Localize();
    const QImage now = paintedAt(list, painter, FNow);
    const qint64 kept = painter.RowPicture(0, 1.0).cacheKey();
    for (const double later : {2.0 / 24, 3.0}) {
        QListWidget fresh;
        fresh.resize(list.size());
        THistoryRowPainter freshPainter(fresh, FFolderOfThumbs);
        fresh.setItemDelegate(&freshPainter);
        fresh.addItem(QString());
        fresh.show();
        freshPainter.SetRows({entry});
        freshPainter.Localize();
        const QImage aged = paintedAt(list, painter, FNow + later);
        EXPECT_NE(aged, now) << later;
        EXPECT_EQ(aged, paintedAt(fresh, freshPainter, FNow + later)) << later;
        fresh.setItemDelegate(nullptr);
    }
    EXPECT_EQ(painter.RowPicture(0, 1.0).cacheKey(), kept);
    list.setItemDelegate(nullptr);
}

TEST(KeptScrollBarTest, TheKeptBar_Should_PaintAsAPlainOne_AndBeDrawnOnlyWhenItChanged)
{
    TKeptScrollBar kept(Qt::Vertical);
    QScrollBar plain(Qt::Vertical);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&kept), &plain}) {
        bar->resize(14, 300);
        bar->setRange(0, 2000);
        bar->setPageStep(300);
    }
    const auto paintedAlike = [&] { return kept.grab().toImage() == plain.grab().toImage(); };
    EXPECT_TRUE(paintedAlike());
    EXPECT_EQ(kept.Drawings(), 1);
    // Painted again unchanged: from its picture.
    EXPECT_TRUE(paintedAlike());
    EXPECT_EQ(kept.Drawings(), 1);

    const struct {
        const char* Change;
        std::function<void(QScrollBar&)> Apply;
    } changes[] = {
        {"moved", [](QScrollBar& ABar) { ABar.setValue(1000); }},
        {"longer", [](QScrollBar& ABar) { ABar.setMaximum(5000); }},
        {"resized", [](QScrollBar& ABar) { ABar.resize(14, 200); }},
        {"disabled", [](QScrollBar& ABar) { ABar.setEnabled(false); }},
        {"enabled", [](QScrollBar& ABar) { ABar.setEnabled(true); }},
    };
    int drawings = 1;
    for (const auto& change : changes) {
        change.Apply(kept);
        change.Apply(plain);
        EXPECT_TRUE(paintedAlike()) << change.Change;
        EXPECT_EQ(kept.Drawings(), ++drawings) << change.Change;
    }
    for (const TStyleVariant variant : {TStyleVariant::svLight, TStyleVariant::svDark}) {
        qApp->setStyleSheet(StyleBookText(variant)
                            + QStringLiteral("QScrollBar:vertical { background: @; width: 14px; }")
                                  .replace(u'@',
                                           variant == TStyleVariant::svDark
                                               ? QStringLiteral("#202020")
                                               : QStringLiteral("#e0e0e0")));
        EXPECT_TRUE(paintedAlike()) << int(variant);
        EXPECT_EQ(kept.Drawings(), ++drawings) << int(variant);
    }
    qApp->setStyleSheet(QString());
    EXPECT_TRUE(paintedAlike());
    EXPECT_EQ(kept.Drawings(), ++drawings);
    // A style of its own, alike in its looks: drawn again all the same.
    const std::unique_ptr<QStyle> own(QStyleFactory::create(qApp->style()->name()));
    ASSERT_NE(own, nullptr);
    kept.setStyle(own.get());
    EXPECT_TRUE(paintedAlike());
    EXPECT_EQ(kept.Drawings(), ++drawings);
    kept.setStyle(nullptr);
}

} // namespace
} // namespace grabwire
