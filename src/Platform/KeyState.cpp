/*
 * Answers modifier-key queries from one shared override slot when it is set, else from the live
 * keyboard; nested override objects must end in reverse order to restore the slot correctly.
 */
#include "Platform/KeyState.h"

#include <QGuiApplication>

namespace grabwire {

namespace {

std::optional<Qt::KeyboardModifiers>& Override()
{
    static std::optional<Qt::KeyboardModifiers> value;
    return value;
}

} // namespace

Qt::KeyboardModifiers CurrentModifiers()
{
    if (const auto& fixed = Override()) {
        return *fixed;
    }
    // Without a QGuiApplication there is no keyboard to query, so no key counts as held.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return Qt::NoModifier;
    }
    return QGuiApplication::queryKeyboardModifiers();
}

bool IsShiftDown()
{
    return CurrentModifiers().testFlag(Qt::ShiftModifier);
}
bool IsCtrlDown()
{
    return CurrentModifiers().testFlag(Qt::ControlModifier);
}
bool IsAltDown()
{
    return CurrentModifiers().testFlag(Qt::AltModifier);
}

TKeyStateOverride::TKeyStateOverride(Qt::KeyboardModifiers AModifiers)
    : FPrevious(Override())
{
    Override() = AModifiers;
}

TKeyStateOverride::~TKeyStateOverride()
{
    Override() = FPrevious;
}

void TKeyStateOverride::Set(Qt::KeyboardModifiers AModifiers)
{
    // FPrevious stays untouched, so the destructor still restores the state from before
    // construction.
    Override() = AModifiers;
}

} // namespace grabwire
