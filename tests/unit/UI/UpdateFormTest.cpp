// The update window on the offscreen platform, against the service stand-in, with its download on
// a real operation thread: the offered version's texts and file path, the download handed to the
// desktop's opener and the end of the program, the failures that leave the window telling so,
// the refusal of a file from anywhere but the service, the cancel when it closes, and the
// presenter's one window. Its work in the whole program is tested by tests/e2e/update_e2e.sh.

#include "UI/UpdateForm.h"

#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "Logic/AppThreads.h"
#include "Logic/ServiceQueries.h"
#include "ServiceStub.h"
#include "TestEnvironment.h"
#include "UI/WindowsPresenter.h"
#include "Utils/Localizer.h"
#include "Utils/OperationThread.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace grabwire {
namespace {

constexpr int32_t kSize = 262144;

class TTestVersion final : public TRefCounted<IVersion> {
public:
    TTestVersion(QString AVersion, QString AURL, int32_t ASize)
        : FVersion(std::move(AVersion))
        , FURL(std::move(AURL))
        , FSize(ASize)
    {
    }
    QString GetVersion() override { return FVersion; }
    QString GetURL() override { return FURL; }
    int32_t GetSize() override { return FSize; }

private:
    QString FVersion;
    QString FURL;
    int32_t FSize;
};

class UpdateFormTest : public ::testing::Test {
protected:
    UpdateFormTest()
    {
        FStub = test::TServiceStub::Instance();
        FStub->Control(QStringLiteral("/_stub/reset"));
        FConfig = MakeIntf<TGrabwireConfig>();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(FLocalizer);
        FThread = TThread::Create<TWebOperationThread>();
        QDir().mkpath(FConfig->GetPathTemp());
    }
    ~UpdateFormTest() override
    {
        FForm.reset();
        FThread.reset();
        SetStrLibLocalizer({});
    }

    // A window offering version 2.0.0.0 at AURL; AOpens: what the desktop's opener answers.
    TUpdateForm& Open(const QString& AURL, bool AOpens = true)
    {
        TUpdateCommands commands;
        commands.SendDownload = [this](std::unique_ptr<TWebOperation> AOperation) {
            FThread->SendCommand(std::move(AOperation));
            return true;
        };
        commands.OpenInstaller = [this, AOpens](const QString& AFile) {
            FOpened.append(AFile);
            // What the opener gets must already be whole and not executable.
            FOpenedSize = QFileInfo(AFile).size();
            FOpenedExecutable = QFileInfo(AFile).permissions()
                & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
            return AOpens;
        };
        commands.EndProgram = [this] { ++FEnded; };
        FForm = MakeForm<TUpdateForm>(FConfig, commands);
        FForm->SetVersion(MakeIntf<TTestVersion>(QStringLiteral("2.0.0.0"), AURL, kSize));
        FForm->show();
        return *FForm;
    }
    QString ServiceFile() const { return FStub->URL(QStringLiteral("/download/GrabwireSetup.sh")); }
    QString TempFile(const QString& AName) const
    {
        return QDir(FConfig->GetPathTemp()).filePath(AName);
    }
    // Waits until the operation thread has nothing left to run.
    bool Idle() const
    {
        return test::WaitUntil(
            [this] { return FThread->CurrentOperation() == nullptr && FThread->Count() == 0; },
            20000);
    }
    QJsonArray Requests() const
    {
        return FStub->Control(QStringLiteral("/_stub/requests?wait=5")).array();
    }

