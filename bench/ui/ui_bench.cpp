// Speed of the windows as the user meets them, offscreen, in private folders:
//   the edit window over a 3840 x 2160 picture: a scripted session of edits (rectangles drawn,
//     undo, redo, format changes), each followed by the events it posts; printed are the
//     longest and the median time the main thread was busy with one step (goal: no step above
//     16 ms, the format and size preview runs on its worker);
//   the menu opened with an empty history and with 1000 entries with thumbnails, the two menus
//     of the same size opening in turns: the median time of one opening (show and paint) over
//     repeated openings, and their ratio (goal 1.2), in the toolkit's look and in the style
//     book's (the program's).
// Usage: bench_ui [edits, default 40; 0 leaves the edit window out] [openings, default 15]

#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "Classes/UploadHistory.h"
#include "UI/EditImageForm.h"
#include "UI/MenuForm.h"
#include "UI/StyleBook.h"
#include "Utils/Localizer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace grabwire;

namespace {

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
}

QImage BusyPicture(int AWidth, int AHeight)
{
    QImage picture(AWidth, AHeight, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < AHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < AWidth; ++x) {
            // Text-like detail: mostly flat with noisy runs.
            line[x] = (x / 7 + y / 5) % 9 == 0 ? 0xff000000u | (random() & 0xffffffu)
                                               : qRgb(240, 240, 240);
        }
    }
    return picture;
}

void Mouse(QWidget& AWidget, QEvent::Type AType, QPointF AAt, Qt::MouseButtons AHeld)
{
    QMouseEvent event(AType, AAt, AWidget.mapToGlobal(AAt),
                      AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, AHeld,
                      Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &event);
}

void EditSession(int AEdits)
{
    const IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetLastTool(gtRectangle);
    auto form = MakeForm<TEditImageForm>(config, TSendCommands{});
    form->SetEditImage(BusyPicture(3840, 2160));
    form->resize(1600, 1000);
    form->show();
    form->SizePreview().WaitForIdle();
    QApplication::processEvents();

    std::vector<double> steps;
    std::vector<const char*> names;
    int previews = 0;
    // Counted on the way to the window's own handler, which still shows them.
    form->SizePreview().OnResult
        = [&, shown = form->SizePreview().OnResult](const TSizePreviewResult& AResult) {
              ++previews;
              shown(AResult);
          };
    QElapsedTimer clock;
    // One step of the session: the edit, then what it posted, timed together.
    const auto step = [&](const char* AName, const std::function<void()>& AEdit) {
        clock.start();
        AEdit();
        QApplication::processEvents();
        steps.push_back(double(clock.nsecsElapsed()) / 1e6);
        names.push_back(AName);
    };
    QWidget& editor = form->FEditor;
    for (int i = 0; i < AEdits; ++i) {
        const QPointF from(80 + (i % 8) * 150, 80 + (i / 8 % 5) * 150);
        step("press", [&] { Mouse(editor, QEvent::MouseButtonPress, from, Qt::LeftButton); });
        step("move",
             [&] { Mouse(editor, QEvent::MouseMove, from + QPointF(50, 30), Qt::LeftButton); });
        step("move",
             [&] { Mouse(editor, QEvent::MouseMove, from + QPointF(100, 60), Qt::LeftButton); });
        step("release",
             [&] { Mouse(editor, QEvent::MouseButtonRelease, from + QPointF(100, 60), {}); });
        if (i % 5 == 4) {
            step("undo", [&] { form->btnUndo.click(); });
            step("redo", [&] { form->btnRedo.click(); });
        }
        if (i % 10 == 9) {
            step("format", [&] { form->cmbQuality.setCurrentIndex((i / 10) % 3); });
        }
        // The time between the user's steps, in which the encodings arrive.
        for (int k = 0; k < 3; ++k) {
            step("idle", [] {});
        }
    }
    form->SizePreview().WaitForIdle();
    step("idle", [] {});
    const auto worst = std::max_element(steps.begin(), steps.end());
    const double longest = *worst;
    const char* worstName = names[size_t(worst - steps.begin())];
    std::printf("edit window 3840x2160, %d edits, %zu steps: longest main-thread step %.1f ms "
                "(%s), median %.2f ms, previews shown %d (goal: longest <= 16 ms)\n",
                AEdits, steps.size(), longest, worstName, Median(steps), previews);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] > 16.0) {
            std::printf("  step %zu %s: %.1f ms\n", i, names[i], steps[i]);
        }
    }
}

// The median time of one opening of each menu (shown, painted, hidden), the menus taking turns
// so that a machine busy with other work weighs on all of them alike.
std::vector<double> MenuOpenings(const std::vector<TMenuForm*>& AMenus, int AOpenings)
{
    std::vector<std::vector<double>> times(AMenus.size());
    QElapsedTimer clock;
    for (int i = 0; i < AOpenings; ++i) {
        for (size_t m = 0; m < AMenus.size(); ++m) {
            TMenuForm& menu = *AMenus[m];
            clock.start();
            menu.ShowMenu();
            menu.repaint();
            QApplication::processEvents();
            // The first opening builds what later ones keep; the user opens the menu many times.
            if (i > 0) {
                times[m].push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            menu.hide();
            QApplication::processEvents();
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& menu : times) {
        medians.push_back(Median(std::move(menu)));
    }
    return medians;
}

// Two menus of the same size, one over an empty history and one over 1000 entries with
// thumbnails (51 rows, a screenful painted), opened in turns: in the toolkit's look and in the
// style book's.
void MenuSession(int AOpenings)
{
    const IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    const QString history = config->GetPathAppData() + QStringLiteral("History/");
    QDir().mkpath(history);
    QImage thumb(120, 90, QImage::Format_RGB32);
    thumb.fill(QColor(0x30, 0x80, 0xc0));
    const IPtr<TUploadHistory> none = MakeIntf<TUploadHistory>(history);
    const IPtr<TUploadHistory> entries = MakeIntf<TUploadHistory>(history);
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("thumb%1.png").arg(i);
        thumb.save(history + name);
        entries->AddUpload(Now() - i / 1440.0, QStringLiteral("http://host.test/f/%1").arg(i), name,
                           QString(), QStringLiteral("shot%1.png").arg(i), 1000 + i);
    }
    auto empty = MakeForm<TMenuForm>(config, none, TMenuCommands{});
    auto full = MakeForm<TMenuForm>(config, entries, TMenuCommands{});
    for (const bool book : {false, true}) {
        if (book && !LoadStyleBook()) {
            std::printf("menu opening: the style book is missing\n");
            break;
        }
        const std::vector<double> medians = MenuOpenings({empty.get(), full.get()}, AOpenings);
        std::printf("menu opening (%s): empty history %.3f ms, 1000 entries %.3f ms, ratio %.2f "
                    "(goal <= 1.2)\n",
                    book ? "style book" : "toolkit's look", medians[0], medians[1],
                    medians[1] / medians[0]);
    }
    qApp->setStyleSheet(QString());
}

} // namespace

int main(int argc, char** argv)
{
    const QTemporaryDir folders;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folders.path() + QStringLiteral("/data")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int edits = argc > 1 ? std::max(0, std::atoi(argv[1])) : 40;
    const int openings = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
    const IPtr<TLocalizer> localizer
        = MakeIntf<TLocalizer>(QCoreApplication::applicationDirPath() + QStringLiteral("/Lngs"));
    localizer->SetLocaleID(1033);
    SetStrLibLocalizer(localizer);
    if (edits > 0) {
        EditSession(edits);
    }
    MenuSession(openings);
    SetStrLibLocalizer({});
    return 0;
}
