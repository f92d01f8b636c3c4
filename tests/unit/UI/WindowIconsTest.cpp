// The windows' icon buttons: every button that shows no caption carries an icon that draws
// visible ink at scale 1 and 2 (a missing picture would leave a blank button) and a name for
// screen readers; with the English texts loaded, as the program runs.

#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "Classes/UploadHistory.h"
#include "UI/EditImageForm.h"
#include "UI/LinksForm.h"
#include "UI/MenuForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

namespace grabwire {
namespace {

int InkPixels(const QImage& AImage)
{
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        }
    }
    return ink;
}

class WindowIconsTest : public ::testing::Test {
protected:
    WindowIconsTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(FLocalizer);
    }
    ~WindowIconsTest() override { SetStrLibLocalizer({}); }

    // Checks every icon or caption-less button of AWindow; returns how many carry an icon.
    int CheckButtons(QWidget& AWindow)
    {
        int icons = 0;
        for (QAbstractButton* button : AWindow.findChildren<QAbstractButton*>()) {
            const QString name = button->objectName();
            SCOPED_TRACE(name.toStdString());
            if (!button->text().trimmed().isEmpty() && button->icon().isNull()) {
                continue;
            }
            EXPECT_FALSE(button->icon().isNull()) << "a button with neither caption nor icon";
            if (button->icon().isNull()) {
                continue;
            }
            ++icons;
            for (const qreal ratio : {1.0, 2.0}) {
                const QPixmap picture = button->icon().pixmap(button->iconSize(), ratio);
                EXPECT_EQ(picture.size(), button->iconSize() * ratio);
                EXPECT_GT(InkPixels(picture.toImage()), 8) << "scale " << ratio;
            }
            if (button->text().trimmed().isEmpty()) {
                EXPECT_FALSE(button->accessibleName().isEmpty()) << "no name for screen readers";
            }
        }
        return icons;
    }

    IPtr<TGrabwireConfig> FConfig;
    IPtr<TLocalizer> FLocalizer;
};

TEST_F(WindowIconsTest, EditWindow_Should_ShowAnIconOnEveryToolAndSystemButton)
{
    auto form = MakeForm<TEditImageForm>(FConfig, TSendCommands());
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    form->SetEditImage(picture);
    // Undo to resize, the colour button, save, copy, the aspect lock, the settings toggle, the
    // three system buttons, the colour panel's sizes and colours.
    EXPECT_GE(CheckButtons(*form), 16 + 3 + 1 + 3 + 9);
}

TEST_F(WindowIconsTest, Menu_Should_ShowAnIconOnItsPublishButtonsFooterAndGear)
{
    QTemporaryDir folder;
    auto history = MakeIntf<TUploadHistory>(folder.path() + u'/');
    auto form = MakeForm<TMenuForm>(FConfig, history, TMenuCommands());
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(&form->btnScreen),
                                    static_cast<QAbstractButton*>(&form->btnWindow),
                                    static_cast<QAbstractButton*>(&form->btnFiles),
                                    static_cast<QAbstractButton*>(&form->btnClipboard),
                                    static_cast<QAbstractButton*>(&form->btnMyFiles),
                                    static_cast<QAbstractButton*>(&form->btnExit),
                                    static_cast<QAbstractButton*>(&form->btnConfig)}) {
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
    EXPECT_GE(CheckButtons(*form), 7);
}

TEST_F(WindowIconsTest, LinksWindow_Should_ShowNeutralIconsNamedByTheirSite)
{
    auto form = MakeForm<TLinksForm>(FConfig);
    EXPECT_GE(CheckButtons(*form), 1 + 6 + 1);
    EXPECT_TRUE(form->btnCopy.text().isEmpty());
}

} // namespace
} // namespace grabwire