    test::TServiceStub* FStub = nullptr;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TLocalizer> FLocalizer;
    std::unique_ptr<TWebOperationThread> FThread;
    std::unique_ptr<TUpdateForm> FForm;
    QStringList FOpened;
    int64_t FOpenedSize = -1;
    bool FOpenedExecutable = true;
    int FEnded = 0;
};

TEST_F(UpdateFormTest, TheOfferedVersion_Should_FillTheTexts_AndSaveUnderTheFileNameOfItsAddress)
{
    const struct {
        const char* URL;
        const char* FileName; // "": no usable name
    } cases[] = {
        {"http://example.com/download/GrabwireSetup.sh", "GrabwireSetup.sh"},
        {"http://example.com/download/grabwire_2.0.0.0_amd64.deb", "grabwire_2.0.0.0_amd64.deb"},
        {"grabwire_2.0.0.0_amd64.deb", "grabwire_2.0.0.0_amd64.deb"},
        {"http://example.com/get?file=a/setup.deb", "setup.deb"},
        {"http://example.com/download/", ""},
        {"http://example.com/download/..", ""},
        {"http://example.com/download/.", ""},
    };
    for (const auto& c : cases) {
        TUpdateForm& form = Open(QString::fromLatin1(c.URL));
        const QString name = QString::fromLatin1(c.FileName);
        EXPECT_EQ(form.InstallerPath(), name.isEmpty() ? QString() : TempFile(name)) << c.URL;
    }
    TUpdateForm& form = *FForm;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Grabwire update"));
    EXPECT_EQ(form.lblInfo.text(), QStringLiteral("A new version is available!"));
    EXPECT_EQ(form.lblProgress.text(),
              QStringLiteral("Version 2.0.0.0 (%1)").arg(SizeToStr(kSize)));
    EXPECT_EQ(form.btnUpdate.text(), QStringLiteral("Update"));
    EXPECT_EQ(form.size(), QSize(400, 225));
    EXPECT_EQ(form.focusWidget(), &form.btnUpdate);
    EXPECT_FALSE(form.imgLogo.isVisible());
    EXPECT_FALSE(form.lblCaption.isVisible());
    EXPECT_TRUE(form.imgLogo1.isVisible());
    EXPECT_FALSE(form.pbProgress.isVisible());
}

TEST_F(UpdateFormTest, AWholeDownload_Should_BeHandedToTheOpener_NotExecutable_ThenEndTheProgram)
{
    TUpdateForm& form = Open(ServiceFile());
    const QString expected = TempFile(QStringLiteral("GrabwireSetup.sh"));
    ASSERT_EQ(form.InstallerPath(), expected);
    QTest::mouseClick(&form.btnUpdate, Qt::LeftButton);
    EXPECT_FALSE(form.btnUpdate.isVisible());
    EXPECT_TRUE(form.pbProgress.isVisible());
    ASSERT_TRUE(test::WaitUntil([this] { return FEnded > 0; }, 20000));
    EXPECT_EQ(FOpened, QStringList{expected});
    EXPECT_EQ(FOpenedSize, kSize);
    EXPECT_FALSE(FOpenedExecutable);
    EXPECT_EQ(FEnded, 1);
    EXPECT_EQ(form.pbProgress.value(), 100);
    EXPECT_EQ(form.lblProgress.text(),
              QStringLiteral("Downloading version 2.0.0.0: %1 of %1").arg(SizeToStr(kSize)));
    EXPECT_FALSE(form.Downloading());
    EXPECT_EQ(Requests().last().toObject()[QStringLiteral("target")].toString(),
              QStringLiteral("/download/GrabwireSetup.sh"));
}

TEST_F(UpdateFormTest, AFailure_Should_LeaveTheWindowTellingSo_AndNeverOpenOrEnd)
{
    const QString failed
        = QStringLiteral("The update could not be downloaded. Please try again later.");
    const struct {
        const char* Name;
        const char* Fault; // armed on the stand-in first
        QString URL;
        bool Opens;
        bool Requested; // the service was asked at all
        bool FileKept;
    } cases[] = {
        {"wrong size", "kind=wrongsize&path=/download/", ServiceFile(), true, true, false},
        {"error status", "kind=status&code=404&path=/download/", ServiceFile(), true, true, false},
        {"cut answer", "kind=cut&path=/download/", ServiceFile(), true, true, false},
        {"opener fails", "", ServiceFile(), false, true, true},
        {"another host", "", QStringLiteral("http://example.com/download/GrabwireSetup.sh"), true,
         false, false},
        {"another port", "",
         QStringLiteral("http://%1:1/download/GrabwireSetup.sh")
             .arg(FStub->Host().section(u':', 0, 0)),
         true, false, false},
        {"local file", "", QStringLiteral("file:///etc/passwd"), true, false, false},
        {"ftp", "", QStringLiteral("ftp://%1/download/GrabwireSetup.sh").arg(FStub->Host()), true,
         false, false},
        {"no file name", "", FStub->URL(QStringLiteral("/download/")), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FStub->Control(QStringLiteral("/_stub/reset"));
        if (*c.Fault != '\0') {
            FStub->Control(QStringLiteral("/_stub/fault?") + QString::fromLatin1(c.Fault));
        }
        FOpened.clear();
        TUpdateForm& form = Open(c.URL, c.Opens);
        const QString path = form.InstallerPath();
        if (!path.isEmpty()) {
            QFile::remove(path);
        }
        QTest::mouseClick(&form.btnUpdate, Qt::LeftButton);
        ASSERT_TRUE(test::WaitUntil([&form] { return !form.Downloading(); }, 20000));
        ASSERT_TRUE(Idle());
        EXPECT_EQ(form.lblProgress.text(), failed);
        EXPECT_FALSE(form.btnUpdate.isVisible());
        EXPECT_TRUE(form.pbProgress.isVisible());
        EXPECT_EQ(FEnded, 0);
        EXPECT_EQ(FOpened.size(), c.Opens ? 0 : 1);
        EXPECT_EQ(!path.isEmpty() && QFile::exists(path), c.FileKept);
        EXPECT_EQ(Requests().isEmpty(), !c.Requested);
    }
}

TEST_F(UpdateFormTest, ClosingDuringTheDownload_Should_CancelIt_AndKeepNothing)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        FStub->Control(QStringLiteral("/_stub/reset"));
        FStub->Control(QStringLiteral("/_stub/fault?kind=slow&rate=20000&path=/download/"));
        TUpdateForm& form = Open(ServiceFile());
        const QString path = form.InstallerPath();
        QTest::mouseClick(&form.btnUpdate, Qt::LeftButton);
        // Bytes flow, then the user closes the window (Esc, or the program frees it).
        ASSERT_TRUE(test::WaitUntil([&form] { return form.pbProgress.value() > 0; }, 20000));
        if (destroy) {
            FForm.reset();
        } else {
            QTest::keyClick(&form, Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        }
        ASSERT_TRUE(Idle());
        const QJsonArray requests = Requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.last().toObject()[QStringLiteral("outcome")].toString(),
                  QStringLiteral("client-closed"));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(FOpened.isEmpty());
        EXPECT_EQ(FEnded, 0);
    }
}

