/*
 * Runs whole uploads through the upload operation classes against a local stub service, over HTTP
 * and FTP, and checks what each run leaves behind: exit code, texts, clipboard, links window,
 * history, log and temporary files. The fixture builds a config, history, localizer and links
 * recorder for each test, and Context() hands those same objects to the operation, so a test can
 * inspect them afterwards. Run() moves an operation to an operation thread, waits for its end and
 * returns its results as a TOutcome. Faults are armed in the stub after SetUp has reset it and
 * before Run(); its request and upload logs are read after.
 */
#include "Classes/Config.h"
#include "Classes/UploadHistory.h"
#include "Logic/PackToZip.h"
#include "Logic/UploadOperations.h"
#include "Platform/ClipboardText.h"
#include "ServiceStub.h"
#include "TestEnvironment.h"
#include "Classes/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

using namespace grabwire;

namespace {

// A copy of the operation's results, taken inside OnComplete. Run gives the operation away to the
// thread, so nothing can be read from it after that.
struct TOutcome {
    // The value -100 marks a run that has not ended. Run polls until it changes, so an operation
    // that ended with this very code would look unfinished until the timeout.
    int ExitCode = -100;
    QString Info;
    // Filled by OnException only. It stays empty in a normal run, which is why tests can add it to
    // each failure message.
    QString Exception;
    QString ResultURL;
    QString Name;
    // Null until OnComplete copies it. Code that dereferences it depends on the run having ended,
    // so many tests assert the exit code first.
    IPtr<IUploadResponse> Response;
};

// Records what the links window would have been shown, and on which thread.
class TRecordingLinks : public TInterfacedObjectADC, public ILinksPresenter {
public:
    void ShowLinks(IPtr<IUploadResponse> AResponse) override
    {
        Shown.push_back(AResponse);
        // Overwritten by each call, so it describes the last one. The test that reads it first
        // asserts that Shown holds exactly one entry.
        OnMainThread = IsMainThread();
    }
    std::vector<IPtr<IUploadResponse>> Shown;
    bool OnMainThread = false;
};

// An empty receiver for the transfer events. Fetch has no progress to show, but the client's
// constructor takes a pointer to a receiver.
class TNoEvents : public IWebClientEvents {
public:
    void IdWorkBegin(TWorkMode, int64_t) override { }
    void IdWork(TWorkMode, int64_t) override { }
    void IdWorkEnd(TWorkMode) override { }
};

// Reads a published link back on the calling thread, so that tests can compare the bytes served
// with the bytes they uploaded.
QByteArray Fetch(const QString& AURL)
{
    // Declared before the client, so it is destroyed after it and the pointer the client was given
    // stays valid for the client's whole life.
    TNoEvents events;
    THttpClient client(&events);
    client.PreemptiveAuth = false;
    // Whole uploads come back, larger than any answer of the service.
    client.MaxAnswerBytes = 0;
    return client.Get(AURL);
}

// Starts the child process on the calling thread, so it is called through ArchiveTestPasses. The
// -- ends the switches, so an archive whose name begins with a dash is still taken as a file. A
// line goes to the input even when the password is empty.
bool ArchiveTestRun(const QString& AArchive, const QString& APassword)
{
    // Asked for the password of an encrypted entry, 7-Zip reads it from its input.
    return RunArchiver({QStringLiteral("t"), QStringLiteral("--"), AArchive},
                       APassword.toUtf8() + '\n')
        .Succeeded();
}

// Runs AProc on a short-lived thread of its own. Child processes are started from there, as the
// program starts them from its upload thread: a vfork-style start on the main thread, shared
// with the sanitizer's bookkeeping of that thread, would confuse ThreadSanitizer for the rest of
// the run.
template <class F> auto OnWorker(F AProc)
{
    // The worker assigns the result, so AProc must return a type that can be value-initialized and
    // assigned; void does not work. The join comes before the return, so the write is complete and
    // the by-reference captures outlive the thread. An exception that leaves AProc would end the
    // process.
    std::invoke_result_t<F> result{};
    std::thread worker([&] { result = AProc(); });
    worker.join();
    return result;
}

// The archiver's own test of an archive: true when every entry reads back.
bool ArchiveTestPasses(const QString& AArchive, const QString& APassword)
{
    return OnWorker([&] { return ArchiveTestRun(AArchive, APassword); });
}
// The test framework builds a new fixture object for each test, so FLogDir and FFiles start as
// new, empty folders. The application data folder and the clipboard outlive the object, so SetUp
// has to empty them.
class UploadOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FStub = test::TServiceStub::Instance();
        // A failed assertion here leaves SetUp. The test body is then skipped, but TearDown still
        // runs.
        ASSERT_NE(FStub, nullptr);
        // Tests expect the stub's upload and request logs to start empty, for example where
        // UploadCount() must be 0 after a failed run. Without the reset they would count what an
        // earlier test sent.
        FStub->Control(QStringLiteral("/_stub/reset"));
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
        FConfig = MakeIntf<TGrabwireConfig>();
        // Must come before the history is created and loaded, so that Load finds no entries of an
        // earlier test and the counts start at 0.
        QDir(FConfig->GetPathAppData()).removeRecursively();
        QDir().mkpath(FConfig->GetPathTemp());
        FHistory = MakeIntf<TUploadHistory>(FConfig->GetPathAppData());
        FHistory->Load();
        FLocalizer = MakeIntf<TLocalizer>();
        // Pins the language, so that the StrLib texts and the language name sent with a form do
        // not depend on the machine's own locale.
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(IPtr<ILocalizer>(FLocalizer.get()));
        FLinks = MakeIntf<TRecordingLinks>();
        // A link left on the clipboard by an earlier test could otherwise satisfy a check that
        // this test's link was copied.
        SetClipboardText(QString());
    }
    void TearDown() override
    {
        // The localizer and the logger are set through free functions and would outlive the
        // fixture. They are let go here, before the members are destroyed and FLogDir removes the
        // folder the logger writes to.
        SetStrLibLocalizer({});
        SetVxLogger({});
    }

    // Each call wraps the same four fixture objects, so what an operation records or shows can be
    // read from FHistory and FLinks after the run.
    TUploadContext Context() const
    {
        return {IPtr<IConfig>(FConfig.get()), IPtr<IUploadHistory>(FHistory.get()),
                IPtr<ILocalizer>(FLocalizer.get()), IPtr<ILinksPresenter>(FLinks.get())};
    }
    // Must be called before the operation runs. Tests that leave it out upload as a guest, and
    // GuestLimit relies on that.
    void SignIn()
    {
        FConfig->SetGRWUserActive(true);
        FConfig->SetGRWUser(QStringLiteral("tester"));
        FConfig->SetGRWPassword(QStringLiteral("secret"));
    }
    IPtr<IUploadServer> ServiceServer() const
    {
        return FConfig->GetUploadServers()->GrabwireHTTPServer();
    }
    IPtr<IUploadServer> FtpServer() const
    {
        IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
        if (int32_t(servers->Count()) == 0) {
            servers->Add(ustFTP, QStringLiteral("Mine"),
                         QStringLiteral("http://%1/ftp/ftpuser/pub").arg(FStub->Host()),
                         QStringLiteral("127.0.0.1:%1").arg(FStub->FtpPort()),
                         QStringLiteral("/pub"), QStringLiteral("ftpuser"),
                         QStringLiteral("ftppass"), true);
        }
        return servers->Items(0);
    }

    // A temporary file as the send windows write them: a new GUID name in PathTemp.
    QString TempFile(const QString& AExtension, const QByteArray& AContent) const
    {
        const QString name
            = FConfig->GetPathTemp() + QUuid::createUuid().toString(QUuid::WithBraces) + AExtension;
        // The destructor closes the file on return, so the content is on disk before an operation
        // opens it. EXPECT_TRUE is used because ASSERT_TRUE works only in functions that return
        // void.
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        return name;
    }
    // Equal sizes give equal bytes. A test can therefore call this again to learn the size of a
    // picture that the upload has already deleted.
    static QByteArray Png(int AWidth, int AHeight)
    {
        QImage image(AWidth, AHeight, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }
    // The fixed seed yields the same bytes in each call, so two files of one size made this way
    // are identical, and a shorter one is the beginning of a longer one. Such data hardly
    // compresses, which keeps archives large and the archiver busy.
    static QByteArray Noise(qsizetype ASize)
    {
        // The memory may stay uninitialized because the loop below writes each byte before the
        // array is returned.
        QByteArray data(ASize, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char& c : data) {
            c = static_cast<char>(generator.bounded(256));
        }
        return data;
    }
    // Writes into FFiles, outside PathTemp, so the result plays a file of the user's own, which an
    // upload must leave in place. An existing file of that name is overwritten. AName may contain
    // a subfolder only if that folder already exists.
    QString UserFile(const QString& AName, const QByteArray& AContent) const
    {
        const QString name = FFiles.filePath(AName);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        return name;
    }

    // Title, content type and folder are fixed. The title contains non-ASCII characters, so each
    // form upload also exercises its encoding. The content type is image/jpeg whatever the file
    // is, and FormFields checks that it arrives unchanged. Several files are passed as one APath,
    // joined with carriage returns.
    IPtr<TUploadFile> Request(IPtr<IUploadServer> AServer, const QString& APath,
                              const QString& AOrigName, int32_t AExpire = 0,
                              const QString& APassword = {}) const
    {
        return MakeIntf<TUploadFile>(AServer, QStringLiteral("Fenster – ä"), APath,
                                     QStringLiteral("image/jpeg"), AOrigName, AExpire,
                                     QStringLiteral("Work"), APassword);
    }

    // Runs the operation on an operation thread; AOnState runs on the main thread with each
    // state change.
    TOutcome Run(std::unique_ptr<TUploadOperation> AOperation,
                 std::function<void(TOperation*, const QString&, int)> AOnState = {})
    {
        // Guards outcome, which the completion and exception handlers write while the wait below
        // reads it. Both are declared before the thread object, so they are destroyed after it.
        std::mutex lock;
        TOutcome outcome;
        // Run sets OnStateChange, OnComplete and OnException and replaces whatever the caller put
        // there. OnError is left alone, so a test may set it before calling Run.
        AOperation->OnStateChange
            = [&](TOperation* AOp, const QString&, const QString& AInfo, int AProgress) {
                  if (AOnState) {
                      AOnState(AOp, AInfo, AProgress);
                  }
              };
        AOperation->OnComplete = [&](TOperation* AOp, int ACode) {
            std::lock_guard guard(lock);
            // The cast holds because Run accepts nothing but a TUploadOperation, and this handler
            // belongs to that one operation.
            auto* op = static_cast<TUploadOperation*>(AOp);
            outcome.Info = op->Info();
            outcome.Name = op->Name();
            outcome.ResultURL = op->ResultURL();
            outcome.Response = op->UploadResponse();
            outcome.ExitCode = ACode;
        };
        AOperation->OnException = [&](TOperation*, const std::exception& E) {
            std::lock_guard guard(lock);
            outcome.Exception = ExceptionMessage(E);
        };
        auto thread = TThread::Create<TOperationThread<TWebOperation>>();
        thread->SetOnWaitTimeout({});
        // Ownership passes to the thread and AOperation is null from here on, so the handlers have
        // to be in place before this line.
        thread->SendCommand(std::move(AOperation));
        EXPECT_TRUE(test::WaitUntil(
            [&] {
                std::lock_guard guard(lock);
                // Both conditions are needed. The exit code says that the outcome has been filled;
                // the null operation says that the thread has let go of the operation, whose
                // handlers refer to local variables of this function. After 60000 ms without that,
                // the expectation fails and the outcome is returned as it stands, perhaps still
                // with -100.
                return outcome.ExitCode != -100 && thread->CurrentOperation() == nullptr;
            },
            60000));
        return outcome;
    }

    // The parts of the newest form upload, in the order the stub lists them. With no upload the
    // array is empty, so loops over it simply do not run.
    QJsonArray LastFormFields() const
    {
        const QJsonArray uploads = FStub->Control(QStringLiteral("/_stub/uploads")).array();
        return uploads.isEmpty() ? QJsonArray()
                                 : uploads.last().toObject()[QStringLiteral("fields")].toArray();
    }
    // Counts form uploads to the service. A file stored by FTP does not appear here, so a
    // successful FTP upload leaves the count at 0.
    int UploadCount() const
    {
        return static_cast<int>(FStub->Control(QStringLiteral("/_stub/uploads")).array().size());
    }
    // Hidden files are included, so a leftover whose name begins with a dot is noticed as well.
    QStringList TempFolderFiles() const
    {
        return QDir(FConfig->GetPathTemp()).entryList(QDir::Files | QDir::Hidden);
    }
    // Relies on GetPathAppData ending with a slash, as TempFile does for GetPathTemp. Thumbnails
    // and UploadHistory.xml are both looked up in this folder.
    QString HistoryFolder() const { return FConfig->GetPathAppData() + QStringLiteral("History/"); }
    QString Log() const
    {
        // The extension appears twice because SetUp already passes Test.log as the name and the
        // logger's file carries one more .log.
        return QString::fromUtf8(test::ReadAll(FLogDir.filePath(QStringLiteral("Test.log.log"))));
    }
    // Arms a fault of the stand-in; every value is encoded, so links and bodies go as they are.
    void Arm(const QString& AKind, const std::vector<std::pair<const char*, QString>>& AParams)
    {
        // Unlike the values, the kind goes into the query as it is, so it has to consist of
        // characters that need no encoding.
        QString query = QStringLiteral("/_stub/fault?kind=") + AKind;
        for (const auto& [name, value] : AParams) {
            query += u'&' + QLatin1String(name) + u'='
                + QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        // The stub confirms with an "armed" member. Without this check a mistyped parameter would
        // leave the service behaving normally, and the test would fail later for a misleading
        // reason. The assertion leaves only Arm; the calling test goes on.
        const QJsonObject armed = FStub->Control(query).object();
        ASSERT_TRUE(armed.contains(QStringLiteral("armed"))) << query.toStdString();
    }
    // The stand-in's log of HTTP requests whose target starts with APrefix.
    QList<QJsonObject> RequestsTo(const QString& APrefix) const
    {
        // Keeps the order of the stub's log. Tests use the number of matches to prove that exactly
        // one request went to a path such as /qr/ or /upload/.
        QList<QJsonObject> found;
        for (const QJsonValue& value :
             FStub->Control(QStringLiteral("/_stub/requests?wait=10")).array()) {
            const QJsonObject entry = value.toObject();
            if (entry[QStringLiteral("target")].toString().startsWith(APrefix)) {
                found << entry;
            }
        }
        return found;
    }

    // Not owned: it is the shared instance that SetUp obtains, and it lives on across tests.
    test::TServiceStub* FStub = nullptr;
    QTemporaryDir FLogDir;
    QTemporaryDir FFiles;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TUploadHistory> FHistory;
    IPtr<TLocalizer> FLocalizer;
    IPtr<TRecordingLinks> FLinks;
};

// One row of the form table: the options given to the request and the exact list of parts the
// service must then receive.
struct TFormCase {
    const char* Name;
    // Zero means no expiry, and then the form has no expire part at all. An empty password
    // likewise leaves out the password part.
    int32_t Expire;
    const char* Password;
    // name:charset:transfer-encoding of every part, in order
    QStringList Parts;
};

class FormFields : public UploadOperationsTest, public ::testing::WithParamInterface<TFormCase> { };

TEST_P(FormFields, APngUpload_Should_PostTheTableFields_RecordCopyShowAndDelete)
{
    const QString picture = TempFile(QStringLiteral(".png"), Png(300, 200));
    const TOutcome outcome = Run(std::make_unique<TUploadImageOperation>(
        Context(),
        Request(ServiceServer(), picture, QStringLiteral("clip.png"), GetParam().Expire,
                QString::fromUtf8(GetParam().Password))));
    // An assertion rather than an expectation, because the lines below dereference the response.
    // The same pattern is used in the other tests that read the link.
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString() << outcome.Info.toStdString();

    QStringList parts;
    QJsonObject filePart;
    for (const QJsonValue& value : LastFormFields()) {
        const QJsonObject part = value.toObject();
        // Joins three properties into one string to compare. A part with charset utf-8 and
        // encoding 8bit gives "title:utf-8:8bit"; one with neither gives "mode::".
        parts << part[QStringLiteral("name")].toString() + u':'
                + part[QStringLiteral("charset")].toString() + u':'
                + part[QStringLiteral("transfer_encoding")].toString();
        if (part[QStringLiteral("name")] == QStringLiteral("file")) {
            filePart = part;
        } else if (part[QStringLiteral("name")] == QStringLiteral("title")) {
            EXPECT_EQ(part[QStringLiteral("value")].toString(), QStringLiteral("Fenster – ä"));
        } else if (part[QStringLiteral("name")] == QStringLiteral("language")) {
            EXPECT_EQ(part[QStringLiteral("value")].toString(), FLocalizer->LanguageName());
        } else if (part[QStringLiteral("name")] == QStringLiteral("orig_file")) {
            EXPECT_EQ(part[QStringLiteral("value")].toString(), QStringLiteral("clip.png"));
        }
    }
    // Compares whole lists, so a missing, extra or reordered part fails the test, not just a wrong
    // one.
    EXPECT_EQ(parts, GetParam().Parts);
    // The file part carries the temporary GUID name, while the name shown to others travels
    // separately in orig_file as clip.png.
    EXPECT_EQ(filePart[QStringLiteral("filename")].toString(), QFileInfo(picture).fileName());
    EXPECT_EQ(filePart[QStringLiteral("content_type")].toString(), QStringLiteral("image/jpeg"));

    // The link is on the clipboard and in the links window, shown on the main thread.
    const QString url = outcome.Response->GetURL();
    EXPECT_TRUE(url.startsWith(FStub->URL(QStringLiteral("/f/"))));
    EXPECT_EQ(GetClipboardText(), url);
    ASSERT_EQ(FLinks->Shown.size(), 1u);
    EXPECT_TRUE(FLinks->OnMainThread);
    EXPECT_FALSE(outcome.Response->GetQRCodeImg().isNull());
    EXPECT_EQ(outcome.Name, StrLib(73));
    EXPECT_EQ(outcome.Info, StrLib(80));

    // One history entry with the codes split and a thumbnail whose shorter side is 100.
    ASSERT_EQ(int32_t(FHistory->Count()), 1);
    const IPtr<IUploadHistoryRec> rec = FHistory->Items(0);
    EXPECT_EQ(rec->GetURL(), url);
    EXPECT_EQ(rec->GetCodeHTML(), outcome.Response->GetCode());
    EXPECT_TRUE(rec->GetCodeBlog().contains(QStringLiteral("<a href=\"") + url))
        << rec->GetCodeBlog().toStdString();
    EXPECT_TRUE(rec->GetCodeForum().startsWith(QStringLiteral("[url=")));
    EXPECT_FALSE(rec->GetCodeIM().isEmpty());
    EXPECT_FALSE(rec->GetCodeWiki().isEmpty());
    EXPECT_EQ(rec->GetOrigName(), QFileInfo(picture).fileName());
    // The uploaded file is already gone, so its size comes from encoding the same picture again.
    EXPECT_EQ(rec->GetSize(), Png(300, 200).size());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}\\.png$"))
                    .match(rec->GetThumb())
                    .hasMatch());
    // The 300 x 200 picture is scaled by 100 / 200 = 0.5, which gives 150 x 100.
    EXPECT_EQ(QImage(HistoryFolder() + rec->GetThumb()).size(), QSize(150, 100));

    // The picture was written to PathTemp, so the upload has to remove it, unlike files that
    // belong to the user.
    EXPECT_FALSE(QFile::exists(picture));
    EXPECT_TRUE(TempFolderFiles().isEmpty());
}

