#pragma once

#include <QObject>

class QSocketNotifier;

namespace grabwire {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so the program closes in the
// same orderly way as when its main window closes. One instance per process, kept until the
// shutdown is over: from its end on, both signals are ignored.
class TTerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TTerminationSignals(QObject* AParent = nullptr);
    ~TTerminationSignals() override;

Q_SIGNALS:
    void Terminate();

private:
    void HandleWakeUp();

    QSocketNotifier* FNotifier = nullptr;
};

} // namespace grabwire
