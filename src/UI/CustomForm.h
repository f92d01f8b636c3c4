#pragma once

#include "Utils/HintManager.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace grabwire {

// The toolkit's modal results.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};

// The base of every window: the program's window icon, a hint manager, the texts hook and the
// padding of 20 around the content (for a window with a shadow margin only while a compositing
// manager shows it). Windows are built through MakeForm, which applies their texts once they
// are complete.
class TCustomGRWForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int Padding = 20;

    // AShowsText: the window shows text in the program's fonts, which are loaded with the first
    // such window (the drop zone shows none).
    explicit TCustomGRWForm(QWidget* AParent = nullptr, Qt::WindowFlags AFlags = {},
                            bool AShowsText = true);
    ~TCustomGRWForm() override;

    // Clears the window's hints; a window registers its own after calling this.
    virtual void SetupHints();
    // Applies the window's texts from the localizer; a window calls this first, then sets its
    // own texts.
    virtual void Localize();
    // The window's last construction steps, once it is complete and has its texts; a window
    // calls this first, then takes its own steps.
    virtual void AfterConstruction() { }

    THintManager& HintManager() const { return *FHintManager; }

    // Shows the window application-modal and returns once a modal result is set or the window
    // closes (then mrCancel).
    int ShowModal();
    bool IsModal() const { return FModalLoop != nullptr; }
    // A result other than mrNone ends a modal run.
    void SetModalResult(int AResult);
    int ModalResult() const { return FModalResult; }

    // The padding a window with a shadow margin has now: Padding while a compositing manager
    // runs and the window is not maximized, else 0.
    int ShadowMargin() const;

Q_SIGNALS:
    void Closed();

protected:
    // Makes a frameless window translucent with a shadow margin. Without a compositing manager
    // the X server shows transparent pixels black, so the window then has no margin and paints
    // itself opaque; it follows a manager that starts or stops while it is open.
    void UseShadowMargin();
    // Sets the padding to ShadowMargin() and repaints.
    void ApplyShadowMargin();
    void closeEvent(QCloseEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    std::unique_ptr<THintManager> FHintManager;
    bool FShadowMargin = false;
    int FModalResult = mrNone;
    QEventLoop* FModalLoop = nullptr;
};

// The localizer's text of AId, or ADefault when the language has none.
QString LocalizedText(int AId, const QString& ADefault);
// Sets a label's or a button's text to the localizer's text of AId; without one in the
// language the widget keeps the text it has.
void SetLocalizedText(QWidget& AWidget, int AId);

// The windows a presenter opened and keeps until each closes; a closed window is freed once its
// close has been handled.
template <class TWindow> class TOpenWindows {
public:
    TWindow& Keep(std::unique_ptr<TWindow> AWindow)
    {
        TWindow* kept = AWindow.get();
        QObject::connect(kept, &TCustomGRWForm::Closed, kept, [this, kept] {
            QTimer::singleShot(0, kept, [this, kept] { Forget(kept); });
        });
        FWindows.push_back(std::move(AWindow));
        return *kept;
    }
    const std::vector<std::unique_ptr<TWindow>>& Items() const { return FWindows; }

private:
    void Forget(TWindow* AWindow)
    {
        const auto found = std::find_if(FWindows.begin(), FWindows.end(),
                                        [&](const auto& AOpen) { return AOpen.get() == AWindow; });
        if (found != FWindows.end()) {
            FWindows.erase(found);
        }
    }

    std::vector<std::unique_ptr<TWindow>> FWindows;
};

// A window of type T, built, with its texts applied and its last construction steps taken.
template <class T, class... TArgs> std::unique_ptr<T> MakeForm(TArgs&&... AArgs)
{
    auto form = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
    form->Localize();
    form->AfterConstruction();
    return form;
}

} // namespace grabwire
