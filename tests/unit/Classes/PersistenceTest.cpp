#include "PersistSamples.h"
#include "TestEnvironment.h"
#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace grabwire;
using namespace grabwire::test;

namespace {

// GRABWIRE_FIXTURES_DIR has to be a string literal, because it is joined to the next literal at
// compile time. Fixture("sample.xml") gives that folder followed by "/persistence/sample.xml".
QString Fixture(const char* AName)
{
    return QStringLiteral(GRABWIRE_FIXTURES_DIR "/persistence/") + QLatin1String(AName);
}

// A logger writing into a temporary folder for the duration of a test.
class TLogCapture {
public:
    TLogCapture()
    {
        FLogger = MakeIntf<TVxLogger>(FDir.path(), QStringLiteral("Test.log"), false, false,
                                      TVxLogger::MaxFileSizeLimit);
        SetVxLogger(FLogger);
    }
    // Takes the logger out of the global place before the members go, so that nothing logs into a
    // folder that is being removed.
    ~TLogCapture() { SetVxLogger({}); }
    // Asks the logger for the path instead of building it, since the logger adds an extension of
    // its own to "Test.log".
    QString Text() const { return QString::fromUtf8(ReadAll(FLogger->FileName())); }

private:
    // Declared before FLogger and therefore destroyed after it: the reference to the logger is
    // dropped before the folder is deleted.
    QTemporaryDir FDir;
    IPtr<TVxLogger> FLogger;
};

// The first property is carried, the second is of a kind the serializer refuses.
class TSetSecond : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
public:
    int32_t GetNumber() const { return FNumber; }
    void SetNumber(int32_t AValue) { FNumber = AValue; }

private:
    int32_t FNumber = 0;
};

// The order of the entries matters. CanSerialize goes by the first property alone, so Number in
// front lets the class pass, and the failure only comes when Flags is reached. Flags has a name
// and a kind but no getter or setter. The table is a local static, built once at the first call.
const TPersistClass& TSetSecond::StaticPersistClass()
{
    using T = TSetSecond;
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("SetSecond")),
        {
            PersistValue(QStringLiteral("Number"), &T::GetNumber, &T::SetNumber,
                         {QString(), QStringLiteral("Number"), QStringLiteral("1"), true}),
            PersistUnsupported(QStringLiteral("Flags"), tkSet,
                               {QString(), QStringLiteral("Flags"), QString(), true}),
        });
    return info;
}

// A default that does not parse, followed by one that does.
class TBadDefault : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
public:
    TSampleKind GetKind() const { return FKind; }
    void SetKind(TSampleKind AValue) { FKind = AValue; }
    int32_t GetNumber() const { return FNumber; }
    void SetNumber(int32_t AValue) { FNumber = AValue; }

private:
    // Neither the first enumerator nor a declared default, so a test sees that a failed default
    // left the field alone and did not clear it to skFirst.
    TSampleKind FKind = TSampleKind::skThird;
    int32_t FNumber = 0;
};

// Kind stands ahead of Number, so the default that can't be parsed is met first. Number only
// becomes 3 if the walk goes on after that failure.
const TPersistClass& TBadDefault::StaticPersistClass()
{
    using T = TBadDefault;
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("BadDefault")),
        {
            PersistValue(QStringLiteral("Kind"), &T::GetKind, &T::SetKind,
                         {1, QString(), QStringLiteral("Kind"), QStringLiteral("skNope"), true}),
            PersistValue(QStringLiteral("Number"), &T::GetNumber, &T::SetNumber,
                         {2, QString(), QStringLiteral("Number"), QStringLiteral("3"), true}),
        });
    return info;
}

// The values differ from the declared defaults that the tests check, so a value that got lost and
// was replaced by its default is noticed. Number, for example, is -17 here, 0 in a new object and
// 42 by default.
void FillSample(TSample& ASample)
{
    ASample.SetNumber(-17);
    // Holds the characters that XML has to escape and a letter outside ASCII, so both escaping and
    // encoding are exercised.
    ASample.SetTitle(QStringLiteral("Title <with> \"quotes\" & ümlauts"));
    ASample.SetEnabled(false);
    ASample.SetKind(TSampleKind::skThird);
    // A quarter is exact in binary, so the comparison after a trip through text can use plain
    // equality.
    ASample.SetRatio(0.25);
    // Lies below the smallest 32-bit value, -2147483648, so any step through int32_t would change
    // it.
    ASample.SetBig(-9000000000LL);
    ASample.SetNotes(QStringLiteral("line one\nline two"));
    ASample.SetColor(-11893016);
    ASample.SetOwnName(QStringLiteral("mine"));
    ASample.SetOld(11);
    ASample.SetFresh(12);
    ASample.CreateInner()->SetCaption(QStringLiteral("inner"));
    // Relies on the line before it: GetInner returns null until CreateInner has run.
    ASample.GetInner()->SetLevel(2);
    ASample.GetLines()->Lines = QStringList{QStringLiteral("first"), QStringLiteral("second")};
}

