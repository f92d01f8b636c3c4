#include "UI/ResizeFields.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace grabwire {

namespace {

// The scale of each track step (position / 25).
constexpr std::array<int, 8> kTrackScales{25, 25, 50, 75, 100, 150, 200, 400};
// Digits a field keeps; a further one replaces only selected text.
constexpr int kMaxDigits = 4;

} // namespace

int TResizeFields::ReadSide(const QString& AText, int ACurrent)
{
    const qsizetype percent = AText.indexOf(u'%');
    return percent >= 0
        ? static_cast<int>(std::lround(ACurrent / 100.0 * AText.left(percent).toInt()))
        : AText.toInt();
}

int TResizeFields::TrackScale(int ATrack)
{
    return kTrackScales[static_cast<size_t>(std::clamp(ATrack / 25, 0, 7))];
}

bool TResizeFields::TooLarge(int AWidth, int AHeight)
{
    return AWidth > MaxSide || AHeight > MaxSide
        || static_cast<int64_t>(AWidth) * AHeight > MaxPixels;
}

std::optional<TResizeFields::TLinked> TResizeFields::Link(const QString& AText, int AOwnSide,
                                                          int AOtherSide)
{
    if (AText.isEmpty() || AOwnSide <= 0) {
        return std::nullopt;
    }
    const int pixels = ReadSide(AText, AOwnSide);
    return TLinked{std::max(MinTrack, static_cast<int>(pixels * 100.0 / AOwnSide)),
                   static_cast<int>(static_cast<int64_t>(AOtherSide) * pixels / AOwnSide)};
}

TResizeFields::TKeyAction TResizeFields::KeyAction(const QString& AKeyText, bool AEnter,
                                                   const QString& AFieldText, bool AHasSelection)
{
    if (AEnter) {
        return kaApply;
    }
    if (AKeyText == QStringLiteral("%")) {
        return AFieldText.contains(u'%') ? kaDrop : kaAppendPercent;
    }
    if (AKeyText.size() == 1 && AKeyText.at(0).isDigit()) {
        const QString digits = QString(AFieldText).remove(u'%');
        return digits.size() >= kMaxDigits && !AHasSelection ? kaDrop : kaPass;
    }
    // Other characters are dropped; editing keys (Backspace, arrows) pass.
    return !AKeyText.isEmpty() && AKeyText.at(0).isPrint() ? kaDrop : kaPass;
}

} // namespace grabwire
