// The floor for bench/compare.sh: a Qt 6 program with nothing but a tray icon and a 54 x 54
// window, as small as a tray program of this toolkit can be.

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setBrush(QColor(0x2f, 0x86, 0xd8));
        painter.drawEllipse(2, 2, 28, 28);
    }
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setToolTip(QStringLiteral("bare"));
    tray.show();
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(54, 54);
    window.show();
    return QApplication::exec();
}