// AWithOld is false where a version 2 document or stream lies between the two objects, since Old
// is not written there. AWithLines is false after Assign, which skips the read-only property.
// AExpected must already have an inner object.
void ExpectSameValues(TSample& AActual, TSample& AExpected, bool AWithOld, bool AWithLines = true)
{
    EXPECT_EQ(AActual.GetNumber(), AExpected.GetNumber());
    EXPECT_EQ(AActual.GetTitle(), AExpected.GetTitle());
    EXPECT_EQ(AActual.GetEnabled(), AExpected.GetEnabled());
    EXPECT_EQ(AActual.GetKind(), AExpected.GetKind());
    EXPECT_EQ(AActual.GetRatio(), AExpected.GetRatio());
    EXPECT_EQ(AActual.GetBig(), AExpected.GetBig());
    EXPECT_EQ(AActual.GetNotes(), AExpected.GetNotes());
    EXPECT_EQ(AActual.GetColor(), AExpected.GetColor());
    EXPECT_EQ(AActual.GetOwnName(), AExpected.GetOwnName());
    if (AWithOld) {
        EXPECT_EQ(AActual.GetOld(), AExpected.GetOld());
    }
    EXPECT_EQ(AActual.GetFresh(), AExpected.GetFresh());
    // Keeps the next lines from following a null pointer. An ASSERT in a helper only leaves the
    // helper, so the calling test still goes on.
    ASSERT_NE(AActual.GetInner(), nullptr);
    EXPECT_EQ(AActual.GetInner()->GetCaption(), AExpected.GetInner()->GetCaption());
    EXPECT_EQ(AActual.GetInner()->GetLevel(), AExpected.GetInner()->GetLevel());
    if (AWithLines) {
        EXPECT_EQ(AActual.GetLines()->Lines, AExpected.GetLines()->Lines);
    }
}

} // namespace

// ---- the serializability test ----------------------------------------------------------------

struct TCanSerializeCase {
    const char* Name;
    // A factory and not a finished object, so each case creates its instance when it runs and
    // drops it at its end.
    std::function<IPtr<TInterfacedObjectADC>()> Make;
    bool Expected;
};

class CanSerializeCases : public ::testing::TestWithParam<TCanSerializeCase> { };

