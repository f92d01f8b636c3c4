// The menu window on the offscreen platform: the recent uploads, their age texts, where a click
// on a row lands, the upload panel, and the smallest height.

#include "UI/MenuForm.h"

#include "Classes/Config.h"
#include "Classes/UploadHistory.h"
#include "Classes/UploadRequest.h"
#include "Logic/UploadOperations.h"
#include "Utils/Localizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>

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
    std::unique_ptr<TMenuForm> FForm;
};

TEST_F(MenuFormTest, History_Should_ShowTheNewest51Uploads)
{
    FForm->RefreshHistory();
    EXPECT_EQ(FForm->lbHistory.count(), 0);
    AddUploads(100);
    FForm->RefreshHistory();
    EXPECT_EQ(FForm->lbHistory.count(), TMenuForm::MaxItems);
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
