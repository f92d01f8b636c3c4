// The image edit window on the offscreen platform: the tools it starts with, the picture it is
// given, what Send hands the engine, copy and save, the resize panel's arithmetic, and the
// question before Esc throws away much work.

#include "UI/EditImageForm.h"

#include "UI/DialogForms.h"

#include "Classes/Config.h"
#include "TestEnvironment.h"
#include "UI/ImageEditor/ToolParams.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace grabwire {
namespace {

QImage FlatPicture()
{
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x70, 0xa0));
    return picture;
}

QImage NoisyPicture()
{
    QImage picture(320, 200, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    return picture;
}

class EditImageFormTest : public ::testing::Test {
protected:
    EditImageFormTest() { FConfig = MakeIntf<TGrabwireConfig>(); }
    std::unique_ptr<TEditImageForm> Open(const QImage& APicture = FlatPicture())
    {
        TSendCommands commands;
        commands.UploadImage = [this](IPtr<IUploadFile> AFile) { FUploads.push_back(AFile); };
        commands.TipCopied = [this] { ++FCopiedTips; };
        auto form = MakeForm<TEditImageForm>(FConfig, commands);
        form->SetEditImage(APicture);
        return form;
    }

    IPtr<TGrabwireConfig> FConfig;
    std::vector<IPtr<IUploadFile>> FUploads;
    int FCopiedTips = 0;
};

TEST_F(EditImageFormTest, TheWindow_Should_StartWithTheLastToolAndColour)
{
    const struct {
        int LastTool;
        TGraphic Expected;
    } cases[]
        = {{1, gtArrow}, {3, gtRectangle}, {10, gtNumber}, {8, gtNone}, {11, gtNone}, {42, gtNone}};
    for (const auto& c : cases) {
        FConfig->SetLastTool(c.LastTool);
        const auto form = Open();
        EXPECT_EQ(form->FEditor.Graphic(), c.Expected) << c.LastTool;
        if (c.Expected == gtNone) {
            EXPECT_TRUE(form->btnMove.isChecked()) << c.LastTool;
        } else {
            EXPECT_TRUE(form->ToolButton(c.Expected)->isChecked()) << c.LastTool;
            EXPECT_FALSE(form->btnMove.isChecked()) << c.LastTool;
        }
    }
    // A remembered colour that is none of the six buttons' gives red.
    FConfig->SetLastTool(8);
    FConfig->SetLastColor(static_cast<int32_t>(0xFF123456));
    const auto form = Open();
    EXPECT_EQ(form->FEditor.ToolColor(), PickerRed);
    EXPECT_TRUE(form->btnCPColor[5].isChecked());
}

TEST_F(EditImageFormTest, ToolButtons_Should_SelectOneToolAtATime_AndGiveItBack)
{
    FConfig->SetLastTool(11);
    const auto form = Open();
    form->btnRectangle.click();
    EXPECT_EQ(form->FEditor.Graphic(), gtRectangle);
    form->btnPen.click();
    EXPECT_EQ(form->FEditor.Graphic(), gtPen);
    EXPECT_FALSE(form->btnRectangle.isChecked());
    EXPECT_EQ(FConfig->GetLastTool(), gtPen);
    // Pressing the active tool again releases it: back to moving objects.
    form->btnPen.click();
    EXPECT_EQ(form->FEditor.Graphic(), gtNone);
    EXPECT_TRUE(form->btnMove.isChecked());
    // The colour button is there only for tools that take a colour.
    form->btnBlur.click();
    EXPECT_TRUE(form->btnColorPicker.isHidden());
    form->btnArrow.click();
    EXPECT_FALSE(form->btnColorPicker.isHidden());
}

TEST_F(EditImageFormTest, Send_Should_HandTheEngineTheSmallerFile_WithTheChoices)
{
    const struct {
        const char* Name;
        QImage Picture;
        int Format;
        const char* OrigName;
    } cases[] = {
        {"flat colours, automatic", FlatPicture(), 0, "clip.png"},
        {"photo-like, automatic", NoisyPicture(), 0, "clip.jpg"},
        {"PNG chosen", NoisyPicture(), 1, "clip.png"},
        {"JPEG chosen", FlatPicture(), 2, "clip.jpg"},
    };
    for (const auto& c : cases) {
        FUploads.clear();
        const auto form = Open(c.Picture);
        form->show();
        form->cmbQuality.setCurrentIndex(c.Format);
        form->edtCaption.setText(QStringLiteral("Window title"));
        form->cmbKeepOnServer.setCurrentIndex(2);
        form->SendAndClose();
        ASSERT_EQ(FUploads.size(), 1u) << c.Name;
        const IPtr<IUploadFile> upload = FUploads[0];
        EXPECT_EQ(upload->GetOrigName(), QString::fromLatin1(c.OrigName)) << c.Name;
        EXPECT_EQ(upload->GetCaption(), QStringLiteral("Window title"));
        EXPECT_EQ(upload->GetExpire(), 7);
        EXPECT_TRUE(QFileInfo::exists(upload->GetFilePath())) << c.Name;
        EXPECT_EQ(QImage(upload->GetFilePath()).size(), c.Picture.size()) << c.Name;
        EXPECT_TRUE(form->Sent());
        EXPECT_FALSE(form->isVisible());
        QFile::remove(upload->GetFilePath());
    }
    EXPECT_EQ(FConfig->GetLastExpire(), 2);
}

TEST_F(EditImageFormTest, CopyAndSave_Should_GiveThePicture)
{
    const auto form = Open();
    form->CopyPicture();
    EXPECT_EQ(FCopiedTips, 1);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(320, 200));

    QTemporaryDir folder;
    for (const char* name : {"shot.png", "shot.jpg", "shot.bmp"}) {
        const QString file = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(form->SavePicture(file)) << name;
        EXPECT_EQ(QImage(file).size(), QSize(320, 200)) << name;
    }
    // A folder that cannot be written: false, and nothing half-written.
    EXPECT_FALSE(form->SavePicture(folder.filePath(QStringLiteral("missing/shot.png"))));
}