TEST_P(CanSerializeCases, CanSerialize_Should_FollowTheDeclarations)
{
    IPtr<TInterfacedObjectADC> object = GetParam().Make();
    EXPECT_EQ(TObjectPersist::CanSerialize(object.get()), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CanSerializeCases,
    ::testing::Values(
        TCanSerializeCase{"declared",
                          [] { return IPtr<TInterfacedObjectADC>(MakeIntf<TSample>()); }, true},
        TCanSerializeCase{"undeclared",
                          [] { return IPtr<TInterfacedObjectADC>(MakeIntf<TPlainObject>()); },
                          false},
        TCanSerializeCase{"first property refused",
                          [] { return IPtr<TInterfacedObjectADC>(MakeIntf<TSetFirst>()); }, false},
        TCanSerializeCase{"only the first property decides",
                          [] { return IPtr<TInterfacedObjectADC>(MakeIntf<TSetSecond>()); }, true},
        TCanSerializeCase{"no property",
                          [] { return IPtr<TInterfacedObjectADC>(MakeIntf<TNoProperties>()); },
                          false},
        TCanSerializeCase{"object list",
                          [] { return IPtr<TInterfacedObjectADC>(MakeIntf<TSampleList>()); },
                          true}),
    [](const auto& AInfo) {
        // GoogleTest accepts only letters, digits and underscores in the name of a case, so "no
        // property" becomes "no_property".
        std::string name = AInfo.param.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(ObjectPersist, Messages_Should_BeTheSystemsOwn)
{
    IPtr<TPlainObject> plain = MakeIntf<TPlainObject>();
    try {
        TObjectPersist::ToXMLString(plain.get());
        // Only reached when nothing was thrown. FAIL records the failure and returns from the
        // test, so a missing exception can't pass unnoticed.
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Can't serialize object of class \"TPlainObject\""));
    }
    IPtr<TSetSecond> setSecond = MakeIntf<TSetSecond>();
    try {
        // CanSerialize accepts this class because of Number, so the error comes later, when the
        // value of Flags is fetched.
        TObjectPersist::ToXMLString(setSecond.get());
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("TObjectPersist.GetValue: ValueKind(6) not Supported"));
    }
    try {
        // Flags is present in the text, so reading gets as far as storing it and reports from
        // SetValue instead of GetValue.
        TObjectPersist::FromXMLString(setSecond.get(), QStringLiteral("<SetSecond Flags=\"x\"/>"));
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("TObjectPersist.SetValue: Type not Supported"));
    }
    try {
        // Three spaces are refused just like an empty name.
        TPersistObjectAttribute(1, QStringLiteral("   "));
        FAIL();
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Name of Serializable Object can't be an empty string."));
    }
    IPtr<TSample> sample = MakeIntf<TSample>();
    // A null document or destination raises EAssertionFailed, unlike a damaged file, which
    // FromXMLFile only logs.
    EXPECT_THROW(TObjectPersist::FromXMLDoc(sample.get(), nullptr), EAssertionFailed);
    EXPECT_THROW(TObjectPersist::Assign(sample.get(), nullptr), EAssertionFailed);
}

namespace {

// A pattern took the qualifiers out of the class names before the scan did: every
// "(anonymous namespace)::" and every C++ name followed by "::".
void ExpectQualifiersTakenOutAsThePattern(const QStringList& ANames)
{
    static const QRegularExpression qualifier(
        QStringLiteral(R"((\(anonymous namespace\)|[A-Za-z_][A-Za-z0-9_]*)::)"));
    for (const QString& name : ANames) {
        EXPECT_EQ(WithoutQualifiers(name), QString(name).remove(qualifier))
            << std::unique_ptr<char[]>(QTest::toPrettyUnicode(name)).get();
    }
}

} // namespace

TEST(ObjectPersist, WithoutQualifiers_Should_TakeOutWhatThePatternTookOut)
{
    ExpectQualifiersTakenOutAsThePattern({
        QString(),
        QStringLiteral("TFoo"),
        QStringLiteral("grabwire::TFoo"),
        QStringLiteral("A::B::C"),
        QStringLiteral("std::map<int, grabwire::T>"),
        QStringLiteral("std::__cxx11::basic_string<char, std::char_traits<char>, "
                       "std::allocator<char> >"),
        QStringLiteral("grabwire::TList<grabwire::(anonymous namespace)::TItem>"),
        QStringLiteral("grabwire::(anonymous namespace)::TFoo"),
        QStringLiteral("(anonymous namespace)::TFoo"),
        QStringLiteral("(anonymous namespace)::(anonymous namespace)::TFoo"),
        QStringLiteral("(anonymous namespace)(anonymous namespace)::::x"),
        QStringLiteral("((anonymous namespace)::anonymous namespace)::x"),
        QStringLiteral("(anonymous namespace)"),
        QStringLiteral("(anonymous namespace):: x"),
        QStringLiteral("(Anonymous namespace)::x"),
        QStringLiteral("(anonymous  namespace)::x"),
        QStringLiteral("grabwire::Foo()::TLocal"),
        QStringLiteral("grabwire::(anonymous namespace)::Foo(int)::TLocal"),
        QStringLiteral("T<a::b>::c"),
        QStringLiteral("1abc::x"),
        QStringLiteral("12::x"),
        QStringLiteral("1_2::x"),
        QStringLiteral("a1::b2::c3"),
        QStringLiteral("1a::::b"),
        QStringLiteral("1a::2b::c"),
        QStringLiteral("::x"),
        QStringLiteral("::"),
        QStringLiteral(":::"),
        QStringLiteral("x::"),
        QStringLiteral("a::::b"),
        QStringLiteral("a:::b"),
        QStringLiteral("a:::b::c"),
        QStringLiteral("a:b::c"),
        QStringLiteral("a::b:c"),
        QStringLiteral("ab1::"),
        QStringLiteral("_x::y"),
        QStringLiteral("_::x"),
        QStringLiteral("__1::x"),
        QStringLiteral("a b::c"),
        QStringLiteral("a-b::c"),
        QStringLiteral("a\u00fc::x"),
        QStringLiteral("\u00fc::x"),
        QStringLiteral("a(anonymous namespace)::b"),
        QStringLiteral("1(anonymous namespace)::b::c"),
        // What one removal joins is not looked at again.
        QStringLiteral("x(anonymous namespace)::a::b"),
        QStringLiteral("x(anonymous namespace)::::y"),
        QStringLiteral("_9(anonymous namespace)::::"),
    });
}

// ---- defaults --------------------------------------------------------------------------------

TEST(ObjectPersist, SetDefault_Should_ApplyDeclaredDefaultsAndCreateNestedObjects)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    sample->GetLines()->Lines = QStringList{QStringLiteral("kept")};
    TObjectPersist::SetDefault(sample.get());
    EXPECT_EQ(sample->GetNumber(), 42);
    EXPECT_EQ(sample->GetTitle(), QStringLiteral("untitled"));
    EXPECT_TRUE(sample->GetEnabled());
    EXPECT_EQ(sample->GetKind(), TSampleKind::skSecond);
    EXPECT_EQ(sample->GetRatio(), 1.5);
    // This is 4294967296, the first value that no longer fits into 32 bits. Cut down to 32 bits it
    // would be 0.
    EXPECT_EQ(sample->GetBig(), 0x100000000LL);
    EXPECT_EQ(sample->GetColor(), -2750456);
    EXPECT_EQ(sample->GetOwnName(), QStringLiteral("own"));
    ASSERT_NE(sample->GetInner(), nullptr);
    EXPECT_EQ(sample->GetInner()->GetCaption(), QStringLiteral("none"));
    EXPECT_EQ(sample->GetInner()->GetLevel(), 7);
    // a read-only property is not touched, nor the object it holds
    EXPECT_EQ(sample->GetLines()->Lines, QStringList{QStringLiteral("kept")});
}

