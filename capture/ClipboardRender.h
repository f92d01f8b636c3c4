#pragma once

#include <QImage>
#include <QString>

class QMimeData;

namespace grabwire {

// Renders rich text (HTML) or plain text into an opaque picture: white page, the text's own
// formatting, as wide as the text wants up to MaxWidth, as high as it needs up to MaxHeight
// (what lies below is cut off). The text's references to pictures or style sheets are not
// followed: nothing outside the text itself is read.
class TTextRenderer {
public:
    static constexpr int MaxWidth = 800;
    static constexpr int MinWidth = 16;
    static constexpr int MaxHeight = 16000;
    static constexpr int Margin = 8;
    // Only this much of a text is laid out: more than the picture's height can show, while a
    // whole copied log file would keep the screen frozen for a long time.
    static constexpr int MaxPlainTextLength = 200000;
    static constexpr int MaxHtmlLength = 1000000;

    static QImage RenderHtml(const QString& AHtml);
    static QImage RenderPlainText(const QString& AText);
    // The clipboard's HTML, else its plain text; null when it holds neither (or only blanks).
    static QImage RenderMimeData(const QMimeData& AData);
};

} // namespace grabwire
