#include "UI/MenuForm.h"

#include "Logic/HistoryIcons.h"
#include "Logic/UploadOperations.h"
#include "Platform/ClipboardText.h"
#include "UI/DialogForms.h"
#include "UI/IconButtons.h"
#include "UI/KeptScrollBar.h"
#include "UI/WebPages.h"
#include "Utils/Localizer.h"
#include "Utils/MainThread.h"
#include "Utils/Utils.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace grabwire {

namespace {

bool IsUpload(TOperation* AOperation)
{
    return dynamic_cast<TUploadOperation*>(AOperation) != nullptr;
}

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
    , FRowPainter(lbHistory, FConfig->GetPathAppData() + QStringLiteral("History/"))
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
    lblCaption.setObjectName(QStringLiteral("lblCaption"));
    // White on a darker blue than the bar's: grey on the bar could hardly be read.
    lblCaption.setStyleSheet(QStringLiteral(
        "QLabel { color: #ffffff; background-color: #1d5f9e; border-radius: 3px; padding: 0 5px; }"
        " QLabel:hover { background-color: #154a7c; text-decoration: underline; }"));
    lblCaption.setFixedHeight(CaptionHeight);
    lblCaption.setCursor(Qt::PointingHandCursor);
    lblCaption.installEventFilter(this);
    btnConfig.setObjectName(QStringLiteral("btnConfig"));
    SetButtonIcon(btnConfig, TIcon::Settings);
    btnConfig.setAccessibleName(StrLib(512));
    btnConfig.setFixedSize(32, 32);
    FTopRow.setContentsMargins(4, 0, 8, 0);
    FTopRow.addWidget(&btnLogo);
    FTopRow.addWidget(&lblCaption, 0, Qt::AlignVCenter);
    FTopRow.addStretch(1);
    FTopRow.addWidget(&btnConfig);
    pnlTop.setLayout(&FTopRow);

