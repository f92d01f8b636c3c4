// The desktop's opener of files, with a stand-in "xdg-open" first on the search path that
// records its arguments: a file goes to it as its one absolute path; anything else never does.

#include "Platform/DesktopOpener.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace grabwire;

namespace {

class DesktopOpenerTest : public ::testing::Test {
protected:
    DesktopOpenerTest()
        : FPath(qgetenv("PATH"))
    {
        FRecord = FBin.filePath(QStringLiteral("opened"));
        const QString opener = FBin.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        script.open(QIODevice::WriteOnly);
        // Written under another name first, so the record appears whole.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.part'\n"
                                    "mv '%1.part' '%1'\n")
                         .arg(FRecord)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                              | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FPath);
    }
    ~DesktopOpenerTest() override { qputenv("PATH", FPath); }

    QTemporaryDir FBin;
    QTemporaryDir FFiles;
    QString FRecord;
    QByteArray FPath;
};

TEST_F(DesktopOpenerTest, AFile_Should_GoToTheOpenerAsItsOneAbsolutePath)
{
    // A name the shell would read otherwise.
    const QString name = FFiles.filePath(QStringLiteral("grabwire $(id) 2.0;.deb"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("package");
    file.close();
    const QString relative = QDir::current().relativeFilePath(name);
    ASSERT_TRUE(OpenWithDesktop(relative));
    ASSERT_TRUE(test::WaitUntil([this] { return QFile::exists(FRecord); }, 10000));
    EXPECT_EQ(QString::fromUtf8(test::ReadAll(FRecord)), QStringLiteral("1\n") + name + u'\n');
}

TEST_F(DesktopOpenerTest, NoFile_Should_NeverReachTheOpener)
{
    for (const QString& path :
         {FFiles.path(), FFiles.filePath(QStringLiteral("missing.deb")), QString()}) {
        EXPECT_FALSE(OpenWithDesktop(path)) << path.toStdString();
    }
    // The opener of a file named after these shows that none of them started it.
    const QString name = FFiles.filePath(QStringLiteral("after.deb"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(OpenWithDesktop(name));
    ASSERT_TRUE(test::WaitUntil([this] { return QFile::exists(FRecord); }, 10000));
    EXPECT_EQ(QString::fromUtf8(test::ReadAll(FRecord)), QStringLiteral("1\n") + name + u'\n');
}

} // namespace