TEST(ObjectPersist, SetDefault_Should_LogFailingPropertyAndGoOn)
{
    // Has to exist before SetDefault runs, because it installs the logger that receives the
    // message.
    TLogCapture log;
    IPtr<TBadDefault> object = MakeIntf<TBadDefault>();
    TObjectPersist::SetDefault(object.get());
    EXPECT_EQ(object->GetKind(), TSampleKind::skThird);
    EXPECT_EQ(object->GetNumber(), 3);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("TObjectPersist.SetDefault   EXCEPTION")));
}

// ---- XML -------------------------------------------------------------------------------------

TEST(ObjectPersistXML, Document_Should_HaveTheDeclaredLayout)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    FillSample(*sample);
    // The comparison covers the whole text, so attribute order, spacing and line ends count as
    // well. A wanted change of the layout needs the same change in the fixture.
    const QString expected = QString::fromUtf8(ReadAll(Fixture("sample.xml")));
    EXPECT_EQ(TObjectPersist::ToXMLString(sample.get()), expected);
}

TEST(ObjectPersistXML, RoundTrip_Should_KeepEveryValue)
{
    IPtr<TSample> source = MakeIntf<TSample>();
    FillSample(*source);
    IPtr<TSample> read = MakeIntf<TSample>();
    TObjectPersist::FromXMLString(read.get(), TObjectPersist::ToXMLString(source.get()));
    // "Old" is written up to version 1 only; its section is there, so it reads as 0.
    ExpectSameValues(*read, *source, false);
    EXPECT_EQ(read->GetOld(), 0);
}

TEST(ObjectPersistXML, MissingSection_Should_GiveDefaultButMissingAttributeEmptyText)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    // These values differ from the declared defaults, so three results can be told apart below:
    // kept, emptied, or set to the default. Enabled, for instance, is false here and true by
    // default. The document then has a Values section with nothing but Title, and no Texts section
    // at all.
    sample->SetEnabled(false);
    sample->SetKind(TSampleKind::skThird);
    sample->SetNotes(QStringLiteral("before"));
    TObjectPersist::FromXMLString(
        sample.get(), QStringLiteral("<Sample Version=\"2\"><Values Title=\"x\"/></Sample>"));
    EXPECT_EQ(sample->GetTitle(), QStringLiteral("x"));
    EXPECT_EQ(sample->GetNumber(), 0); // section present, attribute missing
    EXPECT_FALSE(sample->GetEnabled()); // Boolean keeps its value
    EXPECT_EQ(sample->GetKind(), TSampleKind::skThird); // so does an enumeration
    EXPECT_EQ(sample->GetRatio(), 0.0);
    EXPECT_EQ(sample->GetColor(), 0); // the root is present too
    EXPECT_EQ(sample->GetFresh(), 0);
    EXPECT_EQ(sample->GetNotes(), QString()); // section "Texts" missing: default
    EXPECT_EQ(sample->GetOwnName(), QStringLiteral("own"));
    EXPECT_EQ(sample->GetInner()->GetCaption(), QStringLiteral("none")); // no element: defaults
}

