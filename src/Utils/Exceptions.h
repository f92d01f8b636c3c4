#pragma once

#include <QString>

#include <exception>
#include <string>
#include <typeinfo>

namespace grabwire {

// The root of the program's exceptions. Every failure the program raises itself is one of these,
// so a catch site can log the class name together with the message.
class Exception : public std::exception {
public:
    explicit Exception(QString AMessage);

    const QString& Message() const noexcept { return FMessage; }
    virtual const char* ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return FWhat.c_str(); }

private:
    QString FMessage;
    std::string FWhat;
};

// The arguments are class names, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define GRABWIRE_DECLARE_EXCEPTION(AName, ABase)                                                   \
    class AName : public ABase {                                                                   \
    public:                                                                                        \
        using ABase::ABase;                                                                        \
        const char* ClassName() const noexcept override { return #AName; }                         \
    };
// NOLINTEND(bugprone-macro-parentheses)

// The silent abort: raised to unwind a cancelled action; the user interface ignores it.
GRABWIRE_DECLARE_EXCEPTION(EAbort, Exception)
GRABWIRE_DECLARE_EXCEPTION(EConvertError, Exception)
GRABWIRE_DECLARE_EXCEPTION(EInOutError, Exception)
GRABWIRE_DECLARE_EXCEPTION(EArgumentException, Exception)
GRABWIRE_DECLARE_EXCEPTION(EOSError, Exception)
// A broken promise inside the program (a check that must hold).
GRABWIRE_DECLARE_EXCEPTION(EAssertionFailed, Exception)

// The readable name of a type, without the program's namespace ("TCheckUpdateOperation").
QString TypeName(const std::type_info& AType);
// The class name to log for any exception: ours name themselves, others are demangled.
QString ExceptionClassName(const std::exception& E);
// The message to log or show for any exception.
QString ExceptionMessage(const std::exception& E);

} // namespace grabwire
