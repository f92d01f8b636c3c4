#include "Classes/WindowManager.h"

#include <algorithm>

namespace grabwire {

TWindowRec::TWindowRec(QWidget* AWindow)
    : FWindow(AWindow)
{
}

void TWindowRec::SetNumber(int AValue)
{
    FNumber = AValue;
    if (FWindow) {
        FWindow->setWindowTitle(QStringLiteral("Grabwire (%1)").arg(AValue));
    }
}

TWindowRec& TWindowManager::Add(QWidget* AWindow)
{
    FEntries.push_back(std::make_unique<TWindowRec>(AWindow));
    TWindowRec& entry = *FEntries.back();
    // The new entry counts with its number 0, so only the other windows decide.
    entry.SetNumber(GetMaxNumber() + 1);
    return entry;
}

TWindowRec* TWindowManager::FindByWindow(const QWidget* AWindow) const
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&](const auto& AEntry) {
        return AEntry->Window() == AWindow;
    });
    return found != FEntries.end() ? found->get() : nullptr;
}

void TWindowManager::Delete(const QWidget* AWindow)
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&](const auto& AEntry) {
        return AEntry->Window() == AWindow;
    });
    if (found != FEntries.end()) {
        FEntries.erase(found);
    }
}

int TWindowManager::GetMaxNumber() const
{
    int result = 0;
    for (const auto& entry : FEntries) {
        result = std::max(result, entry->Number());
    }
    return result;
}

TWindowManager& WindowManager()
{
    static TWindowManager manager;
    return manager;
}

} // namespace grabwire
