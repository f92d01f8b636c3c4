#include "UI/StyleBook.h"

#include "UI/StyleAudit.h"
#include "Utils/Logger.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>
#include <QWidget>

namespace grabwire {

namespace {

// The style book's colours by the names it uses them under ("@accent"); one table per variant.
using TColours = QHash<QString, QString>;

const TColours& Colours(TStyleVariant AVariant)
{
    static const TColours light = {
        {QStringLiteral("window"), QStringLiteral("#f5f7fa")},
        {QStringLiteral("surface"), QStringLiteral("#ffffff")},
        {QStringLiteral("bar"), QStringLiteral("#e4e9f0")},
        {QStringLiteral("text"), QStringLiteral("#1f2328")},
        {QStringLiteral("muted"), QStringLiteral("#5c6670")},
        {QStringLiteral("disabled"), QStringLiteral("#9aa3ad")},
        {QStringLiteral("border"), QStringLiteral("#b8c3cf")},
        {QStringLiteral("glow"), QStringLiteral("#8fb1d6")},
        {QStringLiteral("hover"), QStringLiteral("#e3edf8")},
        {QStringLiteral("pressed"), QStringLiteral("#c9dbef")},
        {QStringLiteral("selected"), QStringLiteral("#e3f1fb")},
        {QStringLiteral("accent"), QStringLiteral("#2f86d8")},
        {QStringLiteral("accenthover"), QStringLiteral("#1f74c4")},
        {QStringLiteral("accentpressed"), QStringLiteral("#1a63a8")},
        {QStringLiteral("accenttext"), QStringLiteral("#ffffff")},
        {QStringLiteral("link"), QStringLiteral("#1f6fbf")},
        {QStringLiteral("danger"), QStringLiteral("#d9483b")},
        {QStringLiteral("valid"), QStringLiteral("#1b7a1b")},
        {QStringLiteral("error"), QStringLiteral("#c62828")},
    };
    static const TColours dark = {
        {QStringLiteral("window"), QStringLiteral("#25282c")},
        {QStringLiteral("surface"), QStringLiteral("#1d2023")},
        {QStringLiteral("bar"), QStringLiteral("#2f3338")},
        {QStringLiteral("text"), QStringLiteral("#e6e8eb")},
        {QStringLiteral("muted"), QStringLiteral("#a9b1ba")},
        {QStringLiteral("disabled"), QStringLiteral("#6c747d")},
        {QStringLiteral("border"), QStringLiteral("#4a525c")},
        {QStringLiteral("glow"), QStringLiteral("#3d6d9e")},
        {QStringLiteral("hover"), QStringLiteral("#343b44")},
        {QStringLiteral("pressed"), QStringLiteral("#23415f")},
        {QStringLiteral("selected"), QStringLiteral("#22384f")},
        {QStringLiteral("accent"), QStringLiteral("#2f86d8")},
        {QStringLiteral("accenthover"), QStringLiteral("#4a98e2")},
        {QStringLiteral("accentpressed"), QStringLiteral("#1f6cb5")},
        {QStringLiteral("accenttext"), QStringLiteral("#ffffff")},
        {QStringLiteral("link"), QStringLiteral("#7cb8f2")},
        {QStringLiteral("danger"), QStringLiteral("#e25b4f")},
        {QStringLiteral("valid"), QStringLiteral("#6fcf6f")},
        {QStringLiteral("error"), QStringLiteral("#ff7a70")},
    };
    return AVariant == TStyleVariant::svDark ? dark : light;
}

TStyleVariant GAppliedVariant = TStyleVariant::svLight;

// Applies the style book again when the desktop's palette or colour scheme changes while the
// program runs; only a change of variant re-styles the windows.
class TPaletteWatcher final : public QObject {
public:
    explicit TPaletteWatcher(QObject* AParent)
        : QObject(AParent)
    {
    }

    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AObject == qApp && AEvent->type() == QEvent::ApplicationPaletteChange) {
            FollowDesktop();
        }
        return false;
    }

    static void FollowDesktop()
    {
        const TStyleVariant variant = DesktopVariant();
        if (variant != GAppliedVariant) {
            ApplyVariant(variant);
        }
    }

    static bool ApplyVariant(TStyleVariant AVariant)
    {
        const QString text = StyleBookText(AVariant);
        if (text.isEmpty()) {
            VxLog(QStringLiteral("LoadStyleBook: the style book is missing"));
            return false;
        }
        GAppliedVariant = AVariant;
        qApp->setStyleSheet(text);
        return true;
    }
};

