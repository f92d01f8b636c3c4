#include "Platform/ClipboardText.h"

#include "Platform/WaylandClipboard.h"
#include "Platform/WaylandSession.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"

#include <QClipboard>
#include <QGuiApplication>

namespace grabwire {

namespace {

QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        ? QGuiApplication::clipboard()
        : nullptr;
}

} // namespace

void SetClipboardText(const QString& AText)
{
    Synchronize([&AText] {
        // A Wayland compositor takes the clipboard only from the window with the focus, and a
        // finished upload has none of ours: the compositor's own tool sets it instead.
        if (QtOnWayland()) {
            WaylandCopy(AText.toUtf8(), QStringLiteral("text/plain;charset=utf-8"));
        } else if (QClipboard* clipboard = Clipboard()) {
            clipboard->setText(AText);
        } else {
            VxLog(QStringLiteral("SetClipboardText: no clipboard without a GUI application"));
        }
    });
}

QString GetClipboardText()
{
    QString text;
    Synchronize([&text] {
        if (QtOnWayland()) {
            text = QString::fromUtf8(WaylandPaste(QStringLiteral("text")));
        } else if (QClipboard* clipboard = Clipboard()) {
            text = clipboard->text();
        }
    });
    return text;
}

} // namespace grabwire
