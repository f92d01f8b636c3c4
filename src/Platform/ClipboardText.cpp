#include "Platform/ClipboardText.h"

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
        if (QClipboard* clipboard = Clipboard()) {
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
        if (QClipboard* clipboard = Clipboard()) {
            text = clipboard->text();
        }
    });
    return text;
}

} // namespace grabwire
