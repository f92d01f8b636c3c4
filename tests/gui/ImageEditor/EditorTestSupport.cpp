/*
 * Creates a known picture and a ready editor for the editor tests, and turns image points into Qt
 * mouse, wheel and key events. A test takes a picture from BusyPicture, hands it to MakeEditor and
 * drives the result through TEditorInput. The input object remembers which buttons are down
 * between calls, so a press needs its matching release before later moves count as hovering.
 */
#include "EditorTestSupport.h"

#include "UI/ImageEditor/ToolParams.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace grabwire::test {

QImage BusyPicture(int AWidth, int AHeight)
{
    QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < AHeight; ++y) {
        for (int x = 0; x < AWidth; ++x) {
            // Red steps by 7 per column and green by 5 per row. Both are odd, so neither repeats
            // within 256 pixels. Pixel (10, 16) gets red 70, green 80 and blue 26. Alpha is full,
            // so premultiplying changes nothing.
            image.setPixel(x, y,
                           0xFF000000u | uint32_t((x * 7 % 256) << 16)
                               | uint32_t((y * 5 % 256) << 8) | uint32_t((x + y) % 256));
        }
    }
    return image;
}

std::unique_ptr<TImageEditor> MakeEditor(const QImage& APicture)
{
    auto editor = std::make_unique<TImageEditor>();
    // Shown, so that size changes reach the control at once.
    editor->show();
    editor->resize(400, 400);
    // Set before any object exists, so tests can rely on red and size 1 for what they draw.
    editor->SetToolColor(PickerRed);
    editor->SetToolSize(1);
    editor->SetBitmap(APicture);
    return editor;
}

QPoint TEditorInput::Client(const TPoint& AImage) const
{
    // Gives the client point of the image pixel's upper left corner at the current zoom and
    // scroll. Points outside the picture are clamped to it.
    return FEditor.BitmapToClient(AImage, true);
}

void TEditorInput::Press(const TPoint& AImage, Qt::KeyboardModifiers AMods, Qt::MouseButton AButton)
{
    FButtons |= AButton;
    QTest::mousePress(&FEditor, AButton, AMods, Client(AImage));
}

void TEditorInput::Move(const TPoint& AImage, Qt::KeyboardModifiers AMods)
{
    // A move with the buttons held, as the window system sends it during a drag.
    const QPointF local = Client(AImage);
    QMouseEvent event(QEvent::MouseMove, local, FEditor.mapToGlobal(local), Qt::NoButton, FButtons,
                      AMods);
    QApplication::sendEvent(&FEditor, &event);
}

void TEditorInput::Release(const TPoint& AImage, Qt::KeyboardModifiers AMods,
                           Qt::MouseButton AButton)
{
    // Cleared before the event is sent, so a later Move no longer reports this button as held.
    FButtons &= ~AButton;
    QTest::mouseRelease(&FEditor, AButton, AMods, Client(AImage));
}

void TEditorInput::Drag(const TPoint& AFrom, const TPoint& ATo, Qt::KeyboardModifiers AMods)
{
    Press(AFrom, AMods);
    // The halfway point makes the editor see movement before the end point is reached.
    Move((AFrom + ATo) / 2, AMods);
    Move(ATo, AMods);
    Release(ATo, AMods);
}

void TEditorInput::Click(const TPoint& AImage, Qt::KeyboardModifiers AMods)
{
    Press(AImage, AMods);
    Release(AImage, AMods);
}

void TEditorInput::Wheel(bool AUp, Qt::KeyboardModifiers AMods)
{
    const QPointF centre(FEditor.width() / 2.0, FEditor.height() / 2.0);
    // Qt counts wheel angles in eighths of a degree, so 120 is the usual notch of 15 degrees.
    QWheelEvent event(centre, FEditor.mapToGlobal(centre), QPoint(), QPoint(0, AUp ? 120 : -120),
                      Qt::NoButton, AMods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&FEditor, &event);
}

void TEditorInput::Key(Qt::Key AKey, Qt::KeyboardModifiers AMods)
{
    QTest::keyClick(&FEditor, AKey, AMods);
}

} // namespace grabwire::test
