// The image edit window on the offscreen platform: the tools it starts with, the picture it is
// given, what Send hands the engine, copy and save, the resize panel's arithmetic, and the
// question before Esc throws away much work.

#include "UI/EditImageForm.h"

#include "UI/DialogForms.h"

#include "Classes/Config.h"
#include "TestEnvironment.h"
#include "UI/ImageEditor/GraphicObjectList.h"
#include "UI/ImageEditor/TextTools.h"
#include "UI/ImageEditor/ToolParams.h"
#include "Utils/BitmapFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSemaphore>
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

// The user's hand on a widget: presses, drags and keys sent as the window system sends them.
void Mouse(QWidget& AWidget, QEvent::Type AType, const QPoint& AAt, Qt::MouseButtons AHeld)
{
    const QPointF global = AWidget.mapToGlobal(QPointF(AAt));
    QMouseEvent event(AType, QPointF(AAt), global,
                      AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, AHeld,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&AWidget, &event);
}

void Drag(QWidget& AWidget, const QPoint& AFrom, const QPoint& ATo)
{
    Mouse(AWidget, QEvent::MouseButtonPress, AFrom, Qt::LeftButton);
    Mouse(AWidget, QEvent::MouseMove, (AFrom + ATo) / 2, Qt::LeftButton);
    Mouse(AWidget, QEvent::MouseMove, ATo, Qt::LeftButton);
    Mouse(AWidget, QEvent::MouseButtonRelease, ATo, Qt::NoButton);
}

