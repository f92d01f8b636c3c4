/*
 * Checks two text formatters against tables: Format, which fills Delphi-style % patterns from a
 * QVariantList, and FormatFloat, which lays out a double by a pattern of 0 and # digits. Each
 * table feeds a parameterised suite, so a row is a test of its own and a new case needs just a new
 * row. Rows that can be formatted compare the whole text, while patterns that do not fit their
 * arguments must end in EConvertError.
 */
#include "Utils/Exceptions.h"
#include "Utils/Format.h"

#include "TestNames.h"

#include <gtest/gtest.h>

using namespace grabwire;

namespace {

struct TFormatCase {
    const char* Format;
    QVariantList Args;
    const char* Expected;
};

class FormatCases : public ::testing::TestWithParam<TFormatCase> { };

TEST_P(FormatCases, Format_Should_ProduceDelphiText)
{
    const TFormatCase& c = GetParam();
    EXPECT_EQ(Format(QString::fromUtf8(c.Format), c.Args), QString::fromUtf8(c.Expected));
}

// %1:s picks its argument by zero-based index, so a and b come out swapped. %*d takes the width
// from the argument before the value: 4 and 5 give three blanks and a 5. Precision pads integers
// with zeros but cuts strings. As a double, 1.005 lies just below its decimal value, hence 1.00.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatCases,
    ::testing::Values(
        TFormatCase{"plain", {}, "plain"}, TFormatCase{"100%%", {}, "100%"},
        TFormatCase{"%s and %s", {QStringLiteral("a"), QStringLiteral("b")}, "a and b"},
        TFormatCase{"%d files", {42}, "42 files"}, TFormatCase{"%5d|%-5d|", {7, 7}, "    7|7    |"},
        TFormatCase{"%.3d", {7}, "007"}, TFormatCase{"%x", {255}, "FF"},
        TFormatCase{"%.2x", {10}, "0A"}, TFormatCase{"%.2f", {1.005}, "1.00"},
        TFormatCase{"%n", {1234567.891}, "1,234,567.89"},
        TFormatCase{"%1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, "b a"},
        TFormatCase{"%.2s", {QStringLiteral("abcdef")}, "ab"}, TFormatCase{"%*d", {4, 5}, "   5"},
        TFormatCase{"\"%s\" is %d%%", {QStringLiteral("ü"), -3}, "\"ü\" is -3%"}),
    ::grabwire::test::TCaseName());

struct TBadFormat {
    const char* Format;
    QVariantList Args;
};

class BadFormats : public ::testing::TestWithParam<TBadFormat> { };

TEST_P(BadFormats, Format_Should_RaiseConvertError_When_ArgumentsDoNotFit)
{
    const TBadFormat& c = GetParam();
    EXPECT_THROW(Format(QString::fromUtf8(c.Format), c.Args), EConvertError);
}

// Types are not converted to suit the letter: an integer is refused by %s and by %f alike.
INSTANTIATE_TEST_SUITE_P(Table, BadFormats,
                         ::testing::Values(TBadFormat{"%s %s", {QStringLiteral("one")}},
                                           TBadFormat{"%d", {QStringLiteral("text")}},
                                           TBadFormat{"%s", {5}}, TBadFormat{"%f", {5}},
                                           TBadFormat{"%q", {5}}, TBadFormat{"trailing %", {}},
                                           // A damaged pattern would ask for gigabytes.
                                           TBadFormat{"%2000000000s", {QStringLiteral("a")}},
                                           TBadFormat{"%.2000000000d", {5}},
                                           TBadFormat{"%*s", {2000000000, QStringLiteral("a")}}),
                         ::grabwire::test::TCaseName());

struct TFloatCase {
    const char* Pattern;
    double Value;
    const char* Expected;
};

class FormatFloatCases : public ::testing::TestWithParam<TFloatCase> { };

TEST_P(FormatFloatCases, FormatFloat_Should_FollowThePattern)
{
    const TFloatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.Pattern), c.Value, u',', u' '),
              QString::fromUtf8(c.Expected));
}

// In the pattern the dot and comma are fixed signs; the output takes the separators passed in.
// Sections stand for positive;negative;zero, and the negative one gets the value without its sign,
// so -1.5 gives (1,5).
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFloatCases,
    ::testing::Values(TFloatCase{"0.0 KB", 1.0, "1,0 KB"},
                      TFloatCase{"0.## 'MB'", 999.999, "1000 MB"},
                      TFloatCase{"#,##0.00", 1234567.891, "1 234 567,89"},
                      TFloatCase{"0.00 \"GB\"", 0.5, "0,50 GB"}, TFloatCase{"#.# KB", 0.04, " KB"},
                      TFloatCase{"0.#", 2.26, "2,3"}, TFloatCase{"0.0;(0.0);zero", -1.5, "(1,5)"},
                      TFloatCase{"0.0;(0.0);zero", 0.0, "zero"}, TFloatCase{"0", -0.2, "0"},
                      TFloatCase{"", 1.5, "1,5"}, TFloatCase{"", 1.0, "1"}),
    ::grabwire::test::TCaseName());

} // namespace
