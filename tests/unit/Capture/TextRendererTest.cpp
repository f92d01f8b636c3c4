#include "ClipboardRender.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

using namespace grabwire;

namespace {

int CountPixels(const QImage& AImage, const std::function<bool(QRgb)>& AMatch)
{
    int count = 0;
    for (int y = 0; y < AImage.height(); ++y) {
        for (int x = 0; x < AImage.width(); ++x) {
            count += AMatch(AImage.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool IsRed(QRgb APixel)
{
    return qRed(APixel) > 200 && qGreen(APixel) < 60 && qBlue(APixel) < 60;
}

} // namespace

TEST(TextRenderer, HtmlKeepsItsOwnFormatting)
{
    const QImage image = TTextRenderer::RenderHtml(
        QStringLiteral("<p>Plain <b>bold</b></p><p style=\"color:#ff0000\">RED TEXT</p>"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(CountPixels(image, IsRed), 20);
    EXPECT_GT(CountPixels(image, [](QRgb p) { return qGray(p) < 60; }), 20);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_LT(image.width(), 300); // short text: a narrow picture
}

TEST(TextRenderer, LongTextWrapsAtTheMaximumWidth)
{
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(60);
    const QImage image = TTextRenderer::RenderPlainText(words);
    // Wrapped lines end at a word, so the widest one may stop a little short of the maximum.
    EXPECT_LE(image.width(), TTextRenderer::MaxWidth);
    EXPECT_GT(image.width(), TTextRenderer::MaxWidth - 60);
    EXPECT_GT(image.height(), 60);
}

TEST(TextRenderer, PlainTextKeepsItsLines)
{
    const QImage one = TTextRenderer::RenderPlainText(QStringLiteral("line"));
    const QImage three = TTextRenderer::RenderPlainText(QStringLiteral("line\nline\nline"));
    EXPECT_EQ(one.width(), three.width());
    EXPECT_GT(three.height(), 2 * one.height() - 2 * TTextRenderer::Margin);
}

TEST(TextRenderer, HugeTextIsCutAtTheMaximumHeight)
{
    const QImage image = TTextRenderer::RenderPlainText(QStringLiteral("x\n").repeated(5000));
    EXPECT_EQ(image.height(), TTextRenderer::MaxHeight);
}

// A copied log of many megabytes: only its beginning is laid out, and the picture is the one
// the beginning gives.
TEST(TextRenderer, AVeryLongTextShowsItsBeginning)
{
    const QString line = QStringLiteral("2026-12-14 07:00:00 a line of a long log file\n");
    const QString log = line.repeated(120000);
    const QImage whole = TTextRenderer::RenderPlainText(log);
    EXPECT_EQ(whole.height(), TTextRenderer::MaxHeight);
    EXPECT_EQ(whole, TTextRenderer::RenderPlainText(log.left(TTextRenderer::MaxPlainTextLength)));
}

TEST(TextRenderer, PicturesNamedByTheTextAreNotRead)
{
    QTemporaryDir folder;
    const QString picture = QDir(folder.path()).filePath(QStringLiteral("red.png"));
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QImage image
        = TTextRenderer::RenderHtml(QStringLiteral("<p>x</p><img src=\"%1\" width=40 height=40>")
                                        .arg(QUrl::fromLocalFile(picture).toString()));
    EXPECT_EQ(CountPixels(image, IsRed), 0);
}

TEST(TextRenderer, MimeDataPrefersHtmlAndNeedsSomeText)
{
    QMimeData both;
    both.setText(QStringLiteral("plain"));
    both.setHtml(QStringLiteral("<span style=\"color:red\">RED RED RED</span>"));
    EXPECT_GT(CountPixels(TTextRenderer::RenderMimeData(both), IsRed), 10);

    QMimeData plain;
    plain.setText(QStringLiteral("only text"));
    EXPECT_FALSE(TTextRenderer::RenderMimeData(plain).isNull());

    QMimeData blank;
    blank.setText(QStringLiteral("  \n "));
    EXPECT_TRUE(TTextRenderer::RenderMimeData(blank).isNull());
    EXPECT_TRUE(TTextRenderer::RenderMimeData(QMimeData()).isNull());
}
