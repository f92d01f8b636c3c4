#include "UI/StyleBook.h"

#include "Utils/Logger.h"

#include <QApplication>
#include <QFile>

namespace grabwire {

bool LoadStyleBook()
{
    QFile style(QStringLiteral(":/STYLE_Grabwire"));
    if (!style.open(QIODevice::ReadOnly)) {
        VxLog(QStringLiteral("LoadStyleBook: the style book is missing"));
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    return true;
}

} // namespace grabwire
