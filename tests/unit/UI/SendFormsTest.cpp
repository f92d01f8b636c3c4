// The files and text windows on the offscreen platform: the list without duplicates, the
// archive or links choice, what Send hands the engine, and the text file.

#include "UI/SendForms.h"

#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "TestEnvironment.h"
#include "UI/DialogForms.h"
#include "Utils/Localizer.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace grabwire {
namespace {

// Drives the files and text windows with no engine behind them: both upload commands are lambdas
// that append what they receive to FSent, so a test reads there what a window handed over. A test
// first sets up FConfig, then builds the window, fills its list and calls SendAndClose, and last
// looks at FSent, at the remembered settings and at whether the window is still open. Fixture
// state is fresh for each test. The password cases reuse the same fixture with a parameter on top.
class SendFormsTest : public ::testing::Test {
protected:
    SendFormsTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        FCommands.UploadFiles = [this](IPtr<IUploadFile> AFile) { FSent.push_back(AFile); };
        FCommands.UploadFile = [this](IPtr<IUploadFile> AFile) { FSent.push_back(AFile); };
    }
    // The file must exist on disk, as the windows get its path and not its content. The QFile
    // closes when this method returns, so the content is complete before the caller uses the path.
    QString File(const QString& AName, const QByteArray& AContent = "x")
    {
        const QString path = FFolder.filePath(AName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(AContent);
        return path;
    }
    // Built on request and not in the constructor, so that a test can change FConfig first, as the
    // pack choice tests do with SetLastPackFiles.
    std::unique_ptr<TUploadFilesForm> FilesWindow()
    {
        return MakeForm<TUploadFilesForm>(FConfig, FCommands);
    }

    // Declared first and so destroyed last: the folder and its files outlive the uploads held in
    // FSent.
    QTemporaryDir FFolder;
    IPtr<TGrabwireConfig> FConfig;
    TSendCommands FCommands;
    std::vector<IPtr<IUploadFile>> FSent;
};

TEST_F(SendFormsTest, FilesList_Should_HoldEachNameOnce_InOrder)
{
    const QString a = File(QStringLiteral("a.txt"));
    const QString b = File(QStringLiteral("b.txt"));
    const auto form = FilesWindow();
    // Names are separated by a carriage return. Here b, a, b must become b, a: the first
    // appearance sets the place and the list is not sorted.
    form->SetFiles(b + u'\r' + a + u'\r' + b);
    // A name that is already listed is also ignored when it is added later, not just within one
    // SetFiles call.
    form->AddNames(a);
    EXPECT_EQ(form->Files(), (QStringList{b, a}));
    EXPECT_EQ(form->lbFiles.count(), 2);
    // The row's own delete button.
    QWidget* row = form->lbFiles.itemWidget(form->lbFiles.item(0));
    ASSERT_NE(row, nullptr);
    row->findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
    // Lets anything the click has queued run before the list is counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Files(), QStringList{a});
    EXPECT_EQ(form->lbFiles.count(), 1);
}

TEST_F(SendFormsTest, AFolder_Should_AllowOnlyTheArchive_UntilItIsRemoved)
{
    QDir(FFolder.path()).mkdir(QStringLiteral("sub"));
    const auto form = FilesWindow();
    form->SetFiles(File(QStringLiteral("a.txt")) + u'\r' + File(QStringLiteral("b.txt")) + u'\r'
                   + FFolder.filePath(QStringLiteral("sub")));
    EXPECT_TRUE(form->rbZipArchive.isChecked());
    // The window is never shown in this test, so isVisible() would be false in both states;
    // isHidden() tells whether the choice itself was hidden.
    EXPECT_TRUE(form->rbLinksGroup.isHidden());
    // Entry 2 is the folder, the last of the three names. Two plain files stay, so links are
    // offered again.
    form->DeleteEntry(2);
    EXPECT_FALSE(form->rbLinksGroup.isHidden());
}

TEST_F(SendFormsTest, OneFile_Should_GoAsItself_WithoutChangingThePackChoice)
{
    // The opposite of what a single file shows, so that a window writing its own state back would
    // turn this value to false and be noticed.
    FConfig->SetLastPackFiles(true);
    const QString a = File(QStringLiteral("a.txt"));
    {
        const auto form = FilesWindow();
        form->SetFiles(a);
        EXPECT_TRUE(form->rbLinksGroup.isChecked());
        form->SendAndClose();
        ASSERT_EQ(FSent.size(), 1u);
        EXPECT_EQ(FSent[0]->GetFilePath(), a);
        EXPECT_TRUE(FSent[0]->GetNeedExtract());
    }
    // Checked after the block, so the window's destruction is covered as well as its sending.
    EXPECT_TRUE(FConfig->GetLastPackFiles());
}

TEST_F(SendFormsTest, SeveralFiles_Should_GoSorted_AndRememberThePackChoice)
{
    FConfig->SetLastPackFiles(true);
    const QString b = File(QStringLiteral("b.txt"));
    const QString a = File(QStringLiteral("a.txt"));
    const auto form = FilesWindow();
    form->SetFiles(b + u'\r' + a);
    EXPECT_TRUE(form->rbZipArchive.isChecked());
    // The remembered setting has selected the archive; picking links here is the user's change
    // that must be stored.
    form->rbLinksGroup.setChecked(true);
    form->SendAndClose();
    ASSERT_EQ(FSent.size(), 1u);
    // Several files make one upload whose path joins the names with a carriage return. They were
    // listed as b, a and go out as a, b, so the sorting happens on sending.
    EXPECT_EQ(FSent[0]->GetFilePath(), a + u'\r' + b);
    EXPECT_TRUE(FSent[0]->GetNeedExtract());
    EXPECT_FALSE(FConfig->GetLastPackFiles());
}

struct TZipPasswordCase {
    // Becomes the suffix of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* Name;
    bool OwnServer; // a user's FTP server (the archive carries the password) or the service
    const char* Password;
    bool Sent;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ZipPasswords : public SendFormsTest,
                     public ::testing::WithParamInterface<TZipPasswordCase> { };

TEST_P(ZipPasswords, APasswordTheArchiverCannotTake_Should_BeRefusedBeforeSending)
{
    const auto localizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
    localizer->SetLocaleID(1033);
    // The localizer is global to the program and not part of the fixture, so it is taken out again
    // once the message has been read.
    SetStrLibLocalizer(localizer);
    // Only checked servers are offered in the send windows.
    FConfig->GetUploadServers()->Add(ustFTP, QStringLiteral("Mine"), QStringLiteral("http://x/"),
                                     QStringLiteral("ftp.example.org"), QStringLiteral("/"),
                                     QStringLiteral("me"), QStringLiteral("pw"), true);
    FConfig->GetUploadServers()->Items(0)->SetChecked(true);
    const auto form = FilesWindow();
    form->SetFiles(File(QStringLiteral("a.txt")) + u'\r' + File(QStringLiteral("b.txt")));
    // Entry 0 is the service and entry 1 the server added above.
    form->cmbServer.setCurrentIndex(GetParam().OwnServer ? 1 : 0);
    form->chkPasswordProtection.setChecked(true);
    form->edtPassword.setText(QString::fromUtf8(GetParam().Password));
    form->show();
    QString told;
    // The refusal opens a modal window that holds SendAndClose until it is answered. The timer is
    // set beforehand and fires inside that window's event loop, where it notes the text and
    // presses OK. With no message window, told stays empty.
    QTimer::singleShot(0, [&told] {
        if (auto* message = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget())) {
            told = message->lblMessage.text();
            message->btnOk.click();
        }
    });
    form->SendAndClose();
    SetStrLibLocalizer({});

