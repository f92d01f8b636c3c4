#include "Utils/BitmapFiles.h"

#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"

#include <QFile>
#include <QImageWriter>
#include <QUuid>

#include <algorithm>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <future>
#include <memory>

namespace grabwire {

namespace {

// Encoder settings. PNG: the "sub" row filter with zlib's fastest level and run-length
// matching: screenshots are mostly runs of equal pixels, which this packs as well as slower
// settings do, in a third of the time on noisy pictures.
constexpr int kPngLevel = 1;

QString NewFileName(const QString& AFolder, const char* AExtension)
{
    return AFolder + QUuid::createUuid().toString(QUuid::WithBraces) + QLatin1String(AExtension);
}

void Write(const QImage& APicture, const QString& AFileName, const char* AFormat, int AQuality)
{
    QImageWriter writer(AFileName, AFormat);
    writer.setQuality(AQuality);
    if (!writer.write(APicture)) {
        const QString reason = writer.errorString();
        QFile::remove(AFileName);
        throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(AFileName, reason));
    }
}

struct TFileCloser {
    void operator()(std::FILE* AFile) const { std::fclose(AFile); }
};

// libpng reports errors by longjmp: nothing with a destructor lives in this function, and the
// png structures are freed on both ways out.
bool EncodePng(std::FILE* AFile, const QImage& APicture)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const bool alpha = APicture.format() == QImage::Format_RGBA8888;
    png_init_io(png, AFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(APicture.width()),
                 static_cast<png_uint_32>(APicture.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_compression_level(png, kPngLevel);
    png_set_compression_strategy(png, 3 /* Z_RLE */);
    png_write_info(png, info);
    for (int y = 0; y < APicture.height(); ++y) {
        png_write_row(png, APicture.constScanLine(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

QString WritePng(const QImage& APicture, const QString& AFolder)
{
    QString name = NewFileName(AFolder, ".png");
    const QImage rows = APicture.convertToFormat(
        APicture.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    bool written = false;
    {
        const std::unique_ptr<std::FILE, TFileCloser> file(
            std::fopen(QFile::encodeName(name).constData(), "wb"));
        written = file && EncodePng(file.get(), rows) && std::fflush(file.get()) == 0;
    }
    if (!written) {
        QFile::remove(name);
        throw EInOutError(QStringLiteral("Cannot write \"%1\"").arg(name));
    }
    return name;
}

QString WriteJpeg(const QImage& APicture, const QString& AFolder, int AQuality)
{
    QString name = NewFileName(AFolder, ".jpg");
    // JPEG has no alpha channel: the picture is flattened as the screen showed it.
    Write(APicture.hasAlphaChannel() ? APicture.convertToFormat(QImage::Format_RGB32) : APicture,
          name, "jpeg", std::clamp(AQuality, 0, 100));
    return name;
}

} // namespace

int JpegQualityOf(int32_t AUploadQuality)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t(AUploadQuality) * 100, 0, 100));
}

namespace {

QString WriteBitmap(const QImage& APicture, int AFormat, const QString& AFolder, int AJpegQuality)
{
    switch (AFormat) {
    case ufPNG:
        return WritePng(APicture, AFolder);
    case ufJPEG:
        return WriteJpeg(APicture, AFolder, AJpegQuality);
    case ufAuto: {
        // The two encodings are independent: the JPEG runs beside the PNG.
        auto jpeg = std::async(std::launch::async,
                               [&] { return WriteJpeg(APicture, AFolder, AJpegQuality); });
        QString png;
        try {
            png = WritePng(APicture, AFolder);
        } catch (...) {
            try {
                QFile::remove(jpeg.get());
            } catch (...) {
            }
            throw;
        }
        QString jpg;
        try {
            jpg = jpeg.get();
        } catch (...) {
            QFile::remove(png);
            throw;
        }
        if (QFile(jpg).size() < QFile(png).size()) {
            QFile::remove(png);
            return jpg;
        }
        QFile::remove(jpg);
        return png;
    }
    default:
        return {};
    }
}

} // namespace

QString SaveBitmap(const QImage& APicture, int AFormat, const QString& AFolder, int AJpegQuality)
{
    QString file = WriteBitmap(APicture, AFormat, AFolder, AJpegQuality);
    // The picture may show anything on the screen: it is the owner's alone until it is sent.
    if (!file.isEmpty()) {
        RestrictToOwner(file);
    }
    return file;
}

} // namespace grabwire
