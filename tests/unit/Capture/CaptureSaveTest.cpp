// The overlay's save to a file: the extension of the chosen type, and a write that is whole or
// leaves nothing.

#include "CaptureSave.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace grabwire;

TEST(CaptureSave, ChosenTypeGivesTheMissingExtension)
{
    const struct {
        const char* File;
        const char* Filter;
        const char* Expected;
    } cases[] = {
        {"/tmp/shot", "Png (*.png)", "/tmp/shot.png"},
        {"/tmp/shot", "Jpeg (*.jpg)", "/tmp/shot.jpg"},
        {"/tmp/shot", "Bitmap (*.bmp)", "/tmp/shot.bmp"},
        {"/tmp/shot", "", "/tmp/shot.png"},
        {"/tmp/shot.jpeg", "Png (*.png)", "/tmp/shot.jpeg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithChosenSuffix(QString::fromLatin1(c.File), QString::fromLatin1(c.Filter)),
                  QString::fromLatin1(c.Expected))
            << c.File << " " << c.Filter;
    }
}

TEST(CaptureSave, PictureIsWrittenInTheFormatOfItsExtension)
{
    QTemporaryDir folder;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    for (const char* name : {"a.png", "a.jpg", "a.bmp"}) {
        const QString file = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(WritePicture(picture, file)) << name;
        const QImage read(file);
        EXPECT_EQ(read.size(), picture.size()) << name;
    }
    EXPECT_EQ(QImage(folder.filePath(QStringLiteral("a.png"))).pixel(3, 3), picture.pixel(3, 3));
}

TEST(CaptureSave, FailedWriteLeavesNothing)
{
    QTemporaryDir folder;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A null picture, an unknown format, a missing folder: false, and no file.
    EXPECT_FALSE(WritePicture(QImage(), folder.filePath(QStringLiteral("null.png"))));
    EXPECT_FALSE(WritePicture(picture, folder.filePath(QStringLiteral("a.nosuchformat"))));
    EXPECT_FALSE(WritePicture(picture, folder.filePath(QStringLiteral("missing/a.png"))));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