// The two rows differ only in the expire and password parts. The remaining six come in the same
// order in both.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormFields,
    ::testing::Values(
        TFormCase{"ExpireAndPassword",
                  7,
                  "pässword",
                  {QStringLiteral("language::"), QStringLiteral("mode::"),
                   QStringLiteral("title:utf-8:8bit"), QStringLiteral("folder:utf-8:8bit"),
                   QStringLiteral("expire::"), QStringLiteral("password:utf-8:8bit"),
                   QStringLiteral("orig_file::"), QStringLiteral("file::")}},
        TFormCase{"Neither",
                  0,
                  "",
                  {QStringLiteral("language::"), QStringLiteral("mode::"),
                   QStringLiteral("title:utf-8:8bit"), QStringLiteral("folder:utf-8:8bit"),
                   QStringLiteral("orig_file::"), QStringLiteral("file::")}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Here the form carries the name of a file already delivered to the intake, in ftp_file, instead
// of the bytes in a file part. Reading the link back then proves that the service joined the two
// correctly.
TEST_F(UploadOperationsTest, ALargeFileOfASignedInUser_Should_TravelThroughTheIntake)
{
    SignIn();
    const QByteArray content = Noise(2 * 1048576);
    const QString file = TempFile(QStringLiteral(".bin"), content);
    const TOutcome outcome = Run(std::make_unique<TUploadFileOperation>(
        Context(), Request(ServiceServer(), file, QStringLiteral("big.bin"))));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString() << outcome.Info.toStdString();
    QStringList names;
    QString intakeName;
    for (const QJsonValue& value : LastFormFields()) {
        names << value.toObject()[QStringLiteral("name")].toString();
        // The name was appended just above, so last() is the name of the part being looked at, and
        // its value belongs to it.
        if (names.last() == QStringLiteral("ftp_file")) {
            intakeName = value.toObject()[QStringLiteral("value")].toString();
        }
    }
    EXPECT_FALSE(names.contains(QStringLiteral("file")));
    EXPECT_EQ(names.last(), QStringLiteral("ftp_file"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/incoming/clip\\d{1,7}\\.uploaded2$"))
                    .match(intakeName)
                    .hasMatch())
        << intakeName.toStdString();
    EXPECT_EQ(Fetch(outcome.Response->GetURL()), content);
    // The test never sets this list, so it must have been stored in the config during the upload.
    // The folder names are separated by tabs.
    EXPECT_EQ(FConfig->GetUploadFolders(), QStringLiteral("Screenshots\tWork\tFotos äöü"));
    EXPECT_EQ(FHistory->Items(0)->GetThumb(), QStringLiteral("_Other.png"));
    EXPECT_FALSE(QFile::exists(file));
}

// The parameter selects the target: false is the service, true the user's FTP server. The limit
// has to hold for both.
class GuestLimit : public UploadOperationsTest, public ::testing::WithParamInterface<bool> { };

TEST_P(GuestLimit, AFileAbove3MiB_Should_BeRefusedWithoutAnyConnection)
{
    // 4 MiB is 4194304 bytes, above the 3145728 of 3 MiB. No SignIn is called, so the upload is a
    // guest's.
    const QString file = TempFile(QStringLiteral(".bin"), QByteArray(4 * 1048576, 'x'));
    const TOutcome outcome = Run(std::make_unique<TUploadFileOperation>(
        Context(),
        Request(GetParam() ? FtpServer() : ServiceServer(), file, QStringLiteral("big.bin"))));
    EXPECT_EQ(outcome.ExitCode, UPLOAD_TOO_LARGE);
    EXPECT_EQ(outcome.Info, StrLib(83) + QStringLiteral("\r\n\r\n") + StrLib(96));
    // If the reason text were missing from the language, the comparison above would still succeed
    // with an empty reason. This line rules that out.
    EXPECT_FALSE(StrLib(96).isEmpty());
    // Refused before any request: the stub's log has been empty since SetUp and must still be.
    EXPECT_TRUE(FStub->Control(QStringLiteral("/_stub/requests?wait=1")).array().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
    EXPECT_TRUE(FLinks->Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(ServiceAndFtp, GuestLimit, ::testing::Values(false, true),
                         ::grabwire::test::TCaseName());

TEST_F(UploadOperationsTest, AnUploadToAUserFtpServer_Should_StoreAClipNameWhoseLinkServesIt)
{
    // At 120 x 80 the thumbnail is enlarged by 100 / 80 = 1.25 to 150 x 100, so this also covers
    // pictures smaller than the thumbnail box.
    const QByteArray content = Png(120, 80);
    const QString picture = TempFile(QStringLiteral(".png"), content);
    const TOutcome outcome = Run(std::make_unique<TUploadImageOperation>(
        Context(), Request(FtpServer(), picture, QStringLiteral("clip.png"))));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString();
    const QString url = outcome.Response->GetURL();
    const QString prefix = QStringLiteral("http://%1/ftp/ftpuser/pub/").arg(FStub->Host());
    ASSERT_TRUE(url.startsWith(prefix)) << url.toStdString();
    // The stored name is built from a date and time with the extension of the file, not from the
    // clip.png given in the request.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^clip-\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}\\.png$"))
            .match(url.mid(prefix.size()))
            .hasMatch())
        << url.toStdString();
    EXPECT_EQ(Fetch(url), content);
    // Nothing was posted as a form; the file reached the FTP server directly.
    EXPECT_EQ(UploadCount(), 0);
    EXPECT_EQ(GetClipboardText(), url);
    ASSERT_EQ(int32_t(FHistory->Count()), 1);
    // The shorter side becomes the box size, so this small picture grows to 150 x 100.
    EXPECT_EQ(QImage(HistoryFolder() + FHistory->Items(0)->GetThumb()).size(), QSize(150, 100));
    EXPECT_FALSE(QFile::exists(picture));
}

TEST_F(UploadOperationsTest, AServerDeletedWhileItsUploadRuns_Should_StayAliveUntilTheUploadEnds)
{
    const QByteArray content = Noise(400000);
    const QString file = TempFile(QStringLiteral(".bin"), content);
    // The test keeps its own reference to the request, so that it can ask for the server after the
    // operation and the settings entry are gone.
    IPtr<IUploadFile> request = Request(FtpServer(), file, QStringLiteral("x.bin"));
    bool deleted = false;
    const TOutcome outcome = Run(std::make_unique<TUploadFileOperation>(Context(), request),
                                 [this, &deleted](TOperation*, const QString&, int AProgress) {
                                     // The user deletes the server in the settings while its upload
                                     // runs.
                                     if (AProgress > 0 && !deleted) {
                                         // Removes the only entry of the list, so from here on the
                                         // server exists only through references held elsewhere,
                                         // such as the request's. The flag makes sure this happens
                                         // once: progress is reported repeatedly, and a second
                                         // Delete(0) would find no entry.
                                         FConfig->GetUploadServers()->Delete(0);
                                         deleted = true;
                                     }
                                 });
    // Proves that progress above 0 was reported and the deletion took place during the transfer.
    // Without it the test could pass without having tested anything.
    ASSERT_TRUE(deleted);
    EXPECT_EQ(int32_t(FConfig->GetUploadServers()->Count()), 0);
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString();
    EXPECT_EQ(Fetch(outcome.Response->GetURL()), content);
    // The request still holds the server it was made for.
    EXPECT_EQ(request->GetServer()->GetName(), QStringLiteral("Mine"));
}

TEST_F(UploadOperationsTest, ThreeFilesToExtract_Should_GiveEachItsOwnLinkAndAGroupEntry)
{
    // Listed out of the archive's name order on purpose.
    const QStringList files{UserFile(QStringLiteral("zeta notes.txt"), "zeta"),
                            UserFile(QStringLiteral("Äpfel.png"), Png(40, 30)),
                            UserFile(QStringLiteral("mid.bin"), Noise(5000))};
    IPtr<TUploadFile> request = Request(ServiceServer(), files.join(u'\r'), QString());
    // Asks for the files to be published one by one. Without it several files travel as a single
    // zip, as ThreeFilesPacked shows.
    request->SetNeedExtract(true);
    const TOutcome outcome
        = Run(std::make_unique<TUploadFilesOperation>(Context(), IPtr<IUploadFile>(request.get())));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString() << outcome.Info.toStdString();

    const QString url = outcome.Response->GetURL();
    EXPECT_EQ(outcome.ResultURL, url.left(url.indexOf(u' ')));
    // Three files and one group entry. The group is at index 0 and the files follow at 1 to 3.
    ASSERT_EQ(int32_t(FHistory->Count()), 4);
    const IPtr<IUploadHistoryRec> group = FHistory->Items(0);
    EXPECT_EQ(group->GetThumb(), QStringLiteral("_Group.png"));
    EXPECT_EQ(group->GetURL(), outcome.ResultURL);
    int64_t total = 0;
    QStringList links;
    for (int i = 1; i <= 3; ++i) {
        const IPtr<IUploadHistoryRec> rec = FHistory->Items(i);
        // Entries are matched to files by name, not by position, because their order need not be
        // the order in which the files were listed.
        const QString path = FFiles.filePath(rec->GetOrigName());
        ASSERT_TRUE(files.contains(path)) << rec->GetOrigName().toStdString();
        // Each entry's link serves exactly its own file.
        EXPECT_EQ(Fetch(rec->GetURL()), test::ReadAll(path)) << rec->GetOrigName().toStdString();
        EXPECT_EQ(rec->GetSize(), QFileInfo(path).size());
        total += rec->GetSize();
        links << rec->GetURL();
    }
    EXPECT_EQ(group->GetSize(), total);
    // With duplicates removed there must still be three links, so no two entries share one.
    links.removeDuplicates();
    EXPECT_EQ(links.size(), 3);
    // These are the user's own files; only the program's temporary ones may be deleted.
    for (const QString& file : files) {
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_TRUE(TempFolderFiles().isEmpty());
}

TEST_F(UploadOperationsTest, AFolderAmongFilesToExtract_Should_GiveEachOfItsFilesItsOwnLink)
{
    // The folder's name sorts first in the archive, between the files' names and last, and it
    // is listed first, second and last (the archive then has no extension of its own): each
    // file the service publishes keeps its own link.
    int listedAt = 0;
    for (const char* folderName : {"0 first", "m middle", "zz last"}) {
        SCOPED_TRACE(folderName);
        // Each round must start with an empty history, or the count of 5 below would hold for the
        // first round only.
        FHistory->Clear();
        const QString folder = FFiles.filePath(QString::fromUtf8(folderName));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
        const QString inFolder = folder + QStringLiteral("/inner/deep.txt");
        const QString alsoInFolder = folder + QStringLiteral("/top.bin");
        for (const auto& [path, content] : {std::pair{inFolder, QByteArray("deep in the folder")},
                                            std::pair{alsoInFolder, Noise(3000)}}) {
            // Closed at the end of each pass of the loop, so both files are complete before the
            // folder is packed.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QStringList given{UserFile(QStringLiteral("g file.txt"), "g"),
                          UserFile(QStringLiteral("x file.txt"), "xx")};
        // Inserts the folder at index 0, 1 and 2 in the three rounds. With two files in the list,
        // index 2 is the end.
        given.insert(listedAt++, folder);
        IPtr<TUploadFile> request = Request(ServiceServer(), given.join(u'\r'), QString());
        request->SetNeedExtract(true);
        const TOutcome outcome = Run(
            std::make_unique<TUploadFilesOperation>(Context(), IPtr<IUploadFile>(request.get())));
        ASSERT_EQ(outcome.ExitCode, 0)
            << outcome.Exception.toStdString() << outcome.Info.toStdString()
            << test::ReadAll(FLogDir.filePath(QStringLiteral("Test.log.log"))).toStdString();

        // Maps the bare file name of an entry to its path on disk. Files from inside the folder
        // are recorded without the folder's path, so deep.txt stands for inner/deep.txt.
        const QHash<QString, QString> byName{
            {QStringLiteral("g file.txt"), FFiles.filePath(QStringLiteral("g file.txt"))},
            {QStringLiteral("x file.txt"), FFiles.filePath(QStringLiteral("x file.txt"))},
            {QStringLiteral("deep.txt"), inFolder},
            {QStringLiteral("top.bin"), alsoInFolder}};
        // Four files, two of them from the folder, and the group entry. The folder itself gets no
        // entry of its own.
        ASSERT_EQ(int32_t(FHistory->Count()), 5);
        EXPECT_EQ(FHistory->Items(0)->GetThumb(), QStringLiteral("_Group.png"));
        int64_t total = 0;
        for (int i = 1; i <= 4; ++i) {
            const IPtr<IUploadHistoryRec> rec = FHistory->Items(i);
            const QString path = byName.value(rec->GetOrigName());
            ASSERT_FALSE(path.isEmpty()) << rec->GetOrigName().toStdString();
            EXPECT_EQ(Fetch(rec->GetURL()), test::ReadAll(path))
                << rec->GetOrigName().toStdString();
            EXPECT_EQ(rec->GetSize(), QFileInfo(path).size());
            total += rec->GetSize();
        }
        EXPECT_EQ(FHistory->Items(0)->GetSize(), total);
        EXPECT_TRUE(TempFolderFiles().isEmpty());
        // Removes this round's folder before the next one is made. The two plain files are simply
        // written again.
        QDir(folder).removeRecursively();
    }
}

struct TPackFailureCase {
    const char* Name;
    // True sends to the FTP server, false to the service. The password case needs the FTP server,
    // since there the archive itself is encrypted; for the service a password travels as a form
    // field.
    bool OwnServer;
    const char* Password;
    // A path put among the files: "" none, "missing", "fifo" or "zero" (a link to /dev/zero).
    const char* OddPath;
    const char* Said; // what the message must name of the failure
};

class PackFailures : public UploadOperationsTest,
                     public ::testing::WithParamInterface<TPackFailureCase> { };

TEST_P(PackFailures, AnArchiverFailure_Should_EndTheUploadThere_SayingWhatFailed)
{
    // The FTP side may already hold files, so the test remembers their number and compares it at
    // the end instead of expecting 0.
    const int ftpFilesBefore = static_cast<int>(FStub->Control(QStringLiteral("/_stub/ftp"))
                                                    .object()[QStringLiteral("ftp")]
                                                    .toArray()
                                                    .size());
    QStringList files{UserFile(QStringLiteral("one.txt"), "1"),
                      UserFile(QStringLiteral("two.txt"), "2")};
    const QString odd = FFiles.filePath(QStringLiteral("odd.txt"));
    const std::string kind = GetParam().OddPath;
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
    } else if (kind == "zero") {
        // A link to a device that never ends. Followed blindly, it would look like a file of
        // unlimited size.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), odd));
    }
    if (!kind.empty()) {
        // Goes between the two good files, so a failure in the middle of the list must end the
        // whole upload. For "missing" nothing was created above; only the path is listed.
        files.insert(1, odd);
    }
    const TOutcome outcome = Run(std::make_unique<TUploadFilesOperation>(
        Context(),
        Request(GetParam().OwnServer ? FtpServer() : ServiceServer(), files.join(u'\r'), QString(),
                0, QString::fromUtf8(GetParam().Password))));

    EXPECT_EQ(outcome.ExitCode, UPLOAD_NOT_PACKED) << outcome.Exception.toStdString();
    EXPECT_TRUE(outcome.Info.startsWith(StrLib(83) + QStringLiteral("\r\n\r\n")))
        << outcome.Info.toStdString();
    EXPECT_TRUE(outcome.Info.contains(QString::fromUtf8(GetParam().Said)))
        << outcome.Info.toStdString();
    EXPECT_FALSE(outcome.Info.contains(QStringLiteral("Cannot read")))
        << outcome.Info.toStdString();
    // The user's own file is named, never a temporary one of the program.
    if (!kind.empty()) {
        EXPECT_TRUE(outcome.Info.contains(QStringLiteral("\"odd.txt\"")))
            << outcome.Info.toStdString();
    }
    // Temporary names are GUIDs in braces, as in TempFile, so a brace in the message would mean
    // that such a name was shown to the user.
    EXPECT_FALSE(outcome.Info.contains(u'{')) << outcome.Info.toStdString();
    EXPECT_EQ(UploadCount(), 0);
    EXPECT_EQ(static_cast<int>(FStub->Control(QStringLiteral("/_stub/ftp"))
                                   .object()[QStringLiteral("ftp")]
                                   .toArray()
                                   .size()),
              ftpFilesBefore);
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
    EXPECT_TRUE(TempFolderFiles().isEmpty()) << TempFolderFiles().join(u',').toStdString();
    EXPECT_TRUE(FLinks->Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackFailures,
    ::testing::Values(
        // 7-Zip refuses to encrypt a zip archive with a password that is not ASCII.
        TPackFailureCase{"NonAsciiPassword", true, "pässwort", "", "E_INVALIDARG"},
        TPackFailureCase{"MissingPath", false, "", "missing", "no such file or folder"},
        // The archiver would wait on a pipe for ever and read a device without end.
        TPackFailureCase{"Fifo", false, "", "fifo", "not a file or a folder"},
        TPackFailureCase{"DevZero", false, "", "zero", "not a file or a folder"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(UploadOperationsTest, ThreeFilesPacked_Should_TravelAsOneClipZip)
{
    const QStringList files{UserFile(QStringLiteral("a.txt"), "a"),
                            UserFile(QStringLiteral("b.txt"), "bb"),
                            UserFile(QStringLiteral("c.txt"), "ccc")};
    const TOutcome outcome = Run(std::make_unique<TUploadFilesOperation>(
        Context(), Request(ServiceServer(), files.join(u'\r'), QString())));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString() << outcome.Info.toStdString();
    for (const QJsonValue& value : LastFormFields()) {
        // The three files arrive under one invented name, since no single original name applies to
        // the archive.
        if (value.toObject()[QStringLiteral("name")] == QStringLiteral("orig_file")) {
            EXPECT_EQ(value.toObject()[QStringLiteral("value")].toString(),
                      QStringLiteral("clip.zip"));
        }
    }
    ASSERT_EQ(int32_t(FHistory->Count()), 1);
    EXPECT_EQ(FHistory->Items(0)->GetThumb(), QStringLiteral("_Arch.png"));
    const QString zip = FFiles.filePath(QStringLiteral("back.zip"));
    QFile back(zip);
    ASSERT_TRUE(back.open(QIODevice::WriteOnly));
    back.write(Fetch(outcome.Response->GetURL()));
    // Closed before the archive is read by name, so that buffered bytes are on disk.
    back.close();
    QStringList entries = ZipEntryNames(zip);
    // Sorted because the test cares which entries there are, not in what order the archiver stored
    // them.
    entries.sort();
    EXPECT_EQ(
        entries,
        (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    EXPECT_TRUE(TempFolderFiles().isEmpty());
}

TEST_F(UploadOperationsTest, FilesForAnFtpServerWithAPassword_Should_BeAnEncryptedZip)
{
    const QStringList files{UserFile(QStringLiteral("one.txt"), "1"),
                            UserFile(QStringLiteral("two.txt"), "2"),
                            UserFile(QStringLiteral("three.txt"), "3")};
    // The password contains a blank and quotation marks, so it reaches the archive intact only if
    // nothing on the way splits or unquotes it.
    const TOutcome outcome = Run(std::make_unique<TUploadFilesOperation>(
        Context(),
        Request(FtpServer(), files.join(u'\r'), QString(), 0, QStringLiteral("S3cret \"x\""))));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString();
    const QString url = outcome.Response->GetURL();
    EXPECT_TRUE(url.endsWith(QStringLiteral(".zip"))) << url.toStdString();
    const QString zip = FFiles.filePath(QStringLiteral("stored.zip"));
    QFile stored(zip);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write(Fetch(url));
    stored.close();
    // Entry names can be listed without the password, because zip encryption covers the contents
    // and not the directory.
    EXPECT_EQ(ZipEntryNames(zip).size(), 3);
    // The wrong password has to fail as well. Otherwise an archive that was not encrypted at all
    // would pass the next check.
    EXPECT_FALSE(ArchiveTestPasses(zip, QStringLiteral("wrong")));
    EXPECT_TRUE(ArchiveTestPasses(zip, QStringLiteral("S3cret \"x\"")));
    EXPECT_TRUE(TempFolderFiles().isEmpty());
}

TEST_F(UploadOperationsTest, PackToZip_Should_PackAwkwardNamesAsTheyAre)
{
    // Each name could be misread by a command line or by 7-Zip: a leading dash as a switch, @ as a
    // list file, the asterisk as a wildcard, blanks and quotes as separators.
    const QStringList names{QStringLiteral("with blanks.txt"),
                            QStringLiteral("q\"uo'te.txt"),
                            QStringLiteral("Grüße ёж.txt"),
                            QStringLiteral("-dash.txt"),
                            QStringLiteral("@list.txt"),
                            QStringLiteral("star*.txt"),
                            QStringLiteral("-p")};
    // A file whose name looks like a wildcard match of another must not be swept in.
    UserFile(QStringLiteral("starX.txt"), "not me");
    const QString archive = FFiles.filePath(QStringLiteral("-out archive.zip"));
    for (const QString& name : names) {
        const QString file = UserFile(name, name.toUtf8());
        // Each call adds one file to the same archive, so PackToZip must extend an existing
        // archive and not replace it. The archive's own name begins with a dash too.
        EXPECT_TRUE(OnWorker([&] { return PackToZip(archive, file, 5, {}); }));
    }
    QStringList entries = ZipEntryNames(archive);
    QStringList expected = names;
    entries.sort();
    expected.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(ArchiveTestPasses(archive, {}));

    // A folder goes in with its files under its own name.
    QDir(FFiles.path()).mkpath(QStringLiteral("-folder ä/inner"));
    UserFile(QStringLiteral("-folder ä/inner/deep.txt"), "deep");
    const QString folderArchive = FFiles.filePath(QStringLiteral("folder.zip"));
    const QString folder = FFiles.filePath(QStringLiteral("-folder ä"));
    EXPECT_TRUE(OnWorker([&] { return PackToZip(folderArchive, folder, 5, {}); }));
    EXPECT_TRUE(ZipEntryNames(folderArchive).contains(QStringLiteral("-folder ä/inner/deep.txt")));
}

TEST_F(UploadOperationsTest, PackToZip_Should_KeepThePasswordOffTheCommandLine)
{
    // A 7z first on the search path that notes its arguments and hands over to the real one.
    const QString real = ArchiverProgram();
    // The real archiver is looked up before PATH changes. Looked up later, the name could lead to
    // the script, which would then start itself.
    ASSERT_FALSE(real.isEmpty());
    const QString bin = FFiles.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString argvFile = FFiles.filePath(QStringLiteral("argv.txt"));
    QFile script(bin + QStringLiteral("/7z"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes one argument per line and then replaces itself with the real program, which inherits
    // the standard input and so still receives a password sent there. Both paths stand in single
    // quotes and therefore must not contain one.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexec '%2' \"$@\"\n")
                     .arg(argvFile, real)
                     .toUtf8());
    // The script has to be closed before it is run: its text must be on disk, and Linux refuses to
    // execute a file that is open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The old search path stays behind the new folder, so other programs are still found.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const QString archive = FFiles.filePath(QStringLiteral("secret.zip"));
    const QString file = UserFile(QStringLiteral("-p secret.txt"), "content");
    const bool packed
        = OnWorker([&] { return PackToZip(archive, file, 5, QStringLiteral("Top secret 1")); });
    // Restored before the result is asserted. A failing assertion leaves the test at once and
    // would otherwise leave the changed path to all later tests.
    qputenv("PATH", path);
    ASSERT_TRUE(packed);

    const QStringList argv
        = QString::fromUtf8(test::ReadAll(argvFile)).split(u'\n', Qt::SkipEmptyParts);
    // Searches for the end of the password including its blank. The archive and file names contain
    // only part of that text, so they cannot match by accident.
    EXPECT_FALSE(argv.join(u' ').contains(QStringLiteral("secret 1")));
    // A bare -p makes 7-Zip ask for the password, which is then answered through its input.
    EXPECT_TRUE(argv.contains(QStringLiteral("-p")));
    ASSERT_TRUE(argv.contains(QStringLiteral("--")));
    // Exactly two arguments follow the end of the switches, so the file whose name begins with -p
    // cannot be taken for a switch.
    EXPECT_EQ(argv.mid(argv.indexOf(QStringLiteral("--")) + 1), (QStringList{archive, file}));
    EXPECT_FALSE(ArchiveTestPasses(archive, QString()));
    EXPECT_TRUE(ArchiveTestPasses(archive, QStringLiteral("Top secret 1")));
}

TEST_F(UploadOperationsTest, CancelDuringPacking_Should_End1223_WithNothingLeftOrRecorded)
{
    // Two files of 8 MiB of noise take the archiver long enough for the cancel to arrive while it
    // is still working.
    const QStringList files{UserFile(QStringLiteral("big1.bin"), Noise(8 * 1048576)),
                            UserFile(QStringLiteral("big2.bin"), Noise(8 * 1048576))};
    const QString packing = StrLib(388);
    const TOutcome outcome
        = Run(std::make_unique<TUploadFilesOperation>(
                  Context(), Request(ServiceServer(), files.join(u'\r'), QString())),
              [&packing](TOperation* AOp, const QString& AInfo, int) {
                  // The state text tells that packing is under way. The status check sends Cancel
                  // once, though further state changes may follow.
                  if (AInfo == packing && AOp->CancelStatus() == csClear) {
                      AOp->Cancel();
                  }
              });
    EXPECT_EQ(outcome.ExitCode, ERROR_CANCELLED) << outcome.Exception.toStdString();
    EXPECT_EQ(UploadCount(), 0);
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
    EXPECT_TRUE(TempFolderFiles().isEmpty()) << TempFolderFiles().join(u',').toStdString();
    EXPECT_TRUE(FLinks->Shown.empty());
}

TEST_F(UploadOperationsTest, CancelDuringTheUpload_Should_End1223_WithNothingLeftOrRecorded)
{
    // Slows the upload down, so that it is still running when the first progress leads to the
    // cancel.
    FStub->Control(QStringLiteral("/_stub/fault?kind=slow&rate=100000&method=POST&path=/upload/"));
    const QString file = TempFile(QStringLiteral(".bin"), Noise(900000));
    const TOutcome outcome
        = Run(std::make_unique<TUploadFileOperation>(
                  Context(), Request(ServiceServer(), file, QStringLiteral("x.bin"))),
              [](TOperation* AOp, const QString&, int AProgress) {
                  // Progress above 0 means that the transfer has begun, which separates this case
                  // from a cancel during packing.
                  if (AProgress > 0 && AOp->CancelStatus() == csClear) {
                      AOp->Cancel();
                  }
              });
    EXPECT_EQ(outcome.ExitCode, ERROR_CANCELLED) << outcome.Exception.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
    EXPECT_TRUE(FLinks->Shown.empty());
}

struct TAnswerCase {
    const char* Name;
    // A complete control path whose values are already percent-encoded. That is why the test
    // passes it to Control directly and not through Arm, which would encode it again.
    const char* Fault;
    int ExitCode;
    const char* Reason;
};

class Answers : public UploadOperationsTest, public ::testing::WithParamInterface<TAnswerCase> { };

TEST_P(Answers, ARefusingAnswer_Should_EndWithItsCode_AndItsReasonAfterTheHead)
{
    FStub->Control(QString::fromLatin1(GetParam().Fault));
    const QString file = TempFile(QStringLiteral(".txt"), "text");
    const TOutcome outcome = Run(std::make_unique<TUploadFileOperation>(
        Context(), Request(ServiceServer(), file, QStringLiteral("htmlclip.txt"))));
    EXPECT_EQ(outcome.ExitCode, GetParam().ExitCode) << outcome.Exception.toStdString();
    EXPECT_EQ(outcome.Info,
              StrLib(83) + QStringLiteral("\r\n\r\n") + QString::fromUtf8(GetParam().Reason));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
}

// Two outcomes are told apart. With -1 the answer is not taken as a result and its whole text
// becomes the reason, even for a bare XML document. With -2 the service reports an error and only
// its message is shown: <url>ERROR</url> with <message>No</message> gives -2 and "No", so the
// word's case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Answers,
    ::testing::Values(
        TAnswerCase{"NotXml", "/_stub/fault?kind=notxml&text=Busy&method=POST", -1, "Busy"},
        TAnswerCase{"Declaration",
                    "/_stub/fault?kind=raw&method=POST&body=%3C%3Fxml%20version%3D%221.0%22%3F%3E"
                    "%3Cxml%2F%3E",
                    -1, "<?xml version=\"1.0\"?><xml/>"},
        TAnswerCase{"Error", "/_stub/fault?kind=error&method=POST&message=Disk%20full", -2,
                    "Disk full"},
        TAnswerCase{"ErrorInCapitals",
                    "/_stub/fault?kind=raw&method=POST&body=%3Cxml%3E%3Curl%3EERROR%3C%2Furl%3E"
                    "%3Cmessage%3ENo%3C%2Fmessage%3E%3C%2Fxml%3E",
                    -2, "No"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(UploadOperationsTest, AFailedQrCodeFetch_Should_NotFailTheUpload)
{
    // Only the request for the QR picture fails; the upload itself is answered normally.
    FStub->Control(QStringLiteral("/_stub/fault?kind=status&code=500&path=/qr/"));
    FConfig->SetSilentMode(true);
    const QString file = TempFile(QStringLiteral(".txt"), "text");
    const TOutcome outcome = Run(std::make_unique<TUploadFileOperation>(
        Context(), Request(ServiceServer(), file, QStringLiteral("htmlclip.txt"))));
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString();
    EXPECT_TRUE(outcome.Response->GetQRCodeImg().isNull());
    // The link to the QR code is kept although its picture could not be loaded.
    EXPECT_FALSE(outcome.Response->GetQRCode().isEmpty());
    EXPECT_EQ(FHistory->Items(0)->GetThumb(), QStringLiteral("_Text.png"));
    EXPECT_TRUE(FLinks->Shown.empty()); // silent mode
    EXPECT_FALSE(QFile::exists(file));
}

// --- a hostile service -------------------------------------------------------------------

TEST_F(UploadOperationsTest, AQrCodeOnAnotherHost_Should_BeFetchedWithoutTheAccountsCredentials)
{
    SignIn();
    // The stub fills in the placeholders. {foreign} becomes the address of its second listener, so
    // the QR picture has to be fetched from a host other than the service.
    Arm(QStringLiteral("links"),
        {{"method", QStringLiteral("POST")},
         {"qrcode", QStringLiteral("{foreign}/qr/{code}.png")}});
    const QString picture = TempFile(QStringLiteral(".png"), Png(60, 40));
    const TOutcome outcome = Run(std::make_unique<TUploadImageOperation>(
        Context(), Request(ServiceServer(), picture, QStringLiteral("clip.png"))));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString() << outcome.Info.toStdString();
    // The other host served the picture, and saw no credentials; the service saw them.
    EXPECT_FALSE(outcome.Response->GetQRCodeImg().isNull());
    const QList<QJsonObject> qr = RequestsTo(QStringLiteral("/qr/"));
    ASSERT_EQ(qr.size(), 1);
    EXPECT_EQ(qr[0][QStringLiteral("listener")].toString(), QStringLiteral("foreign"));
    EXPECT_FALSE(qr[0][QStringLiteral("auth")].toObject()[QStringLiteral("present")].toBool());
    EXPECT_FALSE(
        qr[0][QStringLiteral("headers")].toObject().contains(QStringLiteral("Authorization")));
    // The counterpart: the same run did send valid credentials to the service, so their absence
    // above is not due to a missing sign-in.
    const QList<QJsonObject> upload = RequestsTo(QStringLiteral("/upload/"));
    ASSERT_EQ(upload.size(), 1);
    EXPECT_TRUE(upload[0][QStringLiteral("auth")].toObject()[QStringLiteral("ok")].toBool());
    EXPECT_EQ(GetClipboardText(), outcome.Response->GetURL());
    EXPECT_EQ(int32_t(FHistory->Count()), 1);
}

struct TLinkCase {
    const char* Name;
    const char* Element; // the answer's element the stand-in replaces
    const char* Link;
    bool Extract; // a set of two files, each with its own link
};

class RefusedLinks : public UploadOperationsTest,
                     public ::testing::WithParamInterface<TLinkCase> { };

TEST_P(RefusedLinks, ALinkThatIsNoWebAddress_Should_FailTheUpload_KeepingNothingOfIt)
{
    const QString link = QString::fromUtf8(GetParam().Link);
    Arm(QStringLiteral("links"), {{"method", QStringLiteral("POST")}, {GetParam().Element, link}});
    // A known text on the clipboard shows that a refused upload leaves it alone. With an empty
    // clipboard an erased one would go unnoticed.
    const QString before = QStringLiteral("what the user copied before");
    SetClipboardText(before);
    std::unique_ptr<TUploadOperation> operation;
    // Stays empty for a set, whose files belong to the user; the check for deletion at the end
    // then does not apply.
    QString file;
    if (GetParam().Extract) {
        IPtr<TUploadFile> request = Request(ServiceServer(),
                                            UserFile(QStringLiteral("a.txt"), "a") + u'\r'
                                                + UserFile(QStringLiteral("b.txt"), "b"),
                                            QString());
        request->SetNeedExtract(true);
        operation
            = std::make_unique<TUploadFilesOperation>(Context(), IPtr<IUploadFile>(request.get()));
    } else {
        file = TempFile(QStringLiteral(".txt"), "text");
        operation = std::make_unique<TUploadFileOperation>(
            Context(), Request(ServiceServer(), file, QStringLiteral("clip.txt")));
    }
    const TOutcome outcome = Run(std::move(operation));

    EXPECT_EQ(outcome.ExitCode, UPLOAD_LINK_REFUSED) << outcome.Exception.toStdString();
    // For a set the message names only the line that was refused. section with -1 takes the text
    // after the last line break, here "javascript:alert(1)".
    const QString refused = GetParam().Extract ? link.section(u'\n', -1) : link;
    EXPECT_EQ(outcome.Info,
              StrLib(83) + QStringLiteral("\r\n\r\n") + StrLibFormat(LinkRefusedText, {refused}));
    EXPECT_FALSE(StrLibFormat(LinkRefusedText, {refused}).isEmpty());
    // Neither recorded, copied, shown, nor offered to the balloon's click.
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
    EXPECT_EQ(GetClipboardText(), before);
    EXPECT_TRUE(FLinks->Shown.empty());
    EXPECT_TRUE(outcome.ResultURL.isEmpty()) << outcome.ResultURL.toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("is no web address"))) << Log().toStdString();
    EXPECT_TRUE(file.isEmpty() || !QFile::exists(file));
    EXPECT_TRUE(TempFolderFiles().isEmpty());
}

// The rows cover the url, messageurl and qrcode elements, so each of these links is checked and
// not just the main one. In the last row the group's link and the first file's link are in order,
// and the one bad line still fails the whole set.
INSTANTIATE_TEST_SUITE_P(
    Links, RefusedLinks,
    ::testing::Values(TLinkCase{"JavaScript", "url", "javascript:alert(document.cookie)", false},
                      TLinkCase{"LocalFile", "url", "file:///etc/passwd", false},
                      TLinkCase{"MessageOnAShare", "messageurl", "smb://evil.test/share", false},
                      TLinkCase{"QrCodeOnDisk", "qrcode", "file:///tmp/qr.png", false},
                      TLinkCase{"OneFileOfASet", "url",
                                "{base}/g/{code} (2 files)\n{base}/f/{code}\njavascript:alert(1)",
                                true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct THostileCase {
    const char* Name;
    const char* Kind;
    std::vector<std::pair<const char*, QString>> Params;
    const char* Said; // what the log must name of the failure
};

class HostileAnswers : public UploadOperationsTest,
                       public ::testing::WithParamInterface<THostileCase> { };

TEST_P(HostileAnswers, AnAnswerWithoutBounds_Should_FailTheUploadSoon_KeepingNothing)
{
    // A copy, because the parameter is shared and constant, while the method has to be added to
    // the list.
    auto params = GetParam().Params;
    params.emplace_back("method", QStringLiteral("POST"));
    Arm(QString::fromLatin1(GetParam().Kind), params);
    const QString file = TempFile(QStringLiteral(".txt"), "text");
    auto operation = std::make_unique<TUploadFileOperation>(
        Context(), Request(ServiceServer(), file, QStringLiteral("clip.txt")));
    // Small limits, so the test takes seconds.
    operation->Limits.AnswerTimeoutMs = 1500;
    const TOutcome outcome = Run(std::move(operation));

    EXPECT_EQ(outcome.ExitCode, UPLOAD_NOT_SENT) << outcome.Exception.toStdString();
    // The head stands alone here, without a reason after it. The cause is written only to the log,
    // which the next line checks.
    EXPECT_EQ(outcome.Info, StrLib(83));
    EXPECT_TRUE(Log().contains(QString::fromUtf8(GetParam().Said))) << Log().toStdString();
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
    EXPECT_TRUE(FLinks->Shown.empty());
    EXPECT_FALSE(QFile::exists(file));
    // The program closed the connection long before the answer's end.
    const QList<QJsonObject> upload = RequestsTo(QStringLiteral("/upload/"));
    ASSERT_EQ(upload.size(), 1);
    EXPECT_EQ(upload[0][QStringLiteral("outcome")].toString(), QStringLiteral("client-closed"));
    // Deliberately far above the limit of 1048576 bytes, since the stub also counts bytes that
    // were sent but still lay in network buffers when the connection closed.
    EXPECT_LT(upload[0][QStringLiteral("bytes_out")].toDouble(), 50e6);
}

// The test shortens only the time limit, so the size in the messages is the one in force by
// default. The 1500 ms set in the test appear in the last row as 1.5 s. Leaving out the announced
// length must not change the result.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileAnswers,
    ::testing::Values(
        THostileCase{"Huge", "huge", {}, "The answer is larger than 1048576 bytes"},
        THostileCase{"HugeWithoutLength",
                     "huge",
                     {{"announce", QStringLiteral("0")}},
                     "The answer is larger than 1048576 bytes"},
        THostileCase{"Endless", "endless", {}, "The answer is larger than 1048576 bytes"},
        THostileCase{
            "Trickle", "trickle", {}, "No complete answer within 1.5 s after the request"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(UploadOperationsTest, ALongAnswer_Should_ReachTheLogOnlyInItsFirstKilobytes)
{
    // 300000 bytes stay below the size limit of 1048576, so the answer is read to its end and only
    // its copy in the log is cut.
    Arm(QStringLiteral("huge"),
        {{"method", QStringLiteral("POST")}, {"size", QStringLiteral("300000")}});
    const QString file = TempFile(QStringLiteral(".txt"), "text");
    Run(std::make_unique<TUploadFileOperation>(
        Context(), Request(ServiceServer(), file, QStringLiteral("clip.txt"))));
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("TWebOperation.UploadFile.Response: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("300000 characters in all")))
        << log.left(300).toStdString();
    // The bound covers the whole log, not just the answer's line, so it leaves room for the other
    // entries of the run.
    EXPECT_LT(log.size(), 20000);
}

TEST_F(UploadOperationsTest, AHistoryThatCannotBeWritten_Should_NotCostTheLink)
{
    // The history file's place is taken by a folder: no save can replace it.
    ASSERT_TRUE(QDir().mkpath(HistoryFolder() + QStringLiteral("UploadHistory.xml")));
    const QString picture = TempFile(QStringLiteral(".png"), Png(90, 60));
    auto operation = std::make_unique<TUploadImageOperation>(
        Context(), Request(ServiceServer(), picture, QStringLiteral("clip.png")));
    // Guards the list of messages, so that the test does not depend on the thread OnError is
    // called from.
    std::mutex lock;
    QStringList told;
    operation->OnError = [&](TOperation*, const QString&, const QString& AText) {
        std::lock_guard guard(lock);
        told << AText;
    };
    const TOutcome outcome = Run(std::move(operation));

    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString();
    EXPECT_TRUE(outcome.Exception.isEmpty()) << outcome.Exception.toStdString();
    EXPECT_EQ(outcome.Name, StrLib(73));
    EXPECT_EQ(outcome.Info, StrLib(80));
    const QString url = outcome.Response->GetURL();
    EXPECT_TRUE(url.startsWith(FStub->URL(QStringLiteral("/f/"))));
    EXPECT_EQ(GetClipboardText(), url);
    EXPECT_EQ(FLinks->Shown.size(), 1u);
    // The balloon's link is still offered, as after an upload that was recorded.
    EXPECT_EQ(outcome.ResultURL, url);
    // Told on its own, and logged.
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(told.size(), 1);
        // Formatting with an empty string gives the fixed beginning of the message. The comparison
        // works as long as the inserted part comes at the end of the text.
        EXPECT_TRUE(told[0].startsWith(StrLibFormat(HistoryNotRecordedText, {QString()})))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("UploadHistory.xml")));
    }
    EXPECT_TRUE(Log().contains(QStringLiteral(" TUploadOperation.RecordUpload ")));
    // No thumbnail is left without an entry, and the picture is gone.
    EXPECT_EQ(QDir(HistoryFolder()).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(picture));
}

} // namespace
