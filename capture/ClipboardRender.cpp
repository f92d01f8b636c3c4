#include "ClipboardRender.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace grabwire {

namespace {

// A document that reads no resources: pictures, style sheets and the like named by the text stay
// empty, so rendering never touches files or the network.
class TSealedDocument final : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

QImage Render(TSealedDocument& ADocument)
{
    ADocument.setDocumentMargin(TTextRenderer::Margin);
    ADocument.setTextWidth(TTextRenderer::MaxWidth);
    const int width = std::clamp(static_cast<int>(std::ceil(ADocument.idealWidth())),
                                 TTextRenderer::MinWidth, TTextRenderer::MaxWidth);
    ADocument.setTextWidth(width);
    const int height = std::clamp(static_cast<int>(std::ceil(ADocument.size().height())), 1,
                                  TTextRenderer::MaxHeight);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(0, 0, width, height);
    ADocument.documentLayout()->draw(&painter, context);
    painter.end();
    return image;
}

} // namespace

QImage TTextRenderer::RenderHtml(const QString& AHtml)
{
    TSealedDocument document;
    document.setHtml(AHtml.left(MaxHtmlLength));
    return Render(document);
}

QImage TTextRenderer::RenderPlainText(const QString& AText)
{
    TSealedDocument document;
    document.setPlainText(AText.left(MaxPlainTextLength));
    return Render(document);
}

QImage TTextRenderer::RenderMimeData(const QMimeData& AData)
{
    if (AData.hasHtml() && !AData.html().trimmed().isEmpty()) {
        return RenderHtml(AData.html());
    }
    if (AData.hasText() && !AData.text().trimmed().isEmpty()) {
        return RenderPlainText(AData.text());
    }
    return QImage();
}

} // namespace grabwire
