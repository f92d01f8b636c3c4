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

QString ExceptionClassName(const std::exception& E)
{
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        return QString::fromLatin1(own->ClassName());
    }
    const char* mangled = typeid(E).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString ExceptionMessage(const std::exception& E)
{
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        return own->Message();
    }
    return QString::fromUtf8(E.what());
}

} // namespace grabwire
