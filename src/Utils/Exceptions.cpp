/*
 * Turns any caught exception into a class name and a message for the log; the program's own
 * classes answer for themselves, others through their run-time type and what().
 */
#include "Utils/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace grabwire {

Exception::Exception(QString AMessage)
    : FMessage(std::move(AMessage))
    , FWhat(FMessage.toStdString())
{
}

QString TypeName(const std::type_info& AType)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, so the deleter is free; when it fails, the mangled
    // name is used instead.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status), &std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : AType.name());
    // 10 is the length of "grabwire::".
    return name.startsWith(QStringLiteral("grabwire::")) ? name.mid(10) : name;
}

QString ExceptionClassName(const std::exception& E)
{
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        return QString::fromLatin1(own->ClassName());
    }
    return TypeName(typeid(E));
}

QString ExceptionMessage(const std::exception& E)
{
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        return own->Message();
    }
    return QString::fromUtf8(E.what());
}

} // namespace grabwire