    EXPECT_EQ(FSent.size(), GetParam().Sent ? 1u : 0u);
    if (GetParam().Sent) {
        EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        EXPECT_EQ(FSent[0]->GetPassword(), QString::fromUtf8(GetParam().Password));
    } else {
        EXPECT_TRUE(told.contains(QStringLiteral("(ASCII)"))) << told.toStdString();
        // A refusal leaves the window open with the typed password in place, so the user can
        // correct it.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->edtPassword.text(), QString::fromUtf8(GetParam().Password));
    }
}

// The same non-ASCII password is refused for the user's own server and accepted for the service,
// so the rule depends on the destination. The ASCII case holds a space, quotes and a tilde to show
// that punctuation passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipPasswords,
    ::testing::Values(TZipPasswordCase{"OwnServerNonAscii", true, "pässwort", false},
                      TZipPasswordCase{"OwnServerCyrillic", true, "пароль", false},
                      TZipPasswordCase{"OwnServerAscii", true, "S3cret \"x\" ~", true},
                      TZipPasswordCase{"ServiceNonAscii", false, "pässwort", true}),
    [](const ::testing::TestParamInfo<TZipPasswordCase>& AInfo) { return AInfo.param.Name; });

TEST_F(SendFormsTest, AnEmptyList_Should_SendNothing_AndKeepTheWindow)
{
    const auto form = FilesWindow();
    form->show();
    EXPECT_FALSE(form->btnSend.isEnabled());
    // Called directly, past the disabled button, because an empty list must be refused by the
    // method too.
    form->SendAndClose();
    EXPECT_TRUE(FSent.empty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(SendFormsTest, TextWindow_Should_SendTheTextAsATextFile)
{
    const struct {
        const char* Text;
        // A missing final newline is added, as in the first case; an existing one is not doubled,
        // as in the second; empty text stays an empty file.
        QByteArray File;
    } cases[] = {
        {"first line\nsecond line", "first line\nsecond line\n"},
        {"Grüße\n", "Grüße\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // FSent is shared by the cases, and each of them expects exactly one upload.
        FSent.clear();
        const auto form = MakeForm<TEditTextForm>(FConfig, FCommands);
        form->SetText(QString::fromUtf8(c.Text));
        form->SendAndClose();
        ASSERT_EQ(FSent.size(), 1u) << c.Text;
        const IPtr<IUploadFile> upload = FSent[0];
        EXPECT_EQ(upload->GetOrigName(), QStringLiteral("htmlclip.txt"));
        EXPECT_EQ(upload->GetFileTypeStr(), QStringLiteral("text/plain"));
        EXPECT_EQ(test::ReadAll(upload->GetFilePath()), c.File) << c.Text;
        // The window wrote this file and it is still there after sending, so the test removes it.
        QFile::remove(upload->GetFilePath());
    }
}

TEST_F(SendFormsTest, FileRows_Should_ShowTheNameCutInTheMiddle_AndTheFolderInTheHint)
{
    // 160 letters and the 8 of the ending make 168 characters, far more than a row can show at the
    // window's smallest size.
    const QString longName = QString(160, u'n') + QStringLiteral("-end.txt");
    const struct {
        QString Name;
        bool Cut;
    } cases[] = {{QStringLiteral("short.txt"), false}, {longName, true}};
    for (const auto& one : cases) {
        const auto form = FilesWindow();
        form->resize(TCustomEditForm::MinWidth, TCustomEditForm::MinHeight);
        form->SetFiles(File(one.Name, QByteArray(2048, 'x')));
        form->show();
        // Gives the layout its final widths; the cut name and the label positions below depend on
        // them.
        QCoreApplication::processEvents();
        QWidget* row = form->lbFiles.itemWidget(form->lbFiles.item(0));
        ASSERT_NE(row, nullptr);
        const auto* name = row->findChild<QLabel*>(QStringLiteral("lblName"));
        const auto* size = row->findChild<QLabel*>(QStringLiteral("lblSize"));
        ASSERT_TRUE(name != nullptr && size != nullptr);
        EXPECT_EQ(name->toolTip(), QDir::toNativeSeparators(FFolder.path()));
        EXPECT_FALSE(name->text().contains(FFolder.path()));
        if (one.Cut) {
            EXPECT_TRUE(name->text().startsWith(QStringLiteral("nnn")))
                << name->text().toStdString();
            EXPECT_TRUE(name->text().endsWith(QStringLiteral("-end.txt")))
                << name->text().toStdString();
            // The ellipsis character stands between the kept start and the kept ending, so the
            // file's extension remains readable.
            EXPECT_TRUE(name->text().contains(QChar(0x2026)));
        } else {
            EXPECT_EQ(name->text(), one.Name);
        }
        // The size stays in view, whatever the name's length.
        EXPECT_EQ(size->text(), FileSizeToStr(FFolder.filePath(one.Name)));
        // The label's rectangle is moved into the viewport's coordinates, as the two can only be
        // compared in one system.
        const QRect shown(size->mapTo(form->lbFiles.viewport(), QPoint(0, 0)), size->size());
        EXPECT_TRUE(form->lbFiles.viewport()->rect().contains(shown))
            << one.Name.size() << " chars: the size is outside the list";
        EXPECT_GT(size->width(), 0);
    }
}

} // namespace
} // namespace grabwire
