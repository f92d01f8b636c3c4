#include "UI/ImageEditor/ImageEditor.h"

#include "UI/ImageEditor/EditorKeys.h"
#include "UI/ImageEditor/ToolCursors.h"
#include "Utils/Graphics.h"
#include "Utils/Logger.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace grabwire {

namespace {

std::optional<TMouseButton> EditorButton(Qt::MouseButton AButton)
{
    switch (AButton) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return std::nullopt;
    }
}

uint16_t EditorKeyCode(int AKey)
{
    if (AKey >= Qt::Key_0 && AKey <= Qt::Key_9) {
        return uint16_t(48 + AKey - Qt::Key_0);
    }
    if (AKey >= Qt::Key_A && AKey <= Qt::Key_Z) {
        return uint16_t(65 + AKey - Qt::Key_A);
    }
    switch (AKey) {
    case Qt::Key_Backspace:
        return vkBack;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vkReturn;
    case Qt::Key_Escape:
        return vkEscape;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return vkPrior;
    case Qt::Key_PageDown:
        return vkNext;
    case Qt::Key_End:
        return vkEnd;
    case Qt::Key_Home:
        return vkHome;
    case Qt::Key_Left:
        return vkLeft;
    case Qt::Key_Up:
        return vkUp;
    case Qt::Key_Right:
        return vkRight;
    case Qt::Key_Down:
        return vkDown;
    case Qt::Key_Delete:
        return vkDelete;
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Minus:
        return 109;
    case Qt::Key_Slash:
        return 111;
    default:
        return 0;
    }
}

} // namespace

void KeyEventToEditorKey(const QKeyEvent& AEvent, uint16_t& AKey, QChar& AKeyChar)
{
    AKey = 0;
    AKeyChar = QChar();
    const Qt::KeyboardModifiers mods
        = AEvent.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = AEvent.text();
    const bool editingKey = AEvent.key() == Qt::Key_Return || AEvent.key() == Qt::Key_Enter
        || AEvent.key() == Qt::Key_Backspace || AEvent.key() == Qt::Key_Delete
        || AEvent.key() == Qt::Key_Escape || AEvent.key() == Qt::Key_Tab;
    if (mods == Qt::NoModifier && !editingKey && text.size() == 1 && text[0].isPrint()) {
        AKeyChar = text[0];
        return;
    }
    AKey = EditorKeyCode(AEvent.key());
}

TImageEditor::TImageEditor(QWidget* AParent)
    : QWidget(AParent)
    , FController(std::make_unique<TEditorController>(static_cast<IEditorSurface&>(*this)))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(305, 305);
    FController->SetClientSize(size());
}

TImageEditor::~TImageEditor() = default;

bool TImageEditor::NormalizeRect(TRect& R)
{
    const TRect n = R.Normalized();
    const bool swapped = !(n == R);
    R = n;
    return swapped;
}

void TImageEditor::ShowCursor(TEditorCursor ACursor, TGraphic ATool, uint8_t ASize)
{
    FShownCursor = ACursor;
    switch (ACursor) {
    case ecArrow:
        setCursor(Qt::ArrowCursor);
        break;
    case ecHand:
        setCursor(Qt::PointingHandCursor);
        break;
    case ecSizeAll:
        setCursor(Qt::SizeAllCursor);
        break;
    case ecCross:
        setCursor(Qt::CrossCursor);
        break;
    case ecTool: {
        const auto key = std::make_pair(int(ATool), int(ASize));
        auto found = FToolCursors.find(key);
        if (found == FToolCursors.end()) {
            found = FToolCursors.emplace(key, ToolCursor(ATool, ASize)).first;
        }
        setCursor(found->second);
        break;
    }
    }
}

void TImageEditor::paintEvent(QPaintEvent* /*AEvent*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    TEditorController& c = *FController;
    if (c.Bitmap().isNull()) {
        return;
    }
    const QRect source = c.VisibleArea();
    if (source.isEmpty()) {
        return;
    }
    const QImage* shown = nullptr;
    Guarded("TImageEditor.Paint", [&] { shown = &c.ComposeForScreen(source); });
    if (!shown) {
        return;
    }
    QImage guided;
    TPoint guide;
    if (c.CropGuide(guide)) {
        try {
            guided = *shown;
            DrawSelectionLineH(guided, 0, guided.width() - 1, guide.y());
            DrawSelectionLineV(guided, 0, guided.height() - 1, guide.x());
            shown = &guided;
        } catch (const std::exception& E) {
            VxLogException(E, QStringLiteral("TImageEditor.Paint"));
        }
    }
    // Placed exactly where the mapping puts its pixels, so knots and hit areas line up with the
    // picture at any zoom and scroll position.
    const double s = c.GetScale();
    const TPoint origin
        = c.View().TopLeft() - TPoint(c.View().HScroll().Current, c.View().VScroll().Current);
    const QRectF target(origin.x() + source.left() * s, origin.y() + source.top() * s,
                        source.width() * s, source.height() * s);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(1.0);
    painter.drawImage(target, *shown, source);
    c.ScrollingPainted();
}

void TImageEditor::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    FController->SetClientSize(size());
}

void TImageEditor::mousePressEvent(QMouseEvent* AEvent)
{
    if (const auto button = EditorButton(AEvent->button())) {
        Guarded(" TImageEditor.MouseDown ", [&] {
            FController->MouseDown(*button, AEvent->modifiers(), AEvent->position().x(),
                                   AEvent->position().y());
        });
    }
    // The press is the editor's: passed on, it would reach the window, which moves itself on
    // presses that no control takes. The window follows the editor's mouse through its filter.
    AEvent->accept();
}

void TImageEditor::mouseMoveEvent(QMouseEvent* AEvent)
{
    FController->MouseMove(AEvent->modifiers(), AEvent->position().x(), AEvent->position().y());
    AEvent->accept();
}

void TImageEditor::mouseReleaseEvent(QMouseEvent* AEvent)
{
    const auto button = EditorButton(AEvent->button());
    if (button) {
        Guarded(" TImageEditor.MouseUp ", [&] {
            FController->MouseUp(*button, AEvent->modifiers(), AEvent->position().x(),
                                 AEvent->position().y());
        });
    }
    AEvent->accept();
}

void TImageEditor::wheelEvent(QWheelEvent* AEvent)
{
    const int delta
        = AEvent->angleDelta().y() != 0 ? AEvent->angleDelta().y() : AEvent->angleDelta().x();
    Guarded(" TImageEditor.MouseWheel ",
            [&] { FController->MouseWheel(AEvent->modifiers(), delta); });
    AEvent->accept();
}

void TImageEditor::keyPressEvent(QKeyEvent* AEvent)
{
    uint16_t key = 0;
    QChar keyChar;
    KeyEventToEditorKey(*AEvent, key, keyChar);
    if (key == 0 && keyChar.isNull()) {
        QWidget::keyPressEvent(AEvent);
        return;
    }
    Guarded(" TImageEditor.KeyDown ",
            [&] { FController->KeyDown(key, keyChar, AEvent->modifiers()); });
    AEvent->accept();
}

void TImageEditor::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    FActive = true;
    if (FOnActiveChange) {
        FOnActiveChange();
    }
}

void TImageEditor::enterEvent(QEnterEvent* AEvent)
{
    QWidget::enterEvent(AEvent);
    FController->MouseEnter();
}

} // namespace grabwire
