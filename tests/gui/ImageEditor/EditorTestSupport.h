#pragma once

#include "UI/ImageEditor/ImageEditor.h"

#include <QImage>
#include <QPoint>

#include <memory>

namespace grabwire::test {

// A picture with detail everywhere, so a misplaced pixel shows.
QImage BusyPicture(int AWidth, int AHeight);

// A shown editor control of 400 x 400 with a picture, red tool colour and size 1.
std::unique_ptr<TImageEditor> MakeEditor(const QImage& APicture);

// Real input events at image points (mapped to the client through the editor).
class TEditorInput {
public:
    explicit TEditorInput(TImageEditor& AEditor)
        : FEditor(AEditor)
    {
    }
    QPoint Client(const TPoint& AImage) const;
    void Press(const TPoint& AImage, Qt::KeyboardModifiers AMods = {},
               Qt::MouseButton AButton = Qt::LeftButton);
    void Move(const TPoint& AImage, Qt::KeyboardModifiers AMods = {});
    void Release(const TPoint& AImage, Qt::KeyboardModifiers AMods = {},
                 Qt::MouseButton AButton = Qt::LeftButton);
    // Press, a move on the way and release.
    void Drag(const TPoint& AFrom, const TPoint& ATo, Qt::KeyboardModifiers AMods = {});
    void Click(const TPoint& AImage, Qt::KeyboardModifiers AMods = {});
    // One wheel notch (up when AUp) at the control's centre.
    void Wheel(bool AUp, Qt::KeyboardModifiers AMods);
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AMods = {});

private:
    TImageEditor& FEditor;
    Qt::MouseButtons FButtons;
};

} // namespace grabwire::test