    lblUpload.setAlignment(Qt::AlignCenter);
    const struct {
        QToolButton& Button;
        const char* Name;
        TIcon Icon;
    } publish[] = {{btnScreen, "btnScreen", TIcon::CaptureScreen},
                   {btnWindow, "btnWindow", TIcon::CaptureWindow},
                   {btnFiles, "btnFiles", TIcon::UploadFiles},
                   {btnClipboard, "btnClipboard", TIcon::UploadClipboard}};
    for (const auto& button : publish) {
        button.Button.setObjectName(QString::fromLatin1(button.Name));
        button.Button.setFixedSize(75, 85);
        button.Button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        SetButtonIcon(button.Button, button.Icon, QSize(32, 32));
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
    lblUploadingCount.setProperty("styleLookup", QStringLiteral("hinttextstyle"));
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
    // The rows are pictures the painter keeps; the list only places them.
    lbHistory.setItemDelegate(&FRowPainter);
    lbHistory.setUniformItemSizes(true);
    // Its bar is drawn again only when it moves or changes, not at every opening.
    lbHistory.setVerticalScrollBar(new TKeptScrollBar(Qt::Vertical)); // the list takes it
    lbHistory.viewport()->setCursor(Qt::PointingHandCursor);
    // The rows' highlight follows the pointer without a button held.
    lbHistory.setMouseTracking(true);
    lbHistory.viewport()->setMouseTracking(true);

    pnlBottom.setProperty("styleLookup", QStringLiteral("panelbottomstyle"));
    pnlBottom.setFixedHeight(43);
    SetButtonIcon(btnMyFiles, TIcon::MyFiles, QSize(18, 18));
    SetButtonIcon(btnExit, TIcon::Exit, QSize(18, 18));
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

    connect(&btnScreen, &QToolButton::clicked, this,
            [this] { Run(FCommands.PublishScreen, true); });
    connect(&btnWindow, &QToolButton::clicked, this,
            [this] { Run(FCommands.PublishWindow, true); });
    connect(&btnFiles, &QToolButton::clicked, this, [this] { Run(FCommands.PublishFiles, true); });
    connect(&btnConfig, &QPushButton::clicked, this, [this] { Run(FCommands.ShowSettings, true); });
    connect(&btnClipboard, &QToolButton::clicked, this,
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
    lbHistory.setItemDelegate(nullptr);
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
    FRowPainter.Localize();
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
    return HistoryAgeText(HistoryAgeMinutes(ADateTime, ANow));
}

void TMenuForm::RefreshHistory()
{
    if (!FIconsExtracted) {
        ExtractHistoryIcons(FConfig->GetPathAppData());
        FIconsExtracted = true;
    }
    const int count = std::min(static_cast<int>(FHistory->Count()), MaxItems);
    std::vector<THistoryRowContent> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const IPtr<IUploadHistoryRec> entry = FHistory->Items(i);
        rows.push_back({entry->GetURL(), entry->GetCodeIM(), entry->GetDateTime(),
                        entry->GetThumb(), entry->GetOrigName(), entry->GetSize()});
    }
    FRowPainter.SetNow(FClock.Now());
    if (!FRowPainter.Shows(rows)) {
        ShowRows(std::move(rows));
    }
    lbHistory.scrollToTop();
}

void TMenuForm::ShowRows(std::vector<THistoryRowContent> ARows)
{
    lbHistory.clear();
    for (const THistoryRowContent& row : ARows) {
        auto item = std::make_unique<QListWidgetItem>();
        item->setSizeHint(QSize(0, ItemHeight));
        // The row keeps its own link: the history may grow at its top while the menu shows.
        item->setData(Qt::UserRole, row.URL);
        item->setData(Qt::UserRole + 1, row.CodeIM);
        // What a screen reader says of the row: its link and its file.
        item->setData(Qt::AccessibleTextRole, row.URL);
        item->setData(Qt::AccessibleDescriptionRole, QFileInfo(row.OrigName).fileName());
        lbHistory.addItem(item.release()); // the list owns its items
    }
    FRowPainter.SetRows(std::move(ARows));
    HoverAtPointer();
}

void TMenuForm::HoverAtPointer()
{
    QWidget* viewport = lbHistory.viewport();
    if (!isVisible() || !viewport->underMouse()) {
        return;
    }
    const QPoint at = viewport->mapFromGlobal(QCursor::pos());
    HoverRow(lbHistory.row(lbHistory.itemAt(at)), at.x());
}

const THistoryRowPainter& TMenuForm::RowPainter() const
{
    return FRowPainter;
}

int TMenuForm::KeptRowCount() const
{
    return lbHistory.count();
}

THistoryZone TMenuForm::ZoneAt(double AX)
{
    return HistoryZoneAt(AX);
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

void TMenuForm::HoverRow(int ARow, double AX)
{
    FRowPainter.SetHover(ARow, ARow >= 0 ? ZoneAt(AX) : THistoryZone::None);
}

THistoryZone TMenuForm::HoveredZone(int ARow) const
{
    return FRowPainter.Hover(ARow);
}

void TMenuForm::CopyLink(int ARow)
{
    const QString url = lbHistory.item(ARow)->data(Qt::UserRole).toString();
    SetClipboardText(url);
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

void TMenuForm::showEvent(QShowEvent* AEvent)
{
    TCustomGRWForm::showEvent(AEvent);
    // The bands read the window's events before any control does, as a window system's
    // borders would: a press there only resizes, whatever control lies under it.
    if (QWindow* window = windowHandle(); window != FBandWindow) {
        if (FBandWindow) {
            FBandWindow->removeEventFilter(this);
        }
        FBandWindow = window;
        if (window != nullptr) {
            window->installEventFilter(this);
        }
    }
}

bool TMenuForm::SizeBandEvent(QEvent& AEvent)
{
    // The top and bottom bands change the menu's height; its width stays.
    switch (AEvent.type()) {
    case QEvent::MouseButtonPress: {
        const auto& press = static_cast<const QMouseEvent&>(AEvent);
        const int y = static_cast<int>(press.position().y());
        if (press.button() != Qt::LeftButton || (y >= SizeBand && y <= height() - SizeBand)) {
            return false;
        }
        FResizeFrom = std::make_pair(height(), static_cast<int>(press.globalPosition().y()));
        FResizeTop = y < SizeBand;
        return true;
    }
    case QEvent::MouseMove: {
        const auto& move = static_cast<const QMouseEvent&>(AEvent);
        if (FResizeFrom && !(move.buttons() & Qt::LeftButton)) {
            FResizeFrom.reset(); // its release went elsewhere
        }
        if (!FResizeFrom) {
            return false;
        }
        const int delta = static_cast<int>(move.globalPosition().y()) - FResizeFrom->second;
        const int wanted = FResizeTop ? FResizeFrom->first - delta : FResizeFrom->first + delta;
        const int newHeight = std::max(MinimumHeight(), wanted);
        if (FResizeTop) {
            this->move(x(), y() + height() - newHeight);
        }
        resize(MenuWidth, newHeight);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!FResizeFrom) {
            return false;
        }
        if (static_cast<const QMouseEvent&>(AEvent).button() == Qt::LeftButton) {
            FResizeFrom.reset();
        }
        return true;
    default:
        return false;
    }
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
    if (AWatched == FBandWindow && SizeBandEvent(*AEvent)) {
        return true;
    }
    if (AWatched == lbHistory.viewport()) {
        switch (AEvent->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* release = static_cast<QMouseEvent*>(AEvent);
            // Only the left button acts on a row.
            if (release->button() == Qt::LeftButton) {
                const QPointF at = release->position();
                ClickRow(lbHistory.row(lbHistory.itemAt(at.toPoint())), at.x());
            }
            return true;
        }
        case QEvent::MouseMove: {
            const QPointF at = static_cast<QMouseEvent*>(AEvent)->position();
            HoverRow(lbHistory.row(lbHistory.itemAt(at.toPoint())), at.x());
            break;
        }
        case QEvent::Leave:
            HoverRow(-1, 0);
            break;
        default:
            break;
        }
    }
    if (AWatched == &lblCaption) {
        // A click is a left press and its release on the label (a press in the top band never
        // reaches it: that one resizes).
        const QEvent::Type type = AEvent->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(AEvent);
            if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                FCaptionPressed = true;
                return true;
            }
            if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
                if (std::exchange(FCaptionPressed, false)
                    && lblCaption.rect().contains(mouse->position().toPoint())) {
                    Run(FCommands.CheckUpdates, true);
                }
                return true;
            }
        }
    }
    return TCustomGRWForm::eventFilter(AWatched, AEvent);
}

// --- the engine's view ------------------------------------------------------------------------

TMenuPresenter::TMenuPresenter(TMenuAccess AMenu)
    : FMenu(std::move(AMenu))
{
}

void TMenuPresenter::OperationExecute(TOperation* AOperation)
{
    if (!IsUpload(AOperation)) {
        return;
    }
    Synchronize([this, AOperation] {
        if (TMenuForm* menu = FMenu(true)) {
            menu->OperationExecute(AOperation);
        }
    });
}

void TMenuPresenter::OperationStateChange(TOperation* AOperation, const QString&, const QString&,
                                          int AProgress)
{
    Synchronize([this, AOperation, AProgress] {
        if (TMenuForm* menu = FMenu(false)) {
            menu->OperationStateChange(AOperation, AProgress);
        }
    });
}

void TMenuPresenter::OperationComplete(TOperation* AOperation, int AExitCode)
{
    Synchronize([this, AOperation, AExitCode] {
        if (TMenuForm* menu = FMenu(false)) {
            menu->OperationComplete(AOperation, AExitCode);
        }
    });
}

} // namespace grabwire
