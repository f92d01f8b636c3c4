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
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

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

// Audits each window shortly after it is shown (once its layout has settled).
class TStyleAuditor final : public QObject {
public:
    TStyleAuditor(QString AFileName, QObject* AParent)
        : QObject(AParent)
        , FFileName(std::move(AFileName))
    {
    }

    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show && AObject->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(AObject);
            if (widget->isWindow() && !(widget->windowFlags() & Qt::ToolTip)) {
                QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(widget)] {
                    if (window && window->isVisible()) {
                        Write(*window);
                    }
                });
            }
        }
        return false;
    }

private:
    void Write(const QWidget& AWindow) const
    {
        QFile file(FFileName);
        if (!file.open(QIODevice::Append | QIODevice::Text)) {
            return;
        }
        const QString name = QString::fromLatin1(AWindow.metaObject()->className());
        const QStringList faults = StyleFaults(AWindow);
        QString text;
        if (faults.isEmpty()) {
            text = QStringLiteral("window %1: ok\n").arg(name);
        }
        for (const QString& fault : faults) {
            text += QStringLiteral("window %1: %2\n").arg(name, fault);
        }
        file.write(text.toUtf8());
    }

    QString FFileName;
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
