// The style book's two looks on the offscreen platform: the variant chosen for a dark and a light
// palette, the colours filled in, the switch when the palette changes while the program runs, and
// the size of every text in the main windows in both looks.

#include "UI/StyleBook.h"

#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "Classes/UploadHistory.h"
#include "UI/ConfigForm.h"
#include "UI/DialogForms.h"
#include "UI/DropBoxForm.h"
#include "UI/EditImageForm.h"
#include "UI/LinksForm.h"
#include "UI/MenuForm.h"
#include "UI/SendForms.h"
#include "UI/StyleAudit.h"
#include "Utils/Localizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace grabwire {
namespace {

// Restores the application's palette and style sheet when a test is done with them.
class TLookGuard {
public:
    TLookGuard()
        : FPalette(QApplication::palette())
    {
    }
    ~TLookGuard()
    {
        QApplication::setPalette(FPalette);
        qApp->setStyleSheet(QString());
    }
    TLookGuard(const TLookGuard&) = delete;
    TLookGuard& operator=(const TLookGuard&) = delete;

private:
    QPalette FPalette;
};

QPalette WindowAndText(const QColor& AWindow, const QColor& AText)
{
    QPalette palette;
    palette.setColor(QPalette::Window, AWindow);
    palette.setColor(QPalette::WindowText, AText);
    return palette;
}

TEST(StyleVariantTest, Variant_Should_FollowThePalettesLightness)
{
    const struct {
        const char* Name;
        QPalette Palette;
        TStyleVariant Expected;
    } cases[] = {
        {"the toolkit's standard", QApplication::style()->standardPalette(),
         TStyleVariant::svLight},
        {"the program's dark", DarkDesktopPalette(), TStyleVariant::svDark},
        {"white on black", WindowAndText(Qt::black, Qt::white), TStyleVariant::svDark},
        {"black on white", WindowAndText(Qt::white, Qt::black), TStyleVariant::svLight},
        {"mid grey under black text", WindowAndText(QColor(0x80, 0x80, 0x80), Qt::black),
         TStyleVariant::svLight},
        {"mid grey under white text", WindowAndText(QColor(0x80, 0x80, 0x80), Qt::white),
         TStyleVariant::svDark},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(VariantForPalette(test.Palette), test.Expected) << test.Name;
    }
}

TEST(StyleVariantTest, StyleBook_Should_FillInTheColoursOfEachVariant)
{
    const QString light = StyleBookText(TStyleVariant::svLight);
    const QString dark = StyleBookText(TStyleVariant::svDark);
    ASSERT_FALSE(light.isEmpty());
    // Every colour name is known: none is left for the sheet's parser to stumble on.
    EXPECT_FALSE(light.contains(u'@'));
    EXPECT_FALSE(dark.contains(u'@'));
    EXPECT_TRUE(light.contains(QStringLiteral("#f5f7fa")));
    EXPECT_FALSE(light.contains(QStringLiteral("#25282c")));
    EXPECT_TRUE(dark.contains(QStringLiteral("#25282c")));
    EXPECT_FALSE(dark.contains(QStringLiteral("#f5f7fa")));
}

TEST(StyleVariantTest, LoadStyleBook_Should_ChooseAndFollowTheDesktopsPalette)
{
    const TLookGuard guard;
    QApplication::setPalette(DarkDesktopPalette());
    ASSERT_TRUE(LoadStyleBook());
    EXPECT_EQ(AppliedStyleVariant(), TStyleVariant::svDark);
    EXPECT_EQ(qApp->styleSheet(), StyleBookText(TStyleVariant::svDark));

    // The desktop turns light while the program runs.
    QApplication::setPalette(QApplication::style()->standardPalette());
    EXPECT_EQ(AppliedStyleVariant(), TStyleVariant::svLight);
    EXPECT_EQ(qApp->styleSheet(), StyleBookText(TStyleVariant::svLight));

    // And dark again.
    QApplication::setPalette(DarkDesktopPalette());
    EXPECT_EQ(AppliedStyleVariant(), TStyleVariant::svDark);
}

TEST(StyleVariantTest, DarkLook_Should_PaintTheWindowsDark)
{
    const TLookGuard guard;
    QApplication::setPalette(DarkDesktopPalette());
    ASSERT_TRUE(LoadStyleBook());
    const auto form = MakeForm<TMessageForm>();
    form->show();
    const QImage picture = form->grab().toImage();
    const QPoint body = form->lblMessage.mapTo(form.get(), QPoint(3, 3));
    EXPECT_LT(QColor(picture.pixel(body)).lightness(), 64);
}

TEST(StyleVariantTest, StyleFaults_Should_NameSmallTextAndClippedLabels)
{
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    QLabel small(QStringLiteral("small"), &window);
    small.setObjectName(QStringLiteral("small"));
    QFont font = small.font();
    font.setPointSizeF(MinimumFontPointSize() - 1.5);
    small.setFont(font);
    small.setGeometry(0, 0, 200, 40);
    QLabel clipped(QStringLiteral("a text far wider than its place"), &window);
    clipped.setObjectName(QStringLiteral("clipped"));
    clipped.setGeometry(0, 50, 20, 40);
    QLabel fits(QStringLiteral("fits"), &window);
    fits.setGeometry(0, 100, 200, 40);
    window.show();
    const QStringList faults = StyleFaults(window);
    ASSERT_EQ(faults.size(), 2) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(faults[0].startsWith(QStringLiteral("QWidget/small: font")))
        << faults[0].toStdString();
    EXPECT_TRUE(faults[1].startsWith(QStringLiteral("QWidget/clipped: text clipped")))
        << faults[1].toStdString();
}

TEST(StyleVariantTest, StyleAudit_Should_WriteEachShownWindowsFaults)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("audit.txt"));
    InstallStyleAudit(file);
    QWidget good;
    QLabel fits(QStringLiteral("fits"), &good);
    fits.setGeometry(0, 0, 200, 40);
    QWidget bad;
    QLabel clipped(QStringLiteral("a text far wider than its place"), &bad);
    clipped.setObjectName(QStringLiteral("clipped"));
    clipped.setGeometry(0, 0, 20, 40);
    good.show();
    bad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&good));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bad));
    good.repaint();
    bad.repaint();
    bad.repaint(); // a fault painted again is written once
    // A label that is fixed loses its fault with its next paint.
    QLabel fixed(QStringLiteral("a text far wider than its place"), &good);
    fixed.setGeometry(0, 50, 20, 40);
    fixed.show();
    good.repaint();
    fixed.resize(fixed.sizeHint());
    good.repaint();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("window QWidget: shown"),
                           QStringLiteral("window QWidget: shown"),
                           QStringLiteral("window QWidget: QWidget/clipped: text clipped "
                                          "(needs %1x%2, has 20x40)")
                               .arg(clipped.sizeHint().width())
                               .arg(clipped.sizeHint().height())}))
        << lines.join(u'|').toStdString();
}

