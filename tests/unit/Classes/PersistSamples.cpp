/*
 * Describes small sample classes to the persistence code: which properties each has, through which
 * getter and setter they are reached, and the names and texts that go with them. Each
 * StaticPersistClass builds its description at the first call, in a function-local static, and
 * returns a reference to that same object from then on. TSample has the widest description, with
 * plain values, a nested TSampleInner and a string list; the others are small, down to a single
 * unsupported property or none.
 */
#include "PersistSamples.h"

namespace grabwire::test {

const TPersistClass& TSampleInner::StaticPersistClass()
{
    using T = TSampleInner;
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(3, QStringLiteral("Inner")),
        {
            PersistValue(QStringLiteral("Caption"), &T::GetCaption, &T::SetCaption,
                         {QString(), QStringLiteral("Caption"), QStringLiteral("none"), true}),
            PersistValue(QStringLiteral("Level"), &T::GetLevel, &T::SetLevel,
                         {QString(), QStringLiteral("Level"), QStringLiteral("7"), true}),
        });
    return info;
}

// The list is made at construction because the description gives Lines no create method, only
// nullptr; Inner has CreateInner there and is not made here.
TSample::TSample()
    : FLines(std::make_unique<TStringList>())
{
}

TSample::~TSample()
{
    // The counter goes up with each destroyed sample and is not set back here, so a count means
    // something only relative to an earlier value or after a reset.
    ++GDestroyed;
}

const TPersistClass& TSample::StaticPersistClass()
{
    using T = TSample;
    // $100000000 is 2 to the power of 32 and needs more than 32 bits, and $FFD60808 is above the
    // largest signed 32-bit value, so neither setter's path may narrow to int. Notes, Inner and
    // Lines pair an empty last text with false, while Text of TSampleItem pairs one with true: the
    // flag does not follow from the text and has to be given with care.
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(2, QStringLiteral(" Sample ")),
        {
            PersistValue(QStringLiteral("Number"), &T::GetNumber, &T::SetNumber,
                         {1, QStringLiteral("Values"), QStringLiteral("Number"),
                          QStringLiteral("42"), true}),
            PersistValue(QStringLiteral("Title"), &T::GetTitle, &T::SetTitle,
                         {2, QStringLiteral("Values"), QStringLiteral("Title"),
                          QStringLiteral("untitled"), true}),
            PersistValue(QStringLiteral("Enabled"), &T::GetEnabled, &T::SetEnabled,
                         {3, QStringLiteral("Values"), QStringLiteral("Enabled"),
                          QStringLiteral("True"), true}),
            PersistValue(QStringLiteral("Kind"), &T::GetKind, &T::SetKind,
                         {4, QStringLiteral("Values"), QStringLiteral("Kind"),
                          QStringLiteral("skSecond"), true}),
            PersistValue(QStringLiteral("Ratio"), &T::GetRatio, &T::SetRatio,
                         {5, QStringLiteral("Values"), QStringLiteral("Ratio"),
                          QStringLiteral("1.5"), true}),
            PersistValue(QStringLiteral("Big"), &T::GetBig, &T::SetBig,
                         {6, QStringLiteral("Values"), QStringLiteral("Big"),
                          QStringLiteral("$100000000"), true}),
            PersistValue(QStringLiteral("Notes"), &T::GetNotes, &T::SetNotes,
                         {7, QStringLiteral("Texts"), QStringLiteral("Notes"), QString(), false}),
            PersistValue(
                QStringLiteral("Color"), &T::GetColor, &T::SetColor,
                {8, QString(), QStringLiteral("Color"), QStringLiteral("$FFD60808"), true}),
            PersistValue(QStringLiteral("OwnName"), &T::GetOwnName, &T::SetOwnName,
                         {9, QStringLiteral("Texts"), QString(), QStringLiteral("own"), true}),
            PersistValue(QStringLiteral("Old"), &T::GetOld, &T::SetOld,
                         {1, 1, 10, QStringLiteral("Values"), QStringLiteral("Old"),
                          QStringLiteral("5"), true}),
            PersistValue(QStringLiteral("Fresh"), &T::GetFresh, &T::SetFresh,
                         {2, 0, 11, QStringLiteral("Values"), QStringLiteral("Fresh"),
                          QStringLiteral("9"), true}),
            PersistObject(
                QStringLiteral("Inner"), &T::GetInner, &T::CreateInner,
                {12, QStringLiteral("Nested"), QStringLiteral("InnerPart"), QString(), false}),
            PersistObject(QStringLiteral("Lines"), &T::GetLines, nullptr,
                          {13, QStringLiteral("Texts"), QStringLiteral("Lines"), QString(), false}),
        });
    return info;
}

const TPersistClass& TSampleItem::StaticPersistClass()
{
    using T = TSampleItem;
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("Entry")),
        {
            PersistValue(QStringLiteral("Text"), &T::GetText, &T::SetText,
                         {QString(), QStringLiteral("Text"), QString(), true}),
        });
    return info;
}

const TPersistClass& TSampleList::StaticPersistClass()
{
    using T = TSampleList;
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("Entries")),
        {
            PersistValue(QStringLiteral("Label"), &T::GetLabel, &T::SetLabel,
                         {QString(), QStringLiteral("Label"), QStringLiteral("none"), true}),
        });
    return info;
}

const TPersistClass& TSetFirst::StaticPersistClass()
{
    // The entry carries just a name and the kind tkSet, with no getter or setter, so the property
    // is known to the description but cannot be read or written through it.
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("SetFirst")),
        {
            PersistUnsupported(QStringLiteral("Flags"), tkSet, {QString(), true}),
        });
    return info;
}

const TPersistClass& TNoProperties::StaticPersistClass()
{
    // The property list is empty, yet the class still has a description, so code that walks it
    // must cope with zero entries.
    static const TPersistClass info(nullptr, TPersistObjectAttribute(1, QStringLiteral("Empty")),
                                    {});
    return info;
}

} // namespace grabwire::test
