#pragma once

// Readable, stable names for the cases of parameterised tests, so that ctest lists each case by
// a name that stays the same from run to run and a failing case can be run again by its name.

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <type_traits>

namespace grabwire::test {

// The letters and digits of AText, runs of anything else as one underscore.
inline std::string NamePart(const std::string& AText)
{
    std::string name;
    for (const char c : AText) {
        const bool plain
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name;
}

template <class T> std::string ParamText(const T& AParam)
{
    if constexpr (requires { AParam.Name; }) {
        return ParamText(AParam.Name);
    } else if constexpr (std::is_same_v<T, bool>) {
        return AParam ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(AParam));
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(AParam);
    } else if constexpr (std::is_same_v<T, QString>) {
        return AParam.toStdString();
    } else if constexpr (std::is_convertible_v<T, std::string>) {
        return std::string(AParam);
    } else {
        return {};
    }
}

// The case's position, then its name (a Name field, or the value itself when it can be told).
struct TCaseName {
    template <class T> std::string operator()(const ::testing::TestParamInfo<T>& AInfo) const
    {
        const std::string part = NamePart(ParamText(AInfo.param));
        return std::to_string(AInfo.index) + (part.empty() ? std::string() : "_" + part);
    }
};

} // namespace grabwire::test