TEST(ObjectPersistXML, ValueNewerThanStoredVersion_Should_TakeItsDefault)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    TObjectPersist::FromXMLString(
        sample.get(),
        QStringLiteral("<Sample Version=\"1\"><Values Fresh=\"4\" Old=\"6\"/></Sample>"));
    // The text says 4, but the document calls itself version 1 and Fresh came later, so the stored
    // value is passed over and the declared default 9 is used. Old still belongs to version 1 and
    // is read.
    EXPECT_EQ(sample->GetFresh(), 9);
    EXPECT_EQ(sample->GetOld(), 6);
    TObjectPersist::FromXMLString(
        sample.get(), QStringLiteral("<Sample Version=\"x\"><Values Fresh=\"4\"/></Sample>"));
    EXPECT_EQ(sample->GetFresh(), 9); // a version that is not a number reads as 1
}

struct TValueTextCase {
    const char* Attribute;
    const char* Text;
    std::function<bool(TSample&)> Check;
};

class ValueTextCases : public ::testing::TestWithParam<TValueTextCase> { };

TEST_P(ValueTextCases, TextRead_Should_FollowTheKindRules)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    // Starting from the defaults shows where a 0 comes from: Number would still be 42 if the
    // reader had left it alone or applied the default again.
    TObjectPersist::SetDefault(sample.get());
    // Passing both texts to one arg call replaces the two markers in a single pass, so a percent
    // sign in the first is not taken for a marker. Nothing is escaped here, so the cases must not
    // contain characters that are special in XML.
    const QString xml
        = QStringLiteral("<Sample Version=\"2\"><Values %1=\"%2\"/></Sample>")
              .arg(QLatin1String(GetParam().Attribute), QLatin1String(GetParam().Text));
    TObjectPersist::FromXMLString(sample.get(), xml);
    EXPECT_TRUE(GetParam().Check(*sample)) << GetParam().Attribute << "=" << GetParam().Text;
}

// Integers may be hexadecimal with a leading $ and are read as two's complement: $FFD60808 is
// 4292216840, and less 4294967296 that gives -2750456. Text with letters behind the digits, or a
// number beyond 32 bits, gives 0 and not a partial result. Fractions take only a point, so "2,5"
// also gives 0. Enumeration names match in any letter case.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueTextCases,
    ::testing::Values(
        TValueTextCase{"Number", "$FFD60808", [](TSample& S) { return S.GetNumber() == -2750456; }},
        TValueTextCase{"Number", "12abc", [](TSample& S) { return S.GetNumber() == 0; }},
        TValueTextCase{"Number", "4294967296", [](TSample& S) { return S.GetNumber() == 0; }},
        TValueTextCase{"Number", "-2147483648",
                       [](TSample& S) { return S.GetNumber() == INT32_MIN; }},
        TValueTextCase{"Big", "$FFFFFFFFFFFFFFFF", [](TSample& S) { return S.GetBig() == -1; }},
        TValueTextCase{"Enabled", "false", [](TSample& S) { return !S.GetEnabled(); }},
        TValueTextCase{"Kind", "SKTHIRD",
                       [](TSample& S) { return S.GetKind() == TSampleKind::skThird; }},
        // an unknown name is an unreadable value: the default
        TValueTextCase{"Kind", "skNope",
                       [](TSample& S) { return S.GetKind() == TSampleKind::skSecond; }},
        TValueTextCase{"Ratio", "2.5e-3", [](TSample& S) { return S.GetRatio() == 0.0025; }},
        TValueTextCase{"Ratio", "2,5", [](TSample& S) { return S.GetRatio() == 0.0; }}),
    ::grabwire::test::TCaseName());

TEST(ObjectPersistXML, IntegerDefault_Should_BeWrittenBackInDecimal)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    TObjectPersist::SetDefault(sample.get());
    // The attribute carries the signed number and not 4292216840, which is the same 32 bits read
    // without a sign.
    EXPECT_TRUE(
        TObjectPersist::ToXMLString(sample.get()).contains(QStringLiteral("Color=\"-2750456\"")));
}

