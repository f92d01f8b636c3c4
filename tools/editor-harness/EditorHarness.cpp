// The editor control alone in a window. Keys (with Ctrl, so that plain keys still type into
// text objects): F1..F12 pick the tools, Ctrl+Z undo, Ctrl+Y redo, Ctrl+D duplicate,
// Ctrl+Shift+1..3 tool size, Ctrl+Shift+C cycle colours, Ctrl+S save the flattened picture as
// IMAGE.out.png (or $GRABWIRE_HARNESS_OUTPUT), Ctrl+Shift+X crop tool, Ctrl+R resize to half. The
// window title shows the tool, the zoom and the history.
#include "UI/ImageEditor/ImageEditor.h"
#include "UI/ImageEditor/ToolParams.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>

#include <array>

namespace grabwire {
namespace {

// Indexed by the distance from F1: F1 is entry 0 and gives gtNone, F4 gives gtPen, F12 gives
// gtCrop. HandleKey looks up these twelve keys without a further bounds check, so the size must
// stay 12.
constexpr std::array<TGraphic, 12> FunctionKeyTools{gtNone,      gtLine,    gtArrow,       gtPen,
                                                    gtRectangle, gtEllipse, gtTextBalloon, gtMarker,
                                                    gtBlur,      gtText,    gtNumber,      gtCrop};
constexpr std::array<TAlphaColor, 6> Colors{PickerRed,   PickerBlack,  PickerBlue,
                                            PickerGreen, PickerYellow, PickerGray};

// Wraps one TImageEditor, turns keys into calls on it and shows its state in the title, which is
// refreshed by the editor's callbacks and after each handled key.
class THarnessWindow : public QMainWindow {
public:
    THarnessWindow(const QImage& AImage, QString AOutput)
        : FOutput(std::move(AOutput))
    {
        FEditor = new TImageEditor(this);
        setCentralWidget(FEditor);
        FEditor->SetToolColor(DefaultToolColor);
        FEditor->SetToolSize(1);
        // Set before the callbacks are, so loading the picture triggers no title update; the call
        // at the end of the constructor shows the first state.
        FEditor->SetBitmap(AImage);
        FEditor->SetOnScale([this] { UpdateTitle(); });
        FEditor->SetOnObjectListChange([this] { UpdateTitle(); });
        FEditor->SetOnBigImageQuestion([this] {
            const auto answer = QMessageBox::question(
                this, QStringLiteral("Paste"),
                QStringLiteral("The pasted picture is larger. Enlarge the canvas?"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            return answer == QMessageBox::Yes ? biaYes
                : answer == QMessageBox::No   ? biaNo
                                              : biaCancel;
        });
        resize(1000, 700);
        UpdateTitle();
        FEditor->setFocus();
    }

protected:
    bool event(QEvent* AEvent) override
    {
        // Qt sends ShortcutOverride ahead of the key press and passes it up from the focused
        // widget if that does not accept it, so the window sees keys while the editor has the
        // focus. Accepting it keeps Qt from matching the key against shortcuts.
        if (AEvent->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(AEvent);
            if (HandleKey(*key)) {
                key->accept();
                return true;
            }
        }
        return QMainWindow::event(AEvent);
    }

private:
    // Returns true once a key has been matched to a command, even if the command found nothing to
    // do, such as a duplicate that yields no copy. For other keys it returns false and changes
    // nothing.
    bool HandleKey(const QKeyEvent& AKey)
    {
        const int key = AKey.key();
        // The modifiers are compared exactly, so Ctrl+Shift+Z does not undo. The function keys are
        // matched without looking at them.
        const Qt::KeyboardModifiers mods = AKey.modifiers();
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
            FEditor->SetGraphic(FunctionKeyTools[std::size_t(key - Qt::Key_F1)]);
        } else if (mods == Qt::ControlModifier && key == Qt::Key_Z) {
            FEditor->Undo();
        } else if (mods == Qt::ControlModifier && key == Qt::Key_Y) {
            FEditor->Redo();
        } else if (mods == Qt::ControlModifier && key == Qt::Key_D) {
            if (TGraphicObj* copy = FEditor->DuplicateSelectedObject(true)) {
                copy->SetCompleted(true);
                copy->SetSelected(true);
            }
        } else if (mods == Qt::ControlModifier && key == Qt::Key_S) {
            // Without a format argument, save chooses one from the file extension, so the output
            // name also decides the format.
            FEditor->GetAsBitmap().save(FOutput);
        } else if (mods == Qt::ControlModifier && key == Qt::Key_R) {
            // Works from the current size, so each press halves again: 800 by 600, then 400 by
            // 300, then 200 by 150.
            FEditor->ResizeImage(FEditor->Bitmap().size() / 2);
        } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key >= Qt::Key_1
                   && key <= Qt::Key_3) {
            FEditor->SetToolSize(uint8_t(key - Qt::Key_0));
        } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_C) {
            // Moves on before choosing, so the first press gives entry 1, PickerBlack, and the
            // sixth wraps from 5 to 0, PickerRed.
            FColor = (FColor + 1) % Colors.size();
            FEditor->SetToolColor(Colors[FColor]);
        } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_X) {
            FEditor->SetGraphic(gtCrop);
        } else {
            return false;
        }
        UpdateTitle();
        return true;
    }

    void UpdateTitle()
    {
        setWindowTitle(QStringLiteral("editor harness: tool %1 size %2 zoom %3 objects %4 undo %5")
                           .arg(int(FEditor->Graphic()))
                           .arg(int(FEditor->ToolSize()))
                           .arg(double(FEditor->Scale()))
                           .arg(FEditor->GraphicObjectList().Count())
                           .arg(FEditor->CanUndo() ? QStringLiteral("yes") : QStringLiteral("no")));
    }

    TImageEditor* FEditor = nullptr;
    QString FOutput;
    std::size_t FColor = 0;
};

} // namespace
} // namespace grabwire

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QImage image;
    QString output = QStringLiteral("editor-harness.out.png");
    if (argc > 1) {
        // A file that cannot be loaded leaves the image null and leads to the test card below, but
        // the output name still comes from the argument: shot.jpg gives shot.jpg.out.png.
        image.load(QString::fromLocal8Bit(argv[1]));
        output = QString::fromLocal8Bit(argv[1]) + QStringLiteral(".out.png");
    }
    // Scripts ask for a plain format they can read back, such as ".ppm".
    if (const QString path = qEnvironmentVariable("GRABWIRE_HARNESS_OUTPUT"); !path.isEmpty()) {
        output = path;
    }
    if (image.isNull()) {
        // Without a picture, a test card: a gradient with a grid.
        image = QImage(800, 600, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool grid = x % 50 == 0 || y % 50 == 0;
                // Grid lines lie at multiples of 50. Elsewhere red grows with x and green with y:
                // at x 425, y 310 they are 135 and 131. The colours are opaque, so their
                // premultiplied values are the same as the plain ones.
                image.setPixel(x, y, grid ? 0xFF808080 : qRgb(x * 255 / 800, y * 255 / 600, 160));
            }
        }
    }
    grabwire::THarnessWindow window(image, output);
    window.show();
    return app.exec();
}