// The main windows, each with what it needs to be built.
class MainWindowsTest : public ::testing::TestWithParam<TStyleVariant> {
protected:
    MainWindowsTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        FHistory = MakeIntf<TUploadHistory>(FFolder.path() + u'/');
        FHistory->Load();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(FLocalizer);
    }
    ~MainWindowsTest() override { SetStrLibLocalizer({}); }

    // The faults of AForm's text sizes once it is shown.
    QStringList FontFaults(QWidget& AForm)
    {
        AForm.show();
        QStringList faults = StyleFaults(AForm);
        AForm.hide();
        faults.removeIf([](const QString& AFault) { return !AFault.contains(u"font"); });
        return faults;
    }

    QTemporaryDir FFolder;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TUploadHistory> FHistory;
    IPtr<TLocalizer> FLocalizer;
};

TEST_P(MainWindowsTest, EveryText_Should_BeAtLeastTheMinimumSize)
{
    const TLookGuard guard;
    QApplication::setPalette(GetParam() == TStyleVariant::svDark
                                 ? DarkDesktopPalette()
                                 : QApplication::style()->standardPalette());
    ASSERT_TRUE(LoadStyleBook());
    ASSERT_EQ(AppliedStyleVariant(), GetParam());
    const QStringList none;
    EXPECT_EQ(FontFaults(*MakeForm<TMenuForm>(FConfig, FHistory, TMenuCommands())), none);
    EXPECT_EQ(FontFaults(*MakeForm<TLinksForm>(FConfig)), none);
    EXPECT_EQ(FontFaults(*MakeForm<TEditImageForm>(FConfig, TSendCommands())), none);
    EXPECT_EQ(FontFaults(*MakeForm<TUploadFilesForm>(FConfig, TSendCommands())), none);
    EXPECT_EQ(FontFaults(*MakeForm<TGRWDropBoxForm>(FConfig, TDropBoxCommands())), none);
    EXPECT_EQ(FontFaults(*MakeForm<TConfigForm>(FConfig, FLocalizer, TConfigCommands())), none);
    EXPECT_EQ(FontFaults(*MakeForm<TMessageForm>()), none);
}

INSTANTIATE_TEST_SUITE_P(BothLooks, MainWindowsTest,
                         ::testing::Values(TStyleVariant::svLight, TStyleVariant::svDark),
                         [](const auto& AInfo) {
                             return AInfo.param == TStyleVariant::svDark ? std::string("Dark")
                                                                         : std::string("Light");
                         });

} // namespace
} // namespace grabwire