TEST_F(EditImageFormTest, ResizePanel_Should_KeepTheAspect_AndReadPercentages)
{
    const auto form = Open(); // 320 x 200
    form->btnResize.click();
    ASSERT_FALSE(form->pnlResize.isHidden());
    EXPECT_EQ(form->edtWidth.text(), QStringLiteral("320"));
    EXPECT_EQ(form->tbResize.value(), 100);

    form->edtWidth.setText(QStringLiteral("50%"));
    form->SizeFieldEdited(true);
    EXPECT_EQ(form->edtHeight.text(), QStringLiteral("100"));
    EXPECT_EQ(form->tbResize.value(), 50);

    form->edtWidth.setText(QStringLiteral("16"));
    form->SizeFieldEdited(true);
    EXPECT_EQ(form->tbResize.value(), 15);
    EXPECT_EQ(form->edtHeight.text(), QStringLiteral("10"));

    form->tbResize.setValue(0);
    EXPECT_EQ(form->tbResize.value(), 25);
    EXPECT_EQ(form->edtWidth.text(), QStringLiteral("80"));
    form->tbResize.setValue(175);
    EXPECT_EQ(form->edtWidth.text(), QStringLiteral("1280"));

    form->edtWidth.setText(QStringLiteral("160"));
    form->SizeFieldEdited(true);
    form->ApplyResize();
    EXPECT_EQ(form->FEditor.Bitmap().size(), QSize(160, 100));
    EXPECT_TRUE(form->pnlResize.isHidden());
}

TEST_F(EditImageFormTest, WindowKeys_Should_Work_While_TheEditorHasTheFocus)
{
    const auto form = Open();
    form->show();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QCoreApplication::sendEvent(&form->FEditor, &copy);
    EXPECT_EQ(FCopiedTips, 1);
    QKeyEvent send(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(&form->FEditor, &send);
    ASSERT_EQ(FUploads.size(), 1u);
    EXPECT_TRUE(form->Sent());
    QFile::remove(FUploads[0]->GetFilePath());
}

TEST_F(EditImageFormTest, ResizePanel_Should_RefuseAPictureTooLargeToHold)
{
    const auto form = Open(); // 320 x 200
    form->btnResize.click();
    form->edtWidth.setText(QStringLiteral("9999%"));
    form->SizeFieldEdited(true);
    bool told = false;
    QTimer::singleShot(0, [&] {
        auto* message = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(message, nullptr);
        told = true;
        message->btnOk.click();
    });
    form->ApplyResize();
    EXPECT_TRUE(told);
    EXPECT_EQ(form->FEditor.Bitmap().size(), QSize(320, 200));
}

TEST_F(EditImageFormTest, Esc_Should_AskFirst_OnlyAfterTenMinutes)
{
    const auto escape = [](QWidget& AForm) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&AForm, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&AForm, &release);
    };
    {
        const auto form = Open();
        form->show();
        EXPECT_TRUE(form->CanCloseQuietly());
        escape(*form);
        EXPECT_FALSE(form->isVisible());
    }
    for (const bool confirm : {false, true}) {
        const auto form = Open();
        form->show();
        form->ExpireCanClose();
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* question = dynamic_cast<TConfirmForm*>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr);
            asked = true;
            (confirm ? question->btnOk : question->btnCancel).click();
        });
        escape(*form);
        EXPECT_TRUE(asked);
        EXPECT_EQ(form->isVisible(), !confirm) << confirm;
        EXPECT_FALSE(form->EscPressed());
        // The close button never asks.
        if (!confirm) {
            form->btnClose.click();
            EXPECT_FALSE(form->isVisible());
        }
    }
}

} // namespace
} // namespace grabwire