TEST_F(UpdateFormTest, OnlyAnEscPressedInTheWindow_Should_CloseIt)
{
    TUpdateForm& form = Open(ServiceFile());
    // The release of an Esc whose press closed another window.
    QTest::keyRelease(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(UpdateFormTest, ServiceAddresses_Should_BeOnlyHttpOrHttpsOnTheServicesHostAndPort)
{
    const QString host = FStub->Host(); // "127.0.0.1:<port>"
    const QString name = host.section(u':', 0, 0);
    const struct {
        QString URL;
        bool Service;
    } cases[] = {
        {QStringLiteral("http://%1/download/a.deb").arg(host), true},
        {QStringLiteral("HTTP://%1/download/a.deb").arg(host), true},
        {QStringLiteral("https://%1/download/a.deb").arg(host), true},
        {QStringLiteral("http://%1/download/a.deb").arg(name), false},
        {QStringLiteral("http://%1:1/download/a.deb").arg(name), false},
        {QStringLiteral("http://%1@example.com/a.deb").arg(host), false},
        {QStringLiteral("http://example.com/a.deb?%1").arg(host), false},
        {QStringLiteral("ftp://%1/a.deb").arg(host), false},
        {QStringLiteral("file:///%1/a.deb").arg(host), false},
        {QStringLiteral("a.deb"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsServiceAddress(c.URL), c.Service) << c.URL.toStdString();
    }
}

TEST_F(UpdateFormTest, ThePresenter_Should_KeepOneUpdateWindow_UntilItCloses)
{
    const IPtr<TWindowsPresenter> presenter
        = MakeIntf<TWindowsPresenter>(FConfig, TUploadCommands{});
    EXPECT_FALSE(presenter->UpdateWindowOpen());
    // The daily check's window: it does not take the keyboard.
    presenter->ShowUpdateWindow(MakeIntf<TTestVersion>(QStringLiteral("2.0.0.0"), ServiceFile(), 1),
                                false);
    TUpdateForm* window = presenter->UpdateForm();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(presenter->UpdateWindowOpen());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->InstallerPath(), TempFile(QStringLiteral("GrabwireSetup.sh")));
    presenter->ShowUpdateWindow(MakeIntf<TTestVersion>(QStringLiteral("3.0.0.0"), ServiceFile(), 1),
                                true);
    EXPECT_EQ(presenter->UpdateForm(), window);
    EXPECT_TRUE(window->lblProgress.text().contains(QStringLiteral("2.0.0.0")));
    window->close();
    EXPECT_FALSE(presenter->UpdateWindowOpen());
    // One the user asked for comes to the front as usual.
    presenter->ShowUpdateWindow(MakeIntf<TTestVersion>(QStringLiteral("3.0.0.0"), ServiceFile(), 1),
                                true);
    ASSERT_NE(presenter->UpdateForm(), nullptr);
    EXPECT_FALSE(presenter->UpdateForm()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(presenter->UpdateForm()->lblProgress.text().contains(QStringLiteral("3.0.0.0")));
}

} // namespace
} // namespace grabwire
