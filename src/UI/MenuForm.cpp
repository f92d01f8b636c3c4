#include "UI/MenuForm.h"

#include "Logic/HistoryIcons.h"
#include "Logic/UploadOperations.h"
#include "UI/DialogForms.h"
#include "UI/WebPages.h"
#include "Utils/Localizer.h"
#include "Utils/MainThread.h"
#include "Utils/Utils.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace grabwire {

namespace {

bool IsUpload(TOperation* AOperation)
{
    return dynamic_cast<TUploadOperation*>(AOperation) != nullptr;
}

// One recent upload: its thumbnail, its age with the copy-link text, its size and type.
class THistoryRow final : public QWidget {
public:
    THistoryRow(const QPixmap& AThumb, const QString& AAge, const QString& ASize)
        : FThumb(this)
        , FAge(AAge, this)
        , FCopy(StrLib(276), this)
        , FSize(ASize, this)
    {
        // The zones a click is read by: the thumbnail up to X 66, the text from 67 to 287.
        FThumb.setGeometry(8, 2, 51, 51);
        FThumb.setPixmap(AThumb);
        FThumb.setScaledContents(true);
        FAge.setGeometry(72, 4, 215, 18);
        FCopy.setGeometry(72, 20, 215, 16);
        FCopy.setStyleSheet(QStringLiteral("color: #3daae3;"));
        FSize.setGeometry(72, 36, 215, 16);
        FSize.setStyleSheet(QStringLiteral("color: #888888;"));
        for (QWidget* part : std::initializer_list<QWidget*>{&FThumb, &FAge, &FCopy, &FSize}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        setCursor(Qt::PointingHandCursor);
    }

private:
    QLabel FThumb;
    QLabel FAge;
    QLabel FCopy;
    QLabel FSize;
};

} // namespace

TMenuForm::TMenuForm(IPtr<IConfig> AConfig, IPtr<IUploadHistory> AHistory, TMenuCommands ACommands)
    : TCustomGRWForm(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , pnlBG(this)
    , pnlTop(&pnlBG)
    , btnLogo(&pnlTop)
    , lblCaption(&pnlTop)
    , btnConfig(&pnlTop)
    , lblUpload(&pnlBG)
    , btnScreen(&pnlBG)
    , btnWindow(&pnlBG)
    , btnFiles(&pnlBG)
    , btnClipboard(&pnlBG)
    , lblHistory(&pnlBG)
    , loUploadCurrent(&pnlBG)
    , lblUploading(&loUploadCurrent)
    , pbCurrent(&loUploadCurrent)
    , lblUploadingCount(&loUploadCurrent)
    , btnAbort(&loUploadCurrent)
    , lbHistory(&pnlBG)
    , pnlBottom(&pnlBG)
    , btnMyFiles(&pnlBottom)
    , btnExit(&pnlBottom)
    , FConfig(std::move(AConfig))
    , FHistory(std::move(AHistory))
    , FCommands(std::move(ACommands))
{
    setContentsMargins(0, 0, 0, 0);
    pnlBG.setProperty("styleLookup", QStringLiteral("panelwithglow"));
    pnlTop.setProperty("styleLookup", QStringLiteral("paneltopstyle"));
    pnlTop.setFixedHeight(41);
    btnLogo.setObjectName(QStringLiteral("btnLogo"));
    btnLogo.setText(QStringLiteral("Grabwire"));
    btnLogo.setFixedWidth(110);
    btnLogo.setFlat(true);
    btnLogo.setProperty("styleLookup", QStringLiteral("logo"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    lblCaption.setFont(arial);
    lblCaption.setStyleSheet(QStringLiteral("QLabel { color: #888888; } QLabel:hover { color: "
                                            "#3daae3; }"));
    lblCaption.setCursor(Qt::PointingHandCursor);
    lblCaption.installEventFilter(this);
    btnConfig.setObjectName(QStringLiteral("btnConfig"));
    btnConfig.setText(QStringLiteral("\u2699"));
    btnConfig.setFixedSize(32, 32);
    btnConfig.setEnabled(false); // the settings window is not part of the program yet
    FTopRow.setContentsMargins(4, 0, 8, 0);
    FTopRow.addWidget(&btnLogo);
    FTopRow.addWidget(&lblCaption, 1);
    FTopRow.addWidget(&btnConfig);
    pnlTop.setLayout(&FTopRow);

    lblUpload.setAlignment(Qt::AlignCenter);
    const struct {
        QPushButton& Button;
        const char* Name;
        const char* Text;
    } publish[] = {{btnScreen, "btnScreen", "\u25a2"},
                   {btnWindow, "btnWindow", "\u25a3"},
                   {btnFiles, "btnFiles", "\u2630"},
                   {btnClipboard, "btnClipboard", "\u2398"}};
    for (const auto& button : publish) {
        button.Button.setObjectName(QString::fromLatin1(button.Name));
        button.Button.setFixedSize(75, 85);
        button.Button.setProperty("styleLookup", QStringLiteral("speedbtnmenutop"));
        FUploadButtons.addWidget(&button.Button);
    }
    FUploadGroup.setContentsMargins(10, 6, 10, 6);
    FUploadGroup.addWidget(&lblUpload);
    FUploadGroup.addLayout(&FUploadButtons);

    lblHistory.setAlignment(Qt::AlignCenter);
    loUploadCurrent.setFixedHeight(56);
    pbCurrent.setFixedSize(120, 9);
    pbCurrent.setTextVisible(false);
    lblUploadingCount.setStyleSheet(QStringLiteral("color: #888888;"));
    QFont bold = btnAbort.font();
    bold.setBold(true);
    btnAbort.setFont(bold);
    FUploadCurrentText.addWidget(&lblUploading);
    FUploadCurrentText.addWidget(&pbCurrent);
    FUploadCurrentText.addWidget(&lblUploadingCount);
    FUploadCurrentRow.addLayout(&FUploadCurrentText, 1);
    FUploadCurrentRow.addWidget(&btnAbort);
    loUploadCurrent.setLayout(&FUploadCurrentRow);
    loUploadCurrent.hide();
    lbHistory.setObjectName(QStringLiteral("lbHistory"));
    lbHistory.setProperty("styleLookup", QStringLiteral("historylistbox"));
    lbHistory.viewport()->installEventFilter(this);
    lbHistory.setMouseTracking(true);

    pnlBottom.setProperty("styleLookup", QStringLiteral("panelbottomstyle"));
    pnlBottom.setFixedHeight(43);
    FBottomRow.addWidget(&btnMyFiles);
    FBottomRow.addStretch(1);
    FBottomRow.addWidget(&btnExit);
    pnlBottom.setLayout(&FBottomRow);

    FMain.setContentsMargins(0, 0, 0, 0);
    FMain.setSpacing(0);
    FMain.addWidget(&pnlTop);
    FMain.addLayout(&FUploadGroup);
    FMain.addWidget(&lblHistory);
    FMain.addWidget(&loUploadCurrent);
    FMain.addWidget(&lbHistory, 1);
    FMain.addWidget(&pnlBottom);
    pnlBG.setLayout(&FMain);
    FFill.setContentsMargins(0, 0, 0, 0);
    FFill.addWidget(&pnlBG);
    setLayout(&FFill);

    connect(&btnScreen, &QPushButton::clicked, this,
            [this] { Run(FCommands.PublishScreen, true); });
    connect(&btnWindow, &QPushButton::clicked, this,
            [this] { Run(FCommands.PublishWindow, true); });
    connect(&btnFiles, &QPushButton::clicked, this, [this] { Run(FCommands.PublishFiles, true); });
    connect(&btnClipboard, &QPushButton::clicked, this,
            [this] { Run(FCommands.PublishClipboard, true); });
    connect(&btnAbort, &QPushButton::clicked, this, [this] { Run(FCommands.CancelUpload, true); });
    connect(&btnLogo, &QPushButton::clicked, this, [] { OpenWebPage(QUrl(ServiceHomePage())); });
    connect(&btnMyFiles, &QPushButton::clicked, this,
            [] { OpenWebPage(QUrl(ServiceHomePage() + QStringLiteral("members.html"))); });
    connect(&btnExit, &QPushButton::clicked, this, [] { QCoreApplication::quit(); });

    setMinimumSize(MenuWidth, MinimumHeight());
    setMaximumWidth(MenuWidth);
    resize(MenuWidth, std::max(FConfig->GetMenuHeight() + 40, MinimumHeight()));
}

TMenuForm::~TMenuForm()
{
    lblCaption.removeEventFilter(this);
    lbHistory.viewport()->removeEventFilter(this);
}

void TMenuForm::Localize()
{
    TCustomGRWForm::Localize();
    SetLocalizedText(btnExit, 269);
    SetLocalizedText(btnMyFiles, 263);
    SetLocalizedText(lblUpload, 272);
    SetLocalizedText(btnClipboard, 261);
    SetLocalizedText(btnFiles, 260);
    SetLocalizedText(btnScreen, 256);
    SetLocalizedText(btnWindow, 257);
    SetLocalizedText(lblHistory, 273);
    SetLocalizedText(btnAbort, 50);
    SetLocalizedText(lblUploading, 274);
    TFileVersion version;
    GetAppVersion(version);
    lblCaption.setText(QStringLiteral("v.") + VersionToStr(version));
}

int TMenuForm::MinimumHeight() const
{
    return pnlTop.height() + 40 + pnlBottom.height() + 118 + 2;
}

void TMenuForm::Run(const std::function<void()>& ACommand, bool AHide)
{
    // Hidden first, so a capture does not take the menu into its picture.
    if (AHide) {
        hide();
    }
    if (ACommand) {
        ACommand();
    }
}

void TMenuForm::ShowMenu()
{
    Localize();
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // The screen without its panels stands for the taskbar's place.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    move(std::max(area.left(), std::min(area.right() + 1 - width(), pointer.x())),
         std::max(area.top(), std::min(area.bottom() + 1 - height(), pointer.y())));
    loUploadCurrent.setVisible(FCommands.UploadRunning && FCommands.UploadRunning());
    RefreshHistory();
    show();
    raise();
    activateWindow();
}

QString TMenuForm::AgeText(TDateTime ADateTime, TDateTime ANow)
{
    const double span = std::max(0.0, ANow - ADateTime);
    // Whole units, read off the span in milliseconds so that 60 minutes are 60, not 59.
    const auto milliseconds = static_cast<int64_t>(std::llround(span * 86400000.0));
    const int64_t minutes = milliseconds / 60000;
    const int64_t hours = minutes / 60;
    const int64_t days = hours / 24;
    QString text;
    if (minutes < 61) {
        text = StrLibFormat(277, {static_cast<int>(minutes)});
    } else if (hours < 25) {
        text = StrLibFormat(278, {static_cast<int>(hours)});
    } else {
        text = StrLibFormat(279, {static_cast<int>(days)});
    }
    const int slash = text.lastIndexOf(u'/');
    return slash >= 0 ? text.mid(slash + 1) : text;
}

void TMenuForm::RefreshHistory()
{
    const QString folder = FConfig->GetPathAppData() + QStringLiteral("History/");
    ExtractHistoryIcons(FConfig->GetPathAppData());
    lbHistory.clear();
    const int count = std::min(static_cast<int>(FHistory->Count()), MaxItems);
    const TDateTime now = Now();
    for (int i = 0; i < count; ++i) {
        const IPtr<IUploadHistoryRec> entry = FHistory->Items(i);
        const QString thumb = folder + entry->GetThumb();
        const QPixmap picture = QFileInfo::exists(thumb) ? QPixmap(thumb) : QPixmap();
        const QString suffix = QFileInfo(entry->GetOrigName()).suffix();
        const QString size = QStringLiteral("%1   %2").arg(
            SizeToStr(entry->GetSize()), suffix.isEmpty() ? QString() : u'.' + suffix.toUpper());
        lbHistory.addItem(QString());
        QListWidgetItem* item = lbHistory.item(lbHistory.count() - 1);
        item->setSizeHint(QSize(0, ItemHeight));
        // The row keeps its own link: the history may grow at its top while the menu shows.
        item->setData(Qt::UserRole, entry->GetURL());
        item->setData(Qt::UserRole + 1, entry->GetCodeIM());
        auto row = std::make_unique<THistoryRow>(picture, AgeText(entry->GetDateTime(), now), size);
        lbHistory.setItemWidget(item, row.release()); // the list owns its row widgets
    }
    lbHistory.scrollToTop();
}

THistoryZone TMenuForm::ZoneAt(double AX)
{
    if (AX >= 0 && AX <= 66) {
        return THistoryZone::Thumbnail;
    }
    if (AX >= 67 && AX <= 287) {
        return THistoryZone::Text;
    }
    return THistoryZone::None;
}

void TMenuForm::ClickRow(int ARow, double AX)
{
    if (ARow < 0 || ARow >= lbHistory.count()) {
        return;
    }
    lbHistory.setCurrentRow(ARow);
    switch (ZoneAt(AX)) {
    case THistoryZone::Text:
        CopyLink(ARow);
        break;
    case THistoryZone::Thumbnail:
        OpenEntry(ARow);
        break;
    default:
        break;
    }
}

void TMenuForm::CopyLink(int ARow)
{
    const QString url = lbHistory.item(ARow)->data(Qt::UserRole).toString();
    QApplication::clipboard()->setText(url);
    if (FCommands.TrayTip) {
        FCommands.TrayTip(StrLib(84), url);
    }
    hide();
}

void TMenuForm::OpenEntry(int ARow)
{
    const QListWidgetItem* item = lbHistory.item(ARow);
    const QString im = item->data(Qt::UserRole + 1).toString();
    OpenWebPage(QUrl(im.isEmpty() ? item->data(Qt::UserRole).toString() : im));
}

void TMenuForm::OperationExecute(TOperation* AOperation)
{
    if (IsUpload(AOperation)) {
        pbCurrent.setValue(0);
        loUploadCurrent.show();
    }
}

void TMenuForm::OperationStateChange(TOperation* AOperation, int AProgress)
{
    auto* upload = dynamic_cast<TUploadOperation*>(AOperation);
    if (upload == nullptr) {
        return;
    }
    pbCurrent.setValue(AProgress);
    lblUploadingCount.setText(
        StrLibFormat(275, {SizeToStr(upload->ProgressCount()), SizeToStr(upload->ProgressMax())}));
}

void TMenuForm::OperationComplete(TOperation* AOperation, int AExitCode)
{
    if (!IsUpload(AOperation)) {
        return;
    }
    loUploadCurrent.hide();
    if (AExitCode == 0) {
        RefreshHistory();
    }
}

void TMenuForm::mousePressEvent(QMouseEvent* AEvent)
{
    // The top and bottom bands change the menu's height; its width stays.
    const int y = static_cast<int>(AEvent->position().y());
    if (AEvent->button() == Qt::LeftButton && (y < SizeBand || y > height() - SizeBand)) {
        FResizeFrom = std::make_pair(height(), static_cast<int>(AEvent->globalPosition().y()));
        FResizeTop = y < SizeBand;
        return;
    }
    TCustomGRWForm::mousePressEvent(AEvent);
}

void TMenuForm::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (!FResizeFrom) {
        TCustomGRWForm::mouseMoveEvent(AEvent);
        return;
    }
    const int delta = static_cast<int>(AEvent->globalPosition().y()) - FResizeFrom->second;
    const int wanted = FResizeTop ? FResizeFrom->first - delta : FResizeFrom->first + delta;
    const int newHeight = std::max(MinimumHeight(), wanted);
    if (FResizeTop) {
        move(x(), y() + height() - newHeight);
    }
    resize(MenuWidth, newHeight);
}

void TMenuForm::mouseReleaseEvent(QMouseEvent* AEvent)
{
    FResizeFrom.reset();
    TCustomGRWForm::mouseReleaseEvent(AEvent);
}

void TMenuForm::resizeEvent(QResizeEvent* AEvent)
{
    TCustomGRWForm::resizeEvent(AEvent);
    lblHistory.setVisible(height() > MinimumHeight() + lblHistory.sizeHint().height());
}

void TMenuForm::changeEvent(QEvent* AEvent)
{
    TCustomGRWForm::changeEvent(AEvent);
    // A click anywhere else takes the focus from the menu: it goes away.
    if (AEvent->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        hide();
    }
}

void TMenuForm::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    TCustomGRWForm::keyPressEvent(AEvent);
}

bool TMenuForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lbHistory.viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(AEvent);
        const QPointF at = release->position();
        ClickRow(lbHistory.row(lbHistory.itemAt(at.toPoint())), at.x());
        return true;
    }
    if (AWatched == &lblCaption && AEvent->type() == QEvent::MouseButtonRelease) {
        Run(FCommands.CheckUpdates, true);
        return true;
    }
    return TCustomGRWForm::eventFilter(AWatched, AEvent);
}

// --- the engine's view ------------------------------------------------------------------------

TMenuPresenter::TMenuPresenter(TMenuForm* AForm)
    : FForm(AForm)
{
}

void TMenuPresenter::OperationExecute(TOperation* AOperation)
{
    Synchronize([this, AOperation] {
        if (FForm) {
            FForm->OperationExecute(AOperation);
        }
    });
}

void TMenuPresenter::OperationStateChange(TOperation* AOperation, const QString&, const QString&,
                                          int AProgress)
{
    Synchronize([this, AOperation, AProgress] {
        if (FForm) {
            FForm->OperationStateChange(AOperation, AProgress);
        }
    });
}

void TMenuPresenter::OperationComplete(TOperation* AOperation, int AExitCode)
{
    Synchronize([this, AOperation, AExitCode] {
        if (FForm) {
            FForm->OperationComplete(AOperation, AExitCode);
        }
    });
}

} // namespace grabwire