void Key(QWidget& AWidget, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier,
         const QString& AText = QString())
{
    QKeyEvent press(QEvent::KeyPress, AKey, AModifiers, AText);
    QCoreApplication::sendEvent(&AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers, AText);
    QCoreApplication::sendEvent(&AWidget, &release);
}

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject {
public:
    int Presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        Presses += AEvent->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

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

namespace grabwire {
namespace {

// The middle of the editor, where the picture lies.
QPoint Middle(const TEditImageForm& AForm)
{
    return AForm.FEditor.rect().center();
}

TEST_F(EditImageFormTest, DragInThePicture_Should_Draw_AndNeverReachTheWindow)
{
    FConfig->SetLastTool(gtRectangle);
    const auto form = Open();
    form->show();
    PressCounter background;
    form->pnlBG.installEventFilter(&background);
    const QPoint middle = Middle(*form);
    Drag(form->FEditor, middle - QPoint(40, 30), middle + QPoint(40, 30));
    EXPECT_EQ(background.Presses, 0) << "the press climbed to the window, which moves itself";
    EXPECT_EQ(form->FEditor.GraphicObjectList().Count(), 1);
    form->pnlBG.removeEventFilter(&background);
}

TEST_F(EditImageFormTest, Esc_Should_Close_AfterAClickInThePicture)
{
    FConfig->SetLastTool(11);
    const auto form = Open();
    form->show();
    const QPoint middle = Middle(*form);
    Mouse(form->FEditor, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Mouse(form->FEditor, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    Key(form->FEditor, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->EscPressed());
}

TEST_F(EditImageFormTest, TypingAText_Should_KeepItsKeys_AndEscEndsTheTypingFirst)
{
    FConfig->SetLastTool(gtText);
    const auto form = Open();
    form->show();
    const QPoint middle = Middle(*form);
    Mouse(form->FEditor, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Mouse(form->FEditor, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    ASSERT_TRUE(form->EditingText());
    for (const char* letter : {"a", "b", "c"}) {
        Key(form->FEditor, Qt::Key_A + (letter[0] - 'a'), Qt::NoModifier,
            QString::fromLatin1(letter));
    }
    auto* text = dynamic_cast<TGOText*>(form->FEditor.SelectedObject());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), QStringLiteral("abc"));

    // Ctrl+A and Ctrl+C copy the text, not the picture.
    QApplication::clipboard()->clear();
    Key(form->FEditor, Qt::Key_A, Qt::ControlModifier);
    Key(form->FEditor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(FCopiedTips, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    // Ctrl+X cuts it, Ctrl+Z brings the typing back step by step, Ctrl+V pastes.
    Key(form->FEditor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(text->Text(), QString());
    Key(form->FEditor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->Text(), QStringLiteral("abc"));
    Key(form->FEditor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text->Text(), QStringLiteral("ab"));
    Key(form->FEditor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text->Text(), QStringLiteral("ababc"));
    EXPECT_EQ(form->FEditor.GraphicObjectList().Count(), 1);

    // Esc ends the typing and the window stays; the next Esc closes it.
    Key(form->FEditor, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->EditingText());
    EXPECT_FALSE(form->EscPressed());
    Key(form->FEditor, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(EditImageFormTest, ToolState_Should_ShowExactlyOneActiveButton)
{
    FConfig->SetLastTool(gtArrow);
    const auto form = Open();
    const auto active = [&form] {
        std::vector<QString> names;
        for (QPushButton* button :
             {&form->btnMove, &form->btnArrow, &form->btnSimpleText, &form->btnText,
              &form->btnNumber, &form->btnLine, &form->btnRectangle, &form->btnEllipse,
              &form->btnMarker, &form->btnPen, &form->btnBlur, &form->btnCrop}) {
            if (button->isChecked()) {
                names.push_back(button->objectName());
            }
        }
        return names;
    };
    using Names = std::vector<QString>;
    EXPECT_EQ(active(), Names{QStringLiteral("btnArrow")});
    form->btnMove.click();
    EXPECT_EQ(form->FEditor.Graphic(), gtNone);
    EXPECT_EQ(active(), Names{QStringLiteral("btnMove")});
    // The tool pressed after Move is active at the first click.
    form->btnArrow.click();
    EXPECT_EQ(form->FEditor.Graphic(), gtArrow);
    EXPECT_EQ(active(), Names{QStringLiteral("btnArrow")});

    // A Ctrl-press grabs a line drawn earlier and switches to moving.
    form->show();
    form->btnLine.click();
    const QPoint middle = Middle(*form);
    Drag(form->FEditor, middle - QPoint(50, 0), middle + QPoint(50, 0));
    ASSERT_EQ(form->FEditor.GraphicObjectList().Count(), 1);
    form->btnArrow.click();
    form->FEditor.Controller().SelectAll(false);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(middle),
                      form->FEditor.mapToGlobal(QPointF(middle)), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QCoreApplication::sendEvent(&form->FEditor, &press);
    Mouse(form->FEditor, QEvent::MouseButtonRelease, middle, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->FEditor.Graphic(), gtNone);
    EXPECT_EQ(active(), Names{QStringLiteral("btnMove")});
}

TEST_F(EditImageFormTest, PastingALargerPicture_Should_AskAndDoWhatTheAnswerSays)
{
    EXPECT_EQ(BigImageAnswer(mrYes), biaYes);
    EXPECT_EQ(BigImageAnswer(mrNo), biaCancel);
    EXPECT_EQ(BigImageAnswer(mrCancel), biaNo);
    EXPECT_EQ(BigImageAnswer(mrNone), biaNo);

    const struct {
        const char* Name;
        std::function<void(TConfirmBigImageForm&)> Answer;
        QSize Canvas;
        int Objects;
    } cases[] = {
        {"YES enlarges", [](TConfirmBigImageForm& AQ) { AQ.btnOk.click(); }, QSize(400, 300), 1},
        {"NO pastes as it is", [](TConfirmBigImageForm& AQ) { AQ.btnNo.click(); }, QSize(320, 200),
         1},
        {"Cancel pastes nothing", [](TConfirmBigImageForm& AQ) { AQ.btnCancel.click(); },
         QSize(320, 200), 0},
        {"the close box pastes as it is", [](TConfirmBigImageForm& AQ) { AQ.btnClose.click(); },
         QSize(320, 200), 1},
    };
    for (const auto& c : cases) {
        FConfig->SetLastTool(11);
        const auto form = Open();
        form->show();
        const QString sizeLine = form->lblImageInfo.text();
        QImage pasted(400, 300, QImage::Format_RGB32);
        pasted.fill(Qt::yellow);
        QApplication::clipboard()->setImage(pasted);
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* question = dynamic_cast<TConfirmBigImageForm*>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr) << c.Name;
            asked = true;
            c.Answer(*question);
        });
        Key(form->FEditor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(asked) << c.Name;
        EXPECT_EQ(form->FEditor.Bitmap().size(), c.Canvas) << c.Name;
        EXPECT_EQ(form->FEditor.GraphicObjectList().Count(), c.Objects) << c.Name;
        if (c.Canvas != QSize(320, 200)) {
            EXPECT_NE(form->lblImageInfo.text(), sizeLine) << c.Name;
            EXPECT_TRUE(form->lblImageInfo.text().contains(QStringLiteral("400x300"))) << c.Name;
        }
    }
}

TEST_F(EditImageFormTest, SizePreview_Should_ShowTheDimensionsAtOnce_AndOnlyTheLatestEncoding)
{
    const auto form = Open(NoisyPicture());
    TSizePreview& preview = form->SizePreview();
    const auto settled = [&] {
        preview.WaitForIdle();
        QCoreApplication::processEvents();
        return form->lblImageInfo.text();
    };
    const QString automatic = settled();
    EXPECT_TRUE(automatic.contains(QStringLiteral("320x200 px"))) << automatic.toStdString();
    EXPECT_FALSE(automatic.contains(u'\u2026'));

    // The edit returns before the encoder has run: the dimensions show, the size is pending.
    form->cmbQuality.setCurrentIndex(ufPNG);
    EXPECT_TRUE(form->lblImageInfo.text().contains(QStringLiteral("320x200 px")));
    EXPECT_TRUE(form->lblImageInfo.text().endsWith(u'\u2026'));
    // A result of an earlier request that arrives late is dropped.
    const uint64_t latest = preview.Generation();
    EXPECT_FALSE(preview.Deliver({latest - 1, QSize(1, 1), false, 1, {}}));
    EXPECT_TRUE(form->lblImageInfo.text().endsWith(u'\u2026'));
    const QString png = settled();
    EXPECT_EQ(form->lblImageFormat.text(), QStringLiteral("PNG"));
    EXPECT_TRUE(png.contains(QStringLiteral("320x200 px"))) << png.toStdString();
    EXPECT_FALSE(png.contains(u'\u2026'));
    EXPECT_EQ(preview.Generation(), latest);
}

TEST(SizePreviewTest, RequestsInARow_Should_DeliverOnlyTheLast_AndTellAWriteFailure)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    TSizePreview preview;
    std::vector<TSizePreviewResult> delivered;
    preview.OnResult = [&](const TSizePreviewResult& AResult) { delivered.push_back(AResult); };
    const QString folder = QDir::tempPath();
    for (int i = 0; i < 3; ++i) {
        preview.Request(picture, ufPNG, folder, 100);
    }
    preview.WaitForIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].Generation, preview.Generation());
    EXPECT_EQ(delivered[0].Size, picture.size());
    EXPECT_GT(delivered[0].Bytes, 0);
    EXPECT_FALSE(delivered[0].Jpeg);
    EXPECT_TRUE(delivered[0].Error.isEmpty());

    // A folder that cannot be written: an error, and no size.
    const TSizePreviewResult failed
        = MeasureEncodedSize(picture, ufJPEG, QStringLiteral("/nonexistent/grabwire"), 90);
    EXPECT_FALSE(failed.Error.isEmpty());
    EXPECT_EQ(failed.Bytes, 0);
}

// A picture the window keeps changing is taken for the encoder only when the encoder is free, so
// it is never shared with a waiting encoding (a change would then copy it on the window's thread).
TEST(SizePreviewTest, ARequestDuringAnEncoding_Should_TakeItsPictureWhenTheEncodingEnds)
{
    TSizePreview preview;
    std::vector<TSizePreviewResult> delivered;
    preview.OnResult = [&](const TSizePreviewResult& AResult) { delivered.push_back(AResult); };
    const QString folder = QDir::tempPath();
    QSemaphore started;
    QSemaphore release;
    preview.Request(
        [&] {
            return TPictureJob([&] {
                started.release();
                release.acquire();
                return QImage(40, 30, QImage::Format_RGB32);
            });
        },
        ufPNG, folder, 100);
    started.acquire();
    std::vector<QSize> taken;
    for (const QSize size : {QSize(20, 10), QSize(30, 20)}) {
        preview.Request(
            [&taken, size] {
                taken.push_back(size);
                return TPictureJob([size] { return QImage(size, QImage::Format_RGB32); });
            },
            ufPNG, folder, 100);
    }
    EXPECT_TRUE(taken.empty());
    release.release();
    preview.WaitForIdle();
    // Only the latest was taken, after the first encoding, and only its result shown.
    EXPECT_EQ(taken, std::vector<QSize>{QSize(30, 20)});
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].Size, QSize(30, 20));
    EXPECT_EQ(delivered[0].Generation, preview.Generation());
}

TEST_F(EditImageFormTest, JpegQuality_Should_FollowTheSetting)
{
    const struct {
        int32_t Setting;
        int Quality;
    } qualities[] = {{8, 100}, {1, 100}, {0, 0}, {-3, 0}, {1000000000, 100}};
    for (const auto& q : qualities) {
        EXPECT_EQ(JpegQualityOf(q.Setting), q.Quality) << q.Setting;
    }
    // The window writes its JPEG with the setting: the lowest quality makes a far smaller file.
    std::vector<qint64> sizes;
    for (const int32_t setting : {1, 0}) {
        FUploads.clear();
        FConfig->SetUploadQuality(setting);
        const auto form = Open(NoisyPicture());
        form->show();
        form->cmbQuality.setCurrentIndex(ufJPEG);
        form->SendAndClose();
        ASSERT_EQ(FUploads.size(), 1u);
        sizes.push_back(QFileInfo(FUploads[0]->GetFilePath()).size());
        QFile::remove(FUploads[0]->GetFilePath());
    }
    EXPECT_LT(sizes[1] * 3, sizes[0]);
}

} // namespace
} // namespace grabwire

namespace grabwire {
namespace {

TEST_F(EditImageFormTest, SettingsPanel_Should_HoldAllItsFields_AboveTheBottomBar)
{
    const auto form = Open();
    form->show();
    form->btnSettings.click();
    ASSERT_TRUE(form->pnlSettings.isVisible());
    const QRect panel = form->pnlSettings.geometry();
    EXPECT_LE(panel.bottom(), form->pnlBottom.geometry().top());
    EXPECT_GE(panel.top(), 0);
    for (const QWidget* field :
         {static_cast<QWidget*>(&form->cmbServer), static_cast<QWidget*>(&form->cmbQuality),
          static_cast<QWidget*>(&form->edtPassword)}) {
        const QRect inPanel = field->geometry();
        EXPECT_TRUE(form->pnlSettings.rect().contains(inPanel))
            << field->objectName().toStdString();
        EXPECT_GE(inPanel.height(), field->sizeHint().height())
            << field->objectName().toStdString();
    }
}

} // namespace
} // namespace grabwire
