#include "CaptureTexts.h"

#include "Intf/Localizer.h"

namespace grabwire {

TCaptureTexts TCaptureTexts::From(ILocalizer* ALocalizer)
{
    TCaptureTexts texts;
    if (!ALocalizer) {
        return texts;
    }
    const auto take = [ALocalizer](int AStrID, QString& AText) {
        const QString text = ALocalizer->Text(AStrID);
        if (!text.isEmpty()) {
            AText = text;
        }
    };
    take(EditID, texts.Edit);
    take(UploadID, texts.Upload);
    take(CopyID, texts.Copy);
    take(HintID, texts.Hint);
    take(SaveID, texts.Save);
    take(CancelID, texts.Cancel);
    // A hint's title is the part before its details.
    texts.Save = texts.Save.section(QLatin1Char('|'), 0, 0);
    return texts;
}

} // namespace grabwire