void WatchDesktop()
{
    static TPaletteWatcher* watcher = nullptr;
    if (watcher != nullptr) {
        return;
    }
    // Owned by the application, so it goes with it.
    watcher = new TPaletteWatcher(qApp);
    qApp->installEventFilter(watcher);
    // The screenshot run asks for every shown window's faults of size and fit.
    const QString audit = qEnvironmentVariable("GRABWIRE_STYLE_AUDIT");
    if (!audit.isEmpty()) {
        InstallStyleAudit(audit);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, watcher,
                     [] { TPaletteWatcher::FollowDesktop(); });
#endif
}

// A desktop without a theme of its own (a bare X server) can be given a dark or light palette
// through the environment, so that both looks can be shown and tested there.
void ApplyPaletteFromEnvironment()
{
    const QByteArray wanted = qgetenv("GRABWIRE_DESKTOP_PALETTE").trimmed().toLower();
    if (wanted == "dark") {
        QApplication::setPalette(DarkDesktopPalette());
    } else if (wanted == "light") {
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
}

} // namespace

TStyleVariant VariantForPalette(const QPalette& APalette)
{
    const QColor window = APalette.color(QPalette::Active, QPalette::Window);
    const QColor text = APalette.color(QPalette::Active, QPalette::WindowText);
    // A dark window under light text; the text's lightness decides a mid-grey window.
    return window.lightness() < text.lightness() ? TStyleVariant::svDark : TStyleVariant::svLight;
}

TStyleVariant DesktopVariant()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return TStyleVariant::svDark;
    case Qt::ColorScheme::Light:
        return TStyleVariant::svLight;
    default:
        break;
    }
#endif
    return VariantForPalette(QGuiApplication::palette());
}

QString StyleBookText(TStyleVariant AVariant)
{
    QFile style(QStringLiteral(":/STYLE_Grabwire"));
    if (!style.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QString text = QString::fromUtf8(style.readAll());
    const TColours& colours = Colours(AVariant);
    // Each "@name" (lower-case letters) is the colour of that name.
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        qsizetype end = at + 1;
        while (end < text.size() && text[end] >= u'a' && text[end] <= u'z') {
            ++end;
        }
        if (end == at + 1) {
            continue;
        }
        result += QStringView(text).mid(last, at - last);
        // An unknown name stays as it is, so the sheet's parser reports it.
        const QString name = text.mid(at + 1, end - at - 1);
        result += colours.value(name, u'@' + name);
        last = end;
        at = end - 1;
    }
    result += QStringView(text).mid(last);
    return result;
}

TStyleVariant AppliedStyleVariant()
{
    return GAppliedVariant;
}

bool LoadStyleBook()
{
    ApplyPaletteFromEnvironment();
    WatchDesktop();
    return TPaletteWatcher::ApplyVariant(DesktopVariant());
}

QPalette DarkDesktopPalette()
{
    const TColours& colours = Colours(TStyleVariant::svDark);
    const auto colour = [&colours](const char* AName) {
        return QColor(colours.value(QString::fromLatin1(AName)));
    };
    QPalette palette(colour("window"));
    palette.setColor(QPalette::Window, colour("window"));
    palette.setColor(QPalette::WindowText, colour("text"));
    palette.setColor(QPalette::Base, colour("surface"));
    palette.setColor(QPalette::AlternateBase, colour("bar"));
    palette.setColor(QPalette::Text, colour("text"));
    palette.setColor(QPalette::Button, colour("bar"));
    palette.setColor(QPalette::ButtonText, colour("text"));
    palette.setColor(QPalette::ToolTipBase, colour("bar"));
    palette.setColor(QPalette::ToolTipText, colour("text"));
    palette.setColor(QPalette::PlaceholderText, colour("muted"));
    palette.setColor(QPalette::Highlight, colour("accent"));
    palette.setColor(QPalette::HighlightedText, colour("accenttext"));
    palette.setColor(QPalette::Link, colour("link"));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, colour("disabled"));
    }
    return palette;
}

qreal MinimumFontPointSize()
{
    const QFont font = QApplication::font();
    qreal points = font.pointSizeF();
    if (points <= 0) {
        points = font.pixelSize() * 72.0 / 96.0;
    }
    return points - 1;
}

qreal FontPointSize(const QFont& AFont, const QWidget& AWidget)
{
    if (AFont.pointSizeF() > 0) {
        return AFont.pointSizeF();
    }
    const int dpi = AWidget.logicalDpiY() > 0 ? AWidget.logicalDpiY() : 96;
    return AFont.pixelSize() * 72.0 / dpi;
}

} // namespace grabwire
