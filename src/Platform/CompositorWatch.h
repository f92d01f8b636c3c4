#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace grabwire {

// Whether a compositing manager runs on the X screen the program draws on: the owner of the
// screen's "_NET_WM_CM_S<n>" selection. The watch follows a manager that starts or stops while
// the program runs (the X server tells it of every new owner of the selection). Where Qt does
// not draw on X11 (offscreen, Wayland) there is none to ask, and the answer is "no compositor".
// Main thread only.
class TCompositorWatch final : public QObject {
    Q_OBJECT

public:
    explicit TCompositorWatch(QObject* AParent = nullptr);
    ~TCompositorWatch() override;

    TCompositorWatch(const TCompositorWatch&) = delete;
    TCompositorWatch& operator=(const TCompositorWatch&) = delete;

    bool Active() const { return FActive; }

Q_SIGNALS:
    void ActiveChanged(bool AActive);

private:
    struct TX11;
    void ReadEvents();
    void SetActive(bool AActive);

    std::unique_ptr<TX11> FX11;
    std::unique_ptr<QSocketNotifier> FNotifier;
    bool FActive = false;
};

// The watch all windows of the program share, made at its first use and freed with the
// application object.
TCompositorWatch& CompositorWatch();

} // namespace grabwire