TEST(ObjectPersistXML, ItemsElement_Should_DecideTheListWhateverItsCount)
{
    IPtr<TSampleList> list = MakeIntf<TSampleList>();
    list->Add(QStringLiteral("old"));
    // Count claims 7, but three entries follow, and the entries decide. The item "old" is gone
    // afterwards, because an Items element replaces the content of the list and does not add to
    // it.
    TObjectPersist::FromXMLString(
        list.get(),
        QStringLiteral("<Entries Version=\"1\" Label=\"L\"><Items Count=\"7\">"
                       "<Entry Text=\"a\"/><Entry Text=\"b\"/><Entry Text=\"c\"/>"
                       "</Items></Entries>"));
    ASSERT_EQ(int32_t(list->Count()), 3);
    EXPECT_EQ(list->Item(0)->GetText(), QStringLiteral("a"));
    EXPECT_EQ(list->Item(2)->GetText(), QStringLiteral("c"));
    EXPECT_EQ(list->GetLabel(), QStringLiteral("L"));

    // no "Items" element: the list keeps its items
    TObjectPersist::FromXMLString(list.get(), QStringLiteral("<Entries Version=\"1\"/>"));
    EXPECT_EQ(int32_t(list->Count()), 3);

    const QString written = TObjectPersist::ToXMLString(list.get());
    // Count is taken from the items really held, 3, and not from the 7 that was read before.
    EXPECT_TRUE(written.contains(QStringLiteral("<Items Count=\"3\">")));
    EXPECT_TRUE(written.contains(QStringLiteral("<Entry Version=\"1\" Text=\"b\" />")));
}

TEST(ObjectPersistXML, MissingFile_Should_Raise)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    QTemporaryDir folder;
    // A file that isn't there raises an exception, whereas one that is there but can't be
    // understood is logged and otherwise ignored.
    try {
        TObjectPersist::FromXMLFile(sample.get(), folder.filePath(QStringLiteral("none.xml")));
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("File format. Can't find root node."));
    }
}

class DamagedFileCases : public ::testing::TestWithParam<const char*> { };

TEST_P(DamagedFileCases, DamagedFile_Should_BeLoggedAndLeaveObjectUnchanged)
{
    TLogCapture log;
    IPtr<TSample> sample = MakeIntf<TSample>();
    FillSample(*sample);
    // Filled in the same way as the first object, it serves as a picture of the state before the
    // read.
    IPtr<TSample> before = MakeIntf<TSample>();
    FillSample(*before);
    EXPECT_NO_THROW(TObjectPersist::FromXMLFile(sample.get(), Fixture(GetParam())));
    // Old is compared too: nothing may have been taken from the file, so no value is exempt.
    ExpectSameValues(*sample, *before, true);
    EXPECT_TRUE(log.Text().contains(QStringLiteral(" TObjectPersist.FromXMLFile ")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedFileCases,
                         ::testing::Values("truncated.xml", "other-root.xml", "binary.xml",
                                           "empty.xml"),
                         [](const auto& AInfo) {
                             // Keeps the part before the first dot or dash, neither of which a
                             // case name may contain: "other-root.xml" becomes "other". Names must
                             // be unique, so a new fixture needs a first word of its own.
                             std::string name = AInfo.param;
                             return name.substr(0, name.find_first_of(".-"));
                         });

TEST(ObjectPersistXML, File_Should_BeReplacedWholeAndReadableByOwnerOnly)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("sample.xml"));
    IPtr<TSample> sample = MakeIntf<TSample>();
    FillSample(*sample);
    TObjectPersist::ToXMLFile(sample.get(), fileName);
    // The word struct is needed because stat is also the name of the function called next.
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(fileName).constData(), &status), 0);
    // st_mode holds the file type as well, and the mask leaves just the permission bits. 0600
    // means read and write for the owner and nothing for anybody else.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    IPtr<TSample> read = MakeIntf<TSample>();
    TObjectPersist::FromXMLFile(read.get(), fileName);
    ExpectSameValues(*read, *sample, false);
}

// ---- INI -------------------------------------------------------------------------------------

TEST(ObjectPersistIni, RoundTrip_Should_KeepValuesAndNestedObjects)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("sample.ini"));
    IPtr<TSample> source = MakeIntf<TSample>();
    FillSample(*source);
    // An INI entry takes a single line, so the two-line text from FillSample is replaced first.
    source->SetNotes(QStringLiteral("one line"));
    TObjectPersist::ToINI(source.get(), fileName);
    const QString text = QString::fromUtf8(ReadAll(fileName));
    // The line breaks are part of the searched text, so Number has to be the first entry directly
    // below its section heading.
    EXPECT_TRUE(text.contains(QStringLiteral("[Values]\nNumber=-17\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Kind=skThird")));

    IPtr<TSample> read = MakeIntf<TSample>();
    TObjectPersist::FromINI(read.get(), fileName);
    EXPECT_EQ(read->GetNumber(), -17);
    EXPECT_EQ(read->GetTitle(), source->GetTitle());
    EXPECT_EQ(read->GetKind(), TSampleKind::skThird);
    EXPECT_EQ(read->GetBig(), source->GetBig());
    EXPECT_EQ(read->GetNotes(), QStringLiteral("one line"));
    EXPECT_EQ(read->GetOld(), 11); // versions play no part in INI
    EXPECT_EQ(read->GetInner()->GetCaption(), QStringLiteral("inner"));
}

