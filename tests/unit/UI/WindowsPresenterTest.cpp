// The send windows the presenter opens, on the offscreen platform: a window whose upload the
// engine took hides while it runs, closes for good once it is sent, and shows again with its
// content when the upload fails or is cancelled.

#include "UI/WindowsPresenter.h"

#include "Classes/Config.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

namespace grabwire {
namespace {

enum TWindowKind { wkFiles, wkText, wkImage };

struct TOutcomeCase {
    const char* Name;
    TWindowKind Kind;
    TUploadOutcome Outcome;
    bool Back; // the window shows again
};

void PrintTo(const TOutcomeCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class WindowsPresenterTest : public ::testing::TestWithParam<TOutcomeCase> {
protected:
    WindowsPresenterTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        const auto keep = [this](IPtr<IUploadFile> AFile, TUploadDone ADone) {
            FSent.push_back(AFile);
            FDone = std::move(ADone);
        };
        TUploadCommands commands;
        commands.UploadImage = keep;
        commands.UploadFile = keep;
        commands.UploadFiles = keep;
        FPresenter = MakeIntf<TWindowsPresenter>(FConfig, commands);
        FFile = FFolder.filePath(QStringLiteral("picked.txt"));
        QFile file(FFile);
        file.open(QIODevice::WriteOnly);
        file.write("picked");
    }
    void Open(TWindowKind AKind)
    {
        switch (AKind) {
        case wkFiles:
            FPresenter->ShowFilesWindow(FFile);
            break;
        case wkText:
            FPresenter->ShowTextWindow(QStringLiteral("the text"));
            break;
        case wkImage: {
            QImage picture(120, 80, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            FPresenter->ShowImageEditWindow(picture, QStringLiteral("caption"));
            break;
        }
        }
    }
    // What the window holds that the user prepared.
    static QString Content(TCustomEditForm& AWindow)
    {
        if (auto* files = dynamic_cast<TUploadFilesForm*>(&AWindow)) {
            return files->Files().join(u'\r');
        }
        if (auto* text = dynamic_cast<TEditTextForm*>(&AWindow)) {
            return text->Text();
        }
        const QImage picture = dynamic_cast<TEditImageForm&>(AWindow).EditImage();
        return QStringLiteral("%1x%2 %3")
            .arg(picture.width())
            .arg(picture.height())
            .arg(picture.pixelColor(5, 5).name());
    }

    QTemporaryDir FFolder;
    QString FFile;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TWindowsPresenter> FPresenter;
    std::vector<IPtr<IUploadFile>> FSent;
    TUploadDone FDone;
};

TEST_P(WindowsPresenterTest, SentWindow_Should_WaitHidden_AndComeBackUnlessTheUploadSucceeded)
{
    Open(GetParam().Kind);
    ASSERT_EQ(FPresenter->Windows().size(), 1u);
    TCustomEditForm& window = *FPresenter->Windows().front();
    const QString content = Content(window);
    window.btnSend.click();
    QCoreApplication::processEvents();

    ASSERT_EQ(FSent.size(), 1u);
    ASSERT_TRUE(FDone);
    ASSERT_EQ(FPresenter->Windows().size(), 1u) << "the window was freed while it uploads";
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.UploadRunning());

    FDone(GetParam().Outcome);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!GetParam().Back) {
        EXPECT_TRUE(FPresenter->Windows().empty());
        return;
    }
    ASSERT_EQ(FPresenter->Windows().size(), 1u);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.Sent());
    EXPECT_EQ(Content(window), content);
    // Another try sends the same content again.
    window.btnSend.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(FSent.size(), 2u);
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, WindowsPresenterTest,
    ::testing::Values(TOutcomeCase{"FilesFailed", wkFiles, uoFailed, true},
                      TOutcomeCase{"FilesCancelled", wkFiles, uoCancelled, true},
                      TOutcomeCase{"FilesSent", wkFiles, uoSucceeded, false},
                      TOutcomeCase{"TextFailed", wkText, uoFailed, true},
                      TOutcomeCase{"TextSent", wkText, uoSucceeded, false},
                      TOutcomeCase{"ImageFailed", wkImage, uoFailed, true},
                      TOutcomeCase{"ImageSent", wkImage, uoSucceeded, false}),
    [](const ::testing::TestParamInfo<TOutcomeCase>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace grabwire
