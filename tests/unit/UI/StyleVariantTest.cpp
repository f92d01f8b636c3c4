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
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QResource>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

// The program's style book resource, taken out while a test puts a text of its own in its place.
// Outside any namespace, as the resource's functions are.
static void RemoveProgramStyleBook()
{
    Q_CLEANUP_RESOURCE(grabwire_styles);
}

static void RestoreProgramStyleBook()
{
    Q_INIT_RESOURCE(grabwire_styles);
}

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

// While it lives, the style book reads as AText: a resource of its own (rcc's binary form,
// version 1: a root folder holding the one file) stands in for the program's.
class TStyleBookStandIn {
public:
    explicit TStyleBookStandIn(const QString& AText)
    {
        const QString name = QStringLiteral("STYLE_Grabwire");
        const QByteArray content = AText.toUtf8();
        QByteArray tree;
        Put32(tree, 0); // the root folder: its name, flags, one child, the child's node
        Put16(tree, 2);
        Put32(tree, 1);
        Put32(tree, 1);
        Put32(tree, 0); // the file: its name, flags, any territory, the C language, its data
        Put16(tree, 0);
        Put16(tree, 0);
        Put16(tree, 1);
        Put32(tree, 0);
        QByteArray data;
        Put32(data, quint32(content.size()));
        data += content;
        QByteArray names;
        Put16(names, quint16(name.size()));
        Put32(names, qt_hash(name));
        for (const QChar c : name) {
            Put16(names, c.unicode());
        }
        const quint32 header = 20;
        FResource = "qres";
        Put32(FResource, 1);
        Put32(FResource, header);
        Put32(FResource, header + tree.size());
        Put32(FResource, header + tree.size() + data.size());
        FResource += tree + data + names;
        RemoveProgramStyleBook();
        FRegistered = QResource::registerResource(Data());
    }
    ~TStyleBookStandIn()
    {
        if (FRegistered) {
            QResource::unregisterResource(Data());
        }
        RestoreProgramStyleBook();
    }
    TStyleBookStandIn(const TStyleBookStandIn&) = delete;
    TStyleBookStandIn& operator=(const TStyleBookStandIn&) = delete;

    bool Registered() const { return FRegistered; }

private:
    static void Put16(QByteArray& AData, quint16 AValue)
    {
        char bytes[2];
        qToBigEndian(AValue, bytes);
        AData.append(bytes, 2);
    }
    static void Put32(QByteArray& AData, quint32 AValue)
    {
        char bytes[4];
        qToBigEndian(AValue, bytes);
        AData.append(bytes, 4);
    }
    const uchar* Data() const { return reinterpret_cast<const uchar*>(FResource.constData()); }

    QByteArray FResource;
    bool FRegistered = false;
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

// A pattern found the colour names before the scan did: each name the look knows became its
// colour, any other stayed as it was. The dark look's colours the test knows without the style
// book are those of its desktop palette.
TEST(StyleVariantTest, StyleBook_Should_FillInTheNamesThePatternFound)
{
    const QPalette palette = DarkDesktopPalette();
    const QHash<QString, QString> known{
        {QStringLiteral("window"), palette.color(QPalette::Window).name()},
        {QStringLiteral("text"), palette.color(QPalette::WindowText).name()},
        {QStringLiteral("surface"), palette.color(QPalette::Base).name()},
        {QStringLiteral("bar"), palette.color(QPalette::AlternateBase).name()},
        {QStringLiteral("muted"), palette.color(QPalette::PlaceholderText).name()},
        {QStringLiteral("accent"), palette.color(QPalette::Highlight).name()},
        {QStringLiteral("accenttext"), palette.color(QPalette::HighlightedText).name()},
        {QStringLiteral("link"), palette.color(QPalette::Link).name()},
        {QStringLiteral("disabled"), palette.color(QPalette::Disabled, QPalette::Text).name()},
    };
    const QRegularExpression pattern(QStringLiteral("@([a-z]+)"));
    const auto byThePattern = [&](const QString& AText) {
        QString result;
        qsizetype last = 0;
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(AText); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            result += QStringView(AText).mid(last, match.capturedStart() - last);
            result += known.value(match.captured(1), match.captured(0));
            last = match.capturedEnd();
        }
        result += QStringView(AText).mid(last);
        return result;
    };
    // The names are those the palette shows and names of no colour ("nosuch", "host", "win").
    const QStringList texts{
        QString(),
        QStringLiteral("@"),
        QStringLiteral("@@"),
        QStringLiteral("@@x"),
        QStringLiteral("@@window"),
        QStringLiteral("@window"),
        QStringLiteral("@window@"),
        QStringLiteral("@window@text"),
        QStringLiteral("a@window@@text@"),
        QStringLiteral("color: @window"),
        QStringLiteral("color: @window;"),
        QStringLiteral("@A"),
        QStringLiteral("@Window"),
        QStringLiteral("@wINDOW"),
        QStringLiteral("@windowS"),
        QStringLiteral("@windows"),
        QStringLiteral("@win"),
        QStringLiteral("@accent"),
        QStringLiteral("@accenttext"),
        QStringLiteral("@accenttextx"),
        QStringLiteral("@accent-text"),
        QStringLiteral("@accent1"),
        QStringLiteral("@accent_text"),
        QStringLiteral("@nosuch"),
        QStringLiteral("@nosuch @link"),
        QStringLiteral("@1window"),
        QStringLiteral("@ window"),
        QStringLiteral("@\nwindow"),
        QStringLiteral("@window\n"),
        QStringLiteral("@\u00e9"),
        QStringLiteral("@window\u00e9"),
        QStringLiteral("@\u00e9window"),
        QStringLiteral("email@host"),
        QStringLiteral("mail me@host.example or @link"),
        QStringLiteral("QWidget { background: @window; color: @text; border: 1px solid @nosuch; }\n"
                       "QLabel:disabled { color: @disabled; }"),
        QStringLiteral("/* @muted */ @surface,@bar;@link"),
    };
    for (const QString& text : texts) {
        const TStyleBookStandIn standIn(text);
        ASSERT_TRUE(standIn.Registered());
        EXPECT_EQ(StyleBookText(TStyleVariant::svDark), byThePattern(text))
            << std::unique_ptr<char[]>(QTest::toPrettyUnicode(text)).get();
    }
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
