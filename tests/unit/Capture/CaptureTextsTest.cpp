#include "CaptureTexts.h"
#include "Classes/Localizer.h"

#include <gtest/gtest.h>

using namespace grabwire;

TEST(CaptureTexts, TextsComeFromTheLocalizer)
{
    const auto localizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
    localizer->SetLocaleID(0x0419);
    const TCaptureTexts russian = TCaptureTexts::From(localizer.get());
    EXPECT_EQ(russian.Edit, QStringLiteral("Редактировать"));
    EXPECT_EQ(russian.Upload, QStringLiteral("Загрузить"));
    EXPECT_EQ(russian.Copy, QStringLiteral("Копировать"));
    EXPECT_TRUE(russian.Hint.startsWith(QStringLiteral("Выделите область")));

    localizer->SetLocaleID(0x0409);
    const TCaptureTexts english = TCaptureTexts::From(localizer.get());
    const TCaptureTexts defaults;
    EXPECT_EQ(english.Edit, defaults.Edit);
    EXPECT_EQ(english.Upload, defaults.Upload);
    EXPECT_EQ(english.Copy, defaults.Copy);
    EXPECT_EQ(english.Hint, defaults.Hint);
}

TEST(CaptureTexts, WithoutLocalizerTheEnglishTextsStay)
{
    const TCaptureTexts texts = TCaptureTexts::From(nullptr);
    EXPECT_EQ(texts.Edit, QStringLiteral("Edit"));
    EXPECT_FALSE(texts.Hint.isEmpty());
}
