#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace grabwire {

// The arithmetic of the resize panel, apart from its widgets: the width and height fields take
// pixels or a percentage of the picture's side ("50%"), the scale track moves in steps of 25,
// and a field linked to the other keeps the picture's aspect.
class TResizeFields {
public:
    // The largest picture the panel makes.
    static constexpr int MaxSide = 32767;
    static constexpr int64_t MaxPixels = 100'000'000;
    // The track never goes below this while a field moves it.
    static constexpr int MinTrack = 15;

    // The pixels a field's text stands for: a number of pixels, or the number before "%" as a
    // percentage of ACurrent (rounded); 0 for a text without a number.
    static int ReadSide(const QString& AText, int ACurrent);
    // The scale in percent of a track position (25 ... 175 in steps of 25).
    static int TrackScale(int ATrack);
    // Whether a picture of that size can be made at all.
    static bool TooLarge(int AWidth, int AHeight);

    // What a field typed in with the aspect kept gives: the track position and the other
    // field's pixels. None for an empty text or a picture without that side.
    struct TLinked {
        int Track;
        int OtherSide;
    };
    static std::optional<TLinked> Link(const QString& AText, int AOwnSide, int AOtherSide);

    // What a key typed into a field does.
    enum TKeyAction : uint8_t {
        kaPass, // the field handles it (digits, editing keys)
        kaDrop, // the key is swallowed
        kaAppendPercent, // one "%" goes to the end of the field
        kaApply, // Enter: the resize runs when it can
    };
    static TKeyAction KeyAction(const QString& AKeyText, bool AEnter, const QString& AFieldText,
                                bool AHasSelection);
};

} // namespace grabwire
