#include "UI/UpdateForm.h"

#include "Logic/ServiceQueries.h"
#include "Utils/Artwork.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"
#include "Utils/Utils.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <cmath>
#include <mutex>
#include <utility>

namespace grabwire {

namespace {

constexpr int kLogoSize = 64;

QPixmap LogoPicture()
{
    return ArtworkPixmap(TArtwork::AppIcon, QSize(kLogoSize, kLogoSize),
                         qGuiApp->devicePixelRatio());
}

QFont ArialFont(int APixelSize, bool ABold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}

} // namespace

// The window lives on the main thread and the download on the upload thread: the download is
// reached through Running only while it runs (set when it starts, cleared before it is freed),
// and the window only on the main thread.
struct TUpdateForm::TDownload {
    std::mutex Lock;
    TOperation* Running = nullptr;
    bool Cancelled = false;
    bool Finished = false;
    // Main thread only.
    QPointer<TUpdateForm> Window;
};

TUpdateForm::TUpdateForm(IPtr<IConfig> AConfig, TUpdateCommands ACommands, QWidget* AParent)
    : TCustomDlgForm(AParent)
    , imgLogo1(&pnlBG)
    , lblInfo(&pnlBG)
    , lblProgress(&pnlBG)
    , pbProgress(&pnlBG)
    , btnUpdate(&pnlBG)
    , FConfig(std::move(AConfig))
    , FCommands(std::move(ACommands))
{
    resize(400, 225);
    imgLogo.hide();
    lblCaption.hide();
    // The close button stays at the right of the title bar without them.
    FTitleRow.insertStretch(0, 1);

    imgLogo1.setObjectName(QStringLiteral("imgLogo1"));
    imgLogo1.setPixmap(LogoPicture());
    imgLogo1.setAlignment(Qt::AlignCenter);
    lblInfo.setObjectName(QStringLiteral("lblInfo"));
    lblInfo.setFont(ArialFont(18, true));
    lblInfo.setAlignment(Qt::AlignCenter);
    lblInfo.setWordWrap(true);
    lblProgress.setObjectName(QStringLiteral("lblProgress"));
    lblProgress.setFont(ArialFont(14, false));
    lblProgress.setProperty("styleLookup", QStringLiteral("hinttextstyle"));
    lblProgress.setAlignment(Qt::AlignCenter);
    lblProgress.setWordWrap(true);
    pbProgress.setObjectName(QStringLiteral("pbProgress"));
    pbProgress.setRange(0, 100);
    pbProgress.setValue(0);
    pbProgress.setTextVisible(false);
    pbProgress.hide();
    btnUpdate.setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate.setText(QStringLiteral("Update"));
    QFont bold = btnUpdate.font();
    bold.setBold(true);
    btnUpdate.setFont(bold);
    btnUpdate.setMinimumSize(140, 33);
    btnUpdate.setDefault(true);
    connect(&btnUpdate, &QPushButton::clicked, this, &TUpdateForm::Update);

    FItems.setContentsMargins(16, 4, 16, 14);
    FItems.setSpacing(6);
    FItems.addWidget(&imgLogo1, 0, Qt::AlignHCenter);
    FItems.addWidget(&lblInfo);
    FItems.addWidget(&lblProgress);
    FItems.addStretch(1);
    FItems.addWidget(&pbProgress);
    FItems.addWidget(&btnUpdate, 0, Qt::AlignHCenter);
    Body().addLayout(&FItems, 1);
    // A press on the logo moves the window. Watched here, not by the frame's move handles: the
    // frame outlives this window's own widgets.
    imgLogo1.installEventFilter(this);
}

TUpdateForm::~TUpdateForm()
{
    imgLogo1.removeEventFilter(this);
    CancelDownload();
}

bool TUpdateForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == &imgLogo1 && AEvent->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        if (QWindow* window = windowHandle()) {
            window->startSystemMove();
            return true;
        }
    }
    return TCustomDlgForm::eventFilter(AWatched, AEvent);
}

void TUpdateForm::Localize()
{
    TCustomDlgForm::Localize();
    const QString caption = LocalizedText(656, QStringLiteral("Grabwire"));
    setWindowTitle(caption);
    lblCaption.setText(caption);
    SetLocalizedText(lblInfo, 658);
    SetLocalizedText(btnUpdate, 660);
}

void TUpdateForm::AfterConstruction()
{
    TCustomDlgForm::AfterConstruction();
    btnUpdate.setFocus();
}

void TUpdateForm::SetVersion(IPtr<IVersion> AVersion)
{
    FVersion = std::move(AVersion);
    lblInfo.setText(StrLib(658));
    lblProgress.setText(
        StrLibFormat(663, {FVersion->GetVersion(), SizeToStr(FVersion->GetSize())}));
    const QString name = UpdateFileName(FVersion->GetURL());
    FPath = name.isEmpty() ? QString() : QDir(FConfig->GetPathTemp()).filePath(name);
}