TEST(ObjectPersistIni, MissingFileOrEntry_Should_GiveDefaults)
{
    QTemporaryDir folder;
    IPtr<TSample> sample = MakeIntf<TSample>();
    // Unlike FromXMLFile, reading from a missing INI file raises nothing and gives the object its
    // defaults, nested object included.
    TObjectPersist::FromINI(sample.get(), folder.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(sample->GetNumber(), 42);
    EXPECT_EQ(sample->GetInner()->GetLevel(), 7);

    const QString fileName = folder.filePath(QStringLiteral("partial.ini"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Section and key are in lower case and there are spaces around the equals sign, yet the entry
    // still matches Values and Number. "bogus" is not among the enumeration names, so Kind gets
    // its default, skSecond.
    file.write("[values]\nnumber = 8\nKind=bogus\n");
    file.close();
    TObjectPersist::FromINI(sample.get(), fileName);
    EXPECT_EQ(sample->GetNumber(), 8);
    EXPECT_EQ(sample->GetKind(), TSampleKind::skSecond);
    EXPECT_EQ(sample->GetTitle(), QStringLiteral("untitled"));
}

// ---- binary stream ---------------------------------------------------------------------------

TEST(ObjectPersistStream, Layout_Should_BeLittleEndianWithCountedTexts)
{
    TOwned<TSampleItem> empty = MakeOwned<TSampleItem>();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TObjectPersist::ToStream(empty.get(), buffer);
    // An empty text is written as a count of 0 with nothing behind it, so the whole item takes
    // eight bytes.
    EXPECT_EQ(buffer.data(),
              QByteArray::fromHex("01000000"
                                  "00000000"));

    TOwned<TSampleInner> inner = MakeOwned<TSampleInner>();
    inner->SetCaption(QStringLiteral("ab"));
    inner->SetLevel(-2);
    QBuffer second;
    second.open(QIODevice::ReadWrite);
    TObjectPersist::ToStream(inner.get(), second);
    // After the leading word comes the text: a count of 2, which is in UTF-16 units and not bytes,
    // then 6100 for "a" and 6200 for "b". The level -2 is FFFFFFFE in two's complement and appears
    // lowest byte first as FEFFFFFF.
    EXPECT_EQ(second.data(),
              QByteArray::fromHex("03000000"
                                  "02000000"
                                  "61006200"
                                  "FEFFFFFF"));
}

TEST(ObjectPersistStream, RoundTrip_Should_KeepEveryValue)
{
    IPtr<TSample> source = MakeIntf<TSample>();
    FillSample(*source);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TObjectPersist::ToStream(source.get(), buffer);
    // Writing left the position at the end, and without going back the reader would find no data.
    buffer.seek(0);
    IPtr<TSample> read = MakeIntf<TSample>();
    TObjectPersist::FromStream(read.get(), buffer);
    ExpectSameValues(*read, *source, false);
    // Reading must use up exactly what was written. Bytes left over would mean that the two sides
    // disagree about the layout even when the values match.
    EXPECT_TRUE(buffer.atEnd());
}

TEST(ObjectPersistStream, ShortStream_Should_RaiseReadError)
{
    IPtr<TSample> source = MakeIntf<TSample>();
    FillSample(*source);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TObjectPersist::ToStream(source.get(), buffer);
    // With half of the bytes gone, the stream ends before the object is complete. The array has to
    // outlive shortBuffer, which works on it through a pointer.
    QByteArray cut = buffer.data().left(buffer.data().size() / 2);
    QBuffer shortBuffer(&cut);
    shortBuffer.open(QIODevice::ReadOnly);
    IPtr<TSample> read = MakeIntf<TSample>();
    EXPECT_THROW(TObjectPersist::FromStream(read.get(), shortBuffer), EReadError);
}

// ---- copying ---------------------------------------------------------------------------------

TEST(ObjectPersist, Assign_Should_CopyValuesNestedObjectsAndListItems)
{
    IPtr<TSample> source = MakeIntf<TSample>();
    FillSample(*source);
    IPtr<TSample> dest = MakeIntf<TSample>();
    // Confirms that the destination has no inner object yet, so the one found later was created by
    // Assign.
    ASSERT_EQ(dest->GetInner(), nullptr);
    TObjectPersist::Assign(source.get(), dest.get());
    // Old is expected here, since copying between two objects involves no document version. Only
    // the lines are left out.
    ExpectSameValues(*dest, *source, true, false);
    EXPECT_TRUE(dest->GetLines()->Lines.isEmpty()); // a read-only property is no destination
    // Equal values in separate objects: each sample owns its inner object, so the pointer itself
    // must not be copied.
    EXPECT_NE(dest->GetInner(), source->GetInner());

    IPtr<TSampleList> list = MakeIntf<TSampleList>();
    list->SetLabel(QStringLiteral("copied"));
    list->Add(QStringLiteral("x"));
    list->Add(QStringLiteral("y"));
    IPtr<TSampleList> copy = MakeIntf<TSampleList>();
    // Has to disappear: Assign replaces the items and doesn't append, so the copy ends with 2
    // items and not 3.
    copy->Add(QStringLiteral("replaced"));
    TObjectPersist::Assign(list.get(), copy.get());
    ASSERT_EQ(int32_t(copy->Count()), 2);
    EXPECT_EQ(copy->Item(1)->GetText(), QStringLiteral("y"));
    EXPECT_NE(copy->Item(1), list->Item(1));
    EXPECT_EQ(copy->GetLabel(), QStringLiteral("copied"));
}

TEST(ObjectPersist, ForEachProperty_Should_WalkInAscendingOrder)
{
    IPtr<TSample> sample = MakeIntf<TSample>();
    QStringList names;
    TObjectPersist::ForEachProperty(
        sample.get(), [&](const TPersistProperty& AProperty, const TPersistValueAttribute&) {
            names << AProperty.Name;
        });
    EXPECT_EQ(names.first(), QStringLiteral("Number"));
    EXPECT_EQ(names.last(), QStringLiteral("Lines"));
    // The eleven plain values plus Inner and Lines. Nested and read-only properties are visited
    // too, and Old is not dropped because of its version.
    EXPECT_EQ(names.size(), 13);
}

TEST(ObjectPersist, ForEachObjListItem_Should_VisitItemsInOrderAndNothingElse)
{
    IPtr<TSampleList> list = MakeIntf<TSampleList>();
    list->Add(QStringLiteral("a"));
    list->Add(QStringLiteral("b"));
    QStringList seen;
    // The unchecked cast holds because Add puts nothing but TSampleItem objects into this list.
    TObjectPersist::ForEachObjListItem(
        list.get(), [&](TObject* AItem) { seen << static_cast<TSampleItem*>(AItem)->GetText(); });
    EXPECT_EQ(seen, QStringList({"a", "b"}));
    IPtr<TSample> sample = MakeIntf<TSample>();
    int calls = 0;
    // An object that isn't a list is accepted and leads to no call at all.
    TObjectPersist::ForEachObjListItem(sample.get(), [&](TObject*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(ObjectPersistXML, Numbers_Should_IgnoreTheUsersLocale)
{
    // A default-constructed QLocale takes on the current default, which makes this the copy to
    // restore from.
    const QLocale saved;
    // German writes a comma before decimals and a point between thousands, so a number formatted
    // for the user would come out as "1.234,5" instead of "1234.5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    IPtr<TSample> sample = MakeIntf<TSample>();
    sample->SetRatio(1234.5);
    sample->SetNumber(1234567);
    const QString xml = TObjectPersist::ToXMLString(sample.get());
    // Restored before the results are checked, so that the German default doesn't reach the other
    // tests of the process.
    QLocale::setDefault(saved);
    EXPECT_TRUE(xml.contains(QStringLiteral("Ratio=\"1234.5\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("Number=\"1234567\"")));
}

TEST(ObjectPersistXML, DocumentOfAnotherEncoding_Should_BeRecognised)
{
    // FF FE is the byte order mark of little-endian UTF-16.
    QByteArray utf16 = QByteArray("\xFF\xFE", 2);
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                       "<Sample Version=\"2\"><Values Title=\"Grüße\"/></Sample>");
    for (const QChar c : xml) {
        // The low byte goes first to match that mark: ü is U+00FC and becomes FC 00.
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
        utf16.append(static_cast<char>(c.unicode() >> 8));
    }
    QBuffer buffer(&utf16);
    buffer.open(QIODevice::ReadOnly);
    IPtr<TSample> sample = MakeIntf<TSample>();
    // Goes through the object's own IXMLPersistence interface and not through the static functions
    // of TObjectPersist.
    QueryInterface<IXMLPersistence>(sample)->FromStream(&buffer);
    EXPECT_EQ(sample->GetTitle(), QStringLiteral("Grüße"));
}
