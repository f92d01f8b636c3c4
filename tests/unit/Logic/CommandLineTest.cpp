#include "Logic/CommandLine.h"
#include "Logic/ForwardedArguments.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace grabwire;

namespace {

using V = TCommandVerb;
using M = TPublishMode;

// One command line and what it must parse to; Error is a text the error must hold.
struct TParseCase {
    const char* Name;
    QStringList Args;
    V Verb;
    M Mode;
    bool PrintLink;
    QStringList Files;
    const char* Error;
};

// AText with its line breaks and other controls written out, for the message of a failing row.
std::string Escaped(const QString& AText)
{
    return std::unique_ptr<char[]>(QTest::toPrettyUnicode(AText)).get();
}

void PrintTo(const TParseCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

TParseCase Ok(const char* AName, QStringList AArgs, V AVerb, M AMode = M::pmSettings,
              bool APrintLink = false, QStringList AFiles = {})
{
    return {AName, std::move(AArgs), AVerb, AMode, APrintLink, std::move(AFiles), ""};
}

TParseCase Error(const char* AName, QStringList AArgs, const char* AError)
{
    return {AName, std::move(AArgs), V::cvError, M::pmSettings, false, {}, AError};
}

class CommandLineParseTest : public ::testing::TestWithParam<TParseCase> { };

TEST_P(CommandLineParseTest, Parse_Should_GiveTheCommand_OrTheUsageError)
{
    const TParseCase& c = GetParam();
    const TCommandLine result = ParseCommandLine(c.Args);
    EXPECT_EQ(result.Verb, c.Verb) << result.Error.toStdString();
    if (c.Verb == V::cvError) {
        EXPECT_TRUE(result.Error.contains(QLatin1String(c.Error))) << result.Error.toStdString();
        return;
    }
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_EQ(result.Mode, c.Mode);
    EXPECT_EQ(result.PrintLink, c.PrintLink);
    EXPECT_EQ(result.Files, c.Files);
}

const QString kA = QStringLiteral("/tmp/a.png");
const QString kB = QStringLiteral("b c.txt");

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParseTest,
    ::testing::Values(
        // Plain arguments stay what they were: paths (or sign-in returns), in their order.
        Ok("Nothing", {}, V::cvPlain),
        Ok("PlainFiles", {kA, kB}, V::cvPlain, M::pmSettings, false, {kA, kB}),
        Ok("PlainSingleDash", {QStringLiteral("-x")}, V::cvPlain, M::pmSettings, false,
           {QStringLiteral("-x")}),
        Ok("PlainEmpty", {QString()}, V::cvPlain, M::pmSettings, false, {QString()}),
        Ok("DashDashMakesPaths", {QStringLiteral("--"), QStringLiteral("--region")}, V::cvPlain,
           M::pmSettings, false, {QStringLiteral("--region")}),
        // Every verb, alone and with each override.
        Ok("Region", {QStringLiteral("--region")}, V::cvRegion),
        Ok("Window", {QStringLiteral("--window")}, V::cvWindow),
        Ok("Clipboard", {QStringLiteral("--clipboard")}, V::cvClipboard),
        Ok("Files", {QStringLiteral("--files"), kA, kB}, V::cvFiles, M::pmSettings, false,
           {kA, kB}),
        Ok("RegionUpload", {QStringLiteral("--region"), QStringLiteral("--upload")}, V::cvRegion,
           M::pmUpload),
        Ok("EditBeforeVerb", {QStringLiteral("--edit"), QStringLiteral("--window")}, V::cvWindow,
           M::pmEdit),
        Ok("RegionCopy", {QStringLiteral("--region"), QStringLiteral("--copy")}, V::cvRegion,
           M::pmCopy),
        Ok("WindowCopy", {QStringLiteral("--window"), QStringLiteral("--copy")}, V::cvWindow,
           M::pmCopy),
        Ok("ClipboardEdit", {QStringLiteral("--clipboard"), QStringLiteral("--edit")},
           V::cvClipboard, M::pmEdit),
        Ok("FilesOptionsAfterPaths", {QStringLiteral("--files"), kA, QStringLiteral("--upload")},
           V::cvFiles, M::pmUpload, false, {kA}),
        Ok("FilesDashDash",
           {QStringLiteral("--files"), QStringLiteral("--"), QStringLiteral("--upload")},
           V::cvFiles, M::pmSettings, false, {QStringLiteral("--upload")}),
        Ok("RepeatedIsHarmless",
           {QStringLiteral("--region"), QStringLiteral("--upload"), QStringLiteral("--region"),
            QStringLiteral("--upload")},
           V::cvRegion, M::pmUpload),
        // A command that waits for a link uploads, whatever the settings say.
        Ok("PrintLinkUploads", {QStringLiteral("--region"), QStringLiteral("--print-link")},
           V::cvRegion, M::pmUpload, true),
        Ok("PrintLinkWithUpload",
           {QStringLiteral("--print-link"), QStringLiteral("--clipboard"),
            QStringLiteral("--upload")},
           V::cvClipboard, M::pmUpload, true),
        Ok("Help", {QStringLiteral("--help")}, V::cvHelp),
        Ok("HelpWins", {QStringLiteral("--region"), QStringLiteral("--help")}, V::cvHelp),
        Ok("Version", {QStringLiteral("--version")}, V::cvVersion),
        // Usage errors.
        Error("Unknown", {QStringLiteral("--regoin")}, "unknown option \"--regoin\""),
        Error("UnknownWithValue", {QStringLiteral("--region=1")}, "unknown option"),
        Error("UnknownBeforeFiles", {kA, QStringLiteral("--bogus")}, "unknown option"),
        Error("OverrideWithoutVerb", {QStringLiteral("--upload")}, "need a command"),
        Error("PrintLinkWithoutVerb", {QStringLiteral("--print-link")}, "need a command"),
        Error("TwoVerbs", {QStringLiteral("--region"), QStringLiteral("--window")},
              "one command at a time"),
        Error("TwoOverrides",
              {QStringLiteral("--region"), QStringLiteral("--upload"), QStringLiteral("--edit")},
              "--upload and --edit"),
        Error("FilesWithoutPaths", {QStringLiteral("--files"), QStringLiteral("--upload")},
              "--files needs at least one path"),
        Error("PathForRegion", {QStringLiteral("--region"), kA}, "takes no paths"),
        Error("PlainFileAndVerb", {kA, QStringLiteral("--window")}, "takes no paths"),
        Error("CopyClipboard", {QStringLiteral("--clipboard"), QStringLiteral("--copy")},
              "does not apply to --clipboard"),
        Error("CopyFiles", {QStringLiteral("--files"), kA, QStringLiteral("--copy")},
              "does not apply to --files"),
        Error("PrintLinkEdit",
              {QStringLiteral("--region"), QStringLiteral("--edit"),
               QStringLiteral("--print-link")},
              "cannot be given with --edit"),
        Error("PrintLinkCopy",
              {QStringLiteral("--window"), QStringLiteral("--print-link"),
               QStringLiteral("--copy")},
              "cannot be given with --copy"),
        Error("VersionWithMore", {QStringLiteral("--version"), kA}, "--version takes no other"),
        Error("ForwardedTokenNotOnTheCommandLine",
              {QStringLiteral("--region"), QStringLiteral("--print-link=abc")}, "unknown option")),
    [](const ::testing::TestParamInfo<TParseCase>& AInfo) { return AInfo.param.Name; });

// A command goes through the forwarded-arguments file's lines and comes back as it was, with
// the name of the connection that waits for it; plain lines around it keep their meaning.
TEST(ForwardedCommand, Lines_Should_ComeBackAsTheCommand_BesidePlainFiles)
{
    const QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QFile(plain).open(QIODevice::WriteOnly);
    const QString spaced = dir.filePath(QStringLiteral("with space --upload.png"));

    TCommandLine files = ParseCommandLine(
        {QStringLiteral("--files"), spaced, plain, QStringLiteral("--print-link")});
    ASSERT_EQ(files.Verb, V::cvFiles);
    const TCommandLine region
        = ParseCommandLine({QStringLiteral("--region"), QStringLiteral("--copy")});

    QStringList lines{plain};
    lines += ForwardedCommandLines(files, QStringLiteral("0f9e-token"));
    lines += ForwardedCommandLines(region, QString());
    EXPECT_EQ(lines.mid(1, 3),
              (QStringList{QStringLiteral("--files --upload --print-link=0f9e-token"),
                           QStringLiteral("--file=") + spaced, QStringLiteral("--file=") + plain}));

    const TForwardedRequest request = ClassifyForwardedArguments(lines);
    EXPECT_EQ(request.Files, QStringList{plain});
    ASSERT_EQ(request.Commands.size(), 2u);
    EXPECT_EQ(request.Commands[0].Command.Verb, V::cvFiles);
    EXPECT_EQ(request.Commands[0].Command.Mode, M::pmUpload);
    EXPECT_TRUE(request.Commands[0].Command.PrintLink);
    EXPECT_EQ(request.Commands[0].Command.Files, (QStringList{spaced, plain}));
    EXPECT_EQ(request.Commands[0].Token, QStringLiteral("0f9e-token"));
    EXPECT_EQ(request.Commands[1].Command.Verb, V::cvRegion);
    EXPECT_EQ(request.Commands[1].Command.Mode, M::pmCopy);
    EXPECT_TRUE(request.Commands[1].Token.isEmpty());
    EXPECT_TRUE(request.Commands[1].Command.Files.isEmpty());
}

// Lines that only look like commands are dropped, never run: a path line without its command,
// an option line that does not parse, a waiting name the channel could not carry.
TEST(ForwardedCommand, DamagedLines_Should_BeDropped)
{
    const TForwardedRequest request = ClassifyForwardedArguments(
        {QStringLiteral("--file=/etc/passwd"), QStringLiteral("--region --window"),
         QStringLiteral("--region --print-link=bad/token"), QStringLiteral("--help"),
         QStringLiteral("--upload"), QStringLiteral("--region"), QStringLiteral("--file=/x")});
    ASSERT_EQ(request.Commands.size(), 1u);
    EXPECT_EQ(request.Commands[0].Command.Verb, V::cvRegion);
    // A path after a command that takes none is not its path.
    EXPECT_TRUE(request.Commands[0].Command.Files.isEmpty());
    EXPECT_TRUE(request.Files.isEmpty());
}

// A pattern checked the waiting connection's name before the scan did: a forwarded command
// passes, with its name, exactly where the pattern took the name.
TEST(ForwardedCommand, ConnectionName_Should_PassExactlyWhereThePatternTookIt)
{
    const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    const auto parsed = [](const QString& AToken) {
        return ParseForwardedCommandLine(QStringLiteral("--region --print-link=") + AToken);
    };
    // 64 characters, every kind the name may have.
    const QString mixed
        = QStringLiteral("0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QStringList tokens{
        QString(),
        QStringLiteral("a"),
        QStringLiteral("Z"),
        QStringLiteral("0"),
        QStringLiteral("-"),
        QStringLiteral("--"),
        QStringLiteral("0f9e-token"),
        QString(63, u'a'),
        QString(64, u'a'),
        QString(65, u'a'),
        QString(128, u'7'),
        mixed,
        mixed + u'Z',
        mixed.left(63),
        QStringLiteral("abc_def"),
        QStringLiteral("abc.def"),
        QStringLiteral("bad/token"),
        QStringLiteral("abc="),
        QStringLiteral("ab\tc"),
        QStringLiteral("abc\t"),
        QStringLiteral("abc\r"),
        QStringLiteral("\r\n"),
        QStringLiteral("\n"),
        QStringLiteral("ab\ncd"),
        QStringLiteral("\nabc"),
        QStringLiteral("abc\n\n"),
        QStringLiteral("abc\u00a0"),
        QStringLiteral("\u00fcber"),
        QStringLiteral("\uff41bc"),
        QStringLiteral("12\u0663"),
        QStringLiteral("\u212a"),
        QStringLiteral("ab\u2010cd"),
        QStringLiteral("\U0001F600"),
    };
    for (const QString& token : tokens) {
        const std::optional<TForwardedCommand> command = parsed(token);
        const bool taken = pattern.match(token).hasMatch();
        EXPECT_EQ(command.has_value(), taken) << Escaped(token);
        if (taken && command) {
            EXPECT_EQ(command->Token, token);
            EXPECT_TRUE(command->Command.PrintLink);
        }
    }

    // The one change: the pattern's "$" also matched before a last line break, so it took a name
    // that ends in one. The channel carries the name on its one line: such a name never passes.
    for (const QString& token : {QStringLiteral("abc\n"), QString(64, u'a') + u'\n'}) {
        EXPECT_TRUE(pattern.match(token).hasMatch()) << Escaped(token);
        EXPECT_FALSE(parsed(token).has_value()) << Escaped(token);
    }
}

TEST(CommandLineHelp, Help_Should_ListEveryOption)
{
    const QString help = CommandLineHelp();
    for (const char* option : {"--region", "--window", "--clipboard", "--files", "--upload",
                               "--edit", "--copy", "--print-link", "--help", "--version"}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
}

} // namespace