bool TUpdateForm::Downloading() const
{
    return FOper != nullptr;
}

QString TUpdateForm::ProgressText(const QString& AReceived) const
{
    return StrLibFormat(664, {FVersion->GetVersion(), AReceived, SizeToStr(FVersion->GetSize())});
}

void TUpdateForm::Update()
{
    if (!FVersion || FOper) {
        return;
    }
    lblProgress.setText(StrLib(661));
    lblProgress.setText(ProgressText(QStringLiteral("0")));
    btnUpdate.hide();
    pbProgress.show();

    const QString url = FVersion->GetURL();
    // The file comes only from the service itself, and only into a file of our folder.
    if (!IsServiceAddress(url) || FPath.isEmpty()) {
        VxLog(QStringLiteral("TUpdateForm.Update: \"%s\" is no file on the service's host and is "
                             "not downloaded"),
              {url});
        Failed();
        return;
    }
    auto operation
        = std::make_unique<TDownloadFileOperation>(FConfig, url, FPath, FVersion->GetSize());
    const auto download = std::make_shared<TDownload>();
    download->Window = this;
    operation->OnExecute = [download](TOperation* AOperation) {
        bool cancelled = false;
        {
            std::lock_guard lock(download->Lock);
            cancelled = download->Cancelled;
            if (!cancelled) {
                download->Running = AOperation;
            }
        }
        // Outside the lock: a cancel waits for the main thread, which may be waiting for it.
        if (cancelled) {
            AOperation->Cancel();
        }
    };
    operation->OnStateChange
        = [download](TOperation* /*AOperation*/, const QString&, const QString&, int AProgress) {
              if (download->Window) {
                  download->Window->DownloadProgress(AProgress);
              }
          };
    operation->OnComplete = [download](TOperation* /*AOperation*/, int AExitCode) {
        {
            std::lock_guard lock(download->Lock);
            download->Running = nullptr;
            download->Finished = true;
        }
        Synchronize([&download, AExitCode] {
            if (download->Window) {
                download->Window->DownloadFinished(AExitCode);
            }
        });
    };
    FOper = download;
    VxLog(QStringLiteral("TUpdateForm.Update: downloading \"%s\" to \"%s\""), {url, FPath});
    if (!FCommands.SendDownload || !FCommands.SendDownload(std::move(operation))) {
        FOper.reset();
        Failed();
    }
}

void TUpdateForm::DownloadProgress(int AProgress)
{
    if (AProgress <= 0 || !FVersion) {
        return;
    }
    const auto received = static_cast<int64_t>(
        std::llround(static_cast<double>(FVersion->GetSize()) / 100.0 * AProgress));
    lblProgress.setText(ProgressText(SizeToStr(received)));
    pbProgress.setValue(AProgress);
}

void TUpdateForm::DownloadFinished(int AExitCode)
{
    FOper.reset();
    if (AExitCode != 0) {
        VxLog(QStringLiteral("TUpdateForm: the download ended with %d"), {AExitCode});
        Failed();
        return;
    }
    if (!FCommands.OpenInstaller || !FCommands.OpenInstaller(FPath)) {
        // The file is whole: it stays where it is for the user to open.
        VxLog(QStringLiteral("TUpdateForm: \"%s\" could not be handed to the desktop"), {FPath});
        Failed();
        return;
    }
    if (FCommands.EndProgram) {
        FCommands.EndProgram();
    }
}

void TUpdateForm::Failed()
{
    lblProgress.setText(LocalizedText(UpdateFailedText, QStringLiteral("The update failed.")));
}

void TUpdateForm::CancelDownload()
{
    if (!FOper) {
        return;
    }
    const std::shared_ptr<TDownload> download = std::move(FOper);
    download->Window = nullptr;
    std::lock_guard lock(download->Lock);
    if (download->Cancelled || download->Finished) {
        return;
    }
    download->Cancelled = true;
    if (download->Running != nullptr) {
        VxLog(QStringLiteral("TUpdateForm: the download is cancelled"));
        Guarded(" TUpdateForm.Destroy ", [&download] { download->Running->Cancel(); });
    }
}

void TUpdateForm::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape && !AEvent->isAutoRepeat()) {
        FEscapePressed = true;
    }
    TCustomDlgForm::keyPressEvent(AEvent);
}

void TUpdateForm::keyReleaseEvent(QKeyEvent* AEvent)
{
    // Only an Esc pressed here closes the window: the release of one that closed another window
    // (the settings window closes on the press) arrives here once this window has the focus.
    if (AEvent->key() == Qt::Key_Escape && !std::exchange(FEscapePressed, false)) {
        AEvent->accept();
        return;
    }
    TCustomDlgForm::keyReleaseEvent(AEvent);
}

void TUpdateForm::closeEvent(QCloseEvent* AEvent)
{
    CancelDownload();
    TCustomDlgForm::closeEvent(AEvent);
}

} // namespace grabwire
