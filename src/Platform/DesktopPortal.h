#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QEventLoop;

namespace grabwire {

// The answer of a desktop portal request: Response 0 is success, 1 the user cancelled, 2 any
// other end; Error is set when the request never got that far (no portal, refused call).
struct TPortalAnswer {
    uint Response = 2;
    QVariantMap Results;
    QString Error;

    bool Succeeded() const { return Error.isEmpty() && Response == 0; }
};

// Receives the Response signal of one request and ends its wait (used by CallPortalRequest).
class TPortalResponse final : public QObject {
    Q_OBJECT

public:
    explicit TPortalResponse(QEventLoop& ALoop)
        : FLoop(ALoop)
    {
    }

    bool Answered = false;
    uint Response = 2;
    QVariantMap Results;

public Q_SLOTS:
    void OnResponse(uint AResponse, const QVariantMap& AResults);

private:
    QEventLoop& FLoop;
};

// Calls AMethod of AInterface on the desktop portal (session bus) with AArguments, the last of
// which must be the options map (a fresh "handle_token" is put into it), and waits in a local
// event loop for the request's Response signal. Main thread only.
TPortalAnswer CallPortalRequest(const QString& AInterface, const QString& AMethod,
                                QVariantList AArguments);

// Whether the desktop portal offers AInterface (e.g. "org.freedesktop.portal.GlobalShortcuts").
bool PortalOffers(const QString& AInterface);

// The whole desktop through the Screenshot portal; AInteractive lets the desktop ask the user
// what to take, where it can. The portal's file is read and then deleted. A null picture with
// AError set when the portal is missing, refuses or its file cannot be read.
QImage PortalScreenshot(bool AInteractive, QString& AError);

// What the user is told when the desktop gives no screenshot (AError: the reason).
QString NoScreenshotText(const QString& AError);

} // namespace grabwire
