#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

namespace grabwire {

// Takes the links the program hands to the browser (install with QDesktopServices::setUrlHandler
// and the slot "Open").
class TUrlCatcher final : public QObject {
    Q_OBJECT

public:
    explicit TUrlCatcher(std::function<void(const QUrl&)> AOnOpen)
        : FOnOpen(std::move(AOnOpen))
    {
    }

public Q_SLOTS:
    void Open(const QUrl& AUrl) { FOnOpen(AUrl); }

private:
    std::function<void(const QUrl&)> FOnOpen;
};

} // namespace grabwire
