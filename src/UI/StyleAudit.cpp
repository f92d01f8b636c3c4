#include "UI/StyleAudit.h"

#include "UI/StyleBook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QHash>
#include <QSaveFile>

namespace grabwire {

namespace {

QString NameOf(const QWidget& AWidget)
{
    const QString name = AWidget.objectName();
    return name.isEmpty() ? QString::fromLatin1(AWidget.metaObject()->className()) : name;
}

// The widget's path from its window, by object names: "TMenuForm/pnlBottom/lblUploadingCount".
QString PathOf(const QWidget& AWidget)
{
    QStringList parts;
    for (const QWidget* widget = &AWidget; widget != nullptr; widget = widget->parentWidget()) {
        parts.prepend(widget->isWindow() ? QString::fromLatin1(widget->metaObject()->className())
                                         : NameOf(*widget));
        if (widget->isWindow()) {
            break;
        }
    }
    return parts.join(QLatin1Char('/'));
}

// Widgets whose own font shows text to the user (containers merely pass theirs on).
bool ShowsText(const QWidget& AWidget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&AWidget)) {
        return !label->text().isEmpty();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&AWidget)) {
        return !button->text().isEmpty();
    }
    return qobject_cast<const QLineEdit*>(&AWidget) || qobject_cast<const QComboBox*>(&AWidget)
        || qobject_cast<const QAbstractSpinBox*>(&AWidget)
        || qobject_cast<const QTextEdit*>(&AWidget) || qobject_cast<const QPlainTextEdit*>(&AWidget)
        || qobject_cast<const QAbstractItemView*>(&AWidget)
        || qobject_cast<const QTabBar*>(&AWidget);
}

// The size the widget's text needs, when it is a label-like widget whose text can be cut off.
QSize NeededSize(const QWidget& AWidget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&AWidget)) {
        if (label->text().isEmpty()) {
            return QSize();
        }
        if (label->wordWrap()) {
            return QSize(0, label->heightForWidth(label->width()));
        }
        return label->sizeHint();
    }
    if (qobject_cast<const QCheckBox*>(&AWidget) || qobject_cast<const QRadioButton*>(&AWidget)) {
        return static_cast<const QAbstractButton&>(AWidget).text().isEmpty() ? QSize()
                                                                             : AWidget.sizeHint();
    }
    return QSize();
}

void AddFaults(const QWidget& AWidget, qreal AMinimum, QStringList& AFaults)
{
    if (ShowsText(AWidget)) {
        const qreal points = FontPointSize(AWidget.font(), AWidget);
        if (points + 0.05 < AMinimum) {
            AFaults.append(QStringLiteral("%1: font %2 pt is below the minimum %3 pt")
                               .arg(PathOf(AWidget))
                               .arg(points, 0, 'f', 1)
                               .arg(AMinimum, 0, 'f', 1));
        }
    }
    const QSize needed = NeededSize(AWidget);
    if (needed.isValid()
        && (needed.width() > AWidget.width() || needed.height() > AWidget.height())) {
        AFaults.append(QStringLiteral("%1: text clipped (needs %2x%3, has %4x%5)")
                           .arg(PathOf(AWidget))
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(AWidget.width())
                           .arg(AWidget.height()));
    }
}

// Audits what the user sees: each widget as it is painted, so a label is judged with the text
// and the place it has on the screen. A widget's faults are those of its latest paint (a text
// changed just before its layout follows is judged again once it has); the file always holds
// the shown windows and the faults as they stand.
class TStyleAuditor final : public QObject {
public:
    TStyleAuditor(QString AFileName, QObject* AParent)
        : QObject(AParent)
        , FFileName(std::move(AFileName))
    {
    }

    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (!AObject->isWidgetType()) {
            return false;
        }
        const auto* widget = static_cast<const QWidget*>(AObject);
        const QWidget* window = widget->window();
        if (window->windowType() == Qt::ToolTip) {
            return false;
        }
        if (AEvent->type() == QEvent::Show && widget->isWindow()) {
            FShown.append(QStringLiteral("window %1: shown").arg(ClassOf(*window)));
            Write();
        } else if (AEvent->type() == QEvent::Paint && !widget->isWindow()) {
            QStringList faults;
            AddFaults(*widget, MinimumFontPointSize(), faults);
            for (QString& fault : faults) {
                fault = QStringLiteral("window %1: %2").arg(ClassOf(*window), fault);
            }
            QStringList& known = FFaults[widget];
            if (known != faults) {
                known = faults;
                Write();
            }
        }
        return false;
    }

private:
    static QString ClassOf(const QWidget& AWidget)
    {
        return QString::fromLatin1(AWidget.metaObject()->className());
    }

    void Write() const
    {
        QStringList lines = FShown;
        for (const QStringList& faults : FFaults) {
            lines += faults;
        }
        QSaveFile file(FFileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            file.commit();
        }
    }

    QString FFileName;
    QStringList FShown;
    // By widget: what its latest paint showed wrong.
    QHash<const QWidget*, QStringList> FFaults;
};

} // namespace

QStringList StyleFaults(const QWidget& AWindow)
{
    const qreal minimum = MinimumFontPointSize();
    QStringList faults;
    AddFaults(AWindow, minimum, faults);
    for (const QWidget* child : AWindow.findChildren<QWidget*>()) {
        if (child->isVisibleTo(&AWindow) && !child->isWindow()) {
            AddFaults(*child, minimum, faults);
        }
    }
    return faults;
}

void InstallStyleAudit(const QString& AFileName)
{
    // Owned by the application, so it goes with it.
    qApp->installEventFilter(new TStyleAuditor(AFileName, qApp));
}

} // namespace grabwire
