#include "UI/MenuForm.h"

#include "Logic/HistoryIcons.h"
#include "Logic/UploadOperations.h"
#include "Platform/ClipboardText.h"
#include "UI/DialogForms.h"
#include "UI/IconButtons.h"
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
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace grabwire {

namespace {

bool IsUpload(TOperation* AOperation)
{
    return dynamic_cast<TUploadOperation*>(AOperation) != nullptr;
}

// One recent upload: its thumbnail, its age with the copy-link text, its size and type; under
// the pointer the zone a click would act on is highlighted.
class THistoryRow final : public QWidget {
public:
    static constexpr int ThumbSize = 51;

    // AThumb is already fitted into the square.
    THistoryRow(const QPixmap& AThumb, const QString& AAge, const QString& ASize)
        : FSelectedRect(this)
        , FSelectedThumb(this)
        , FThumb(this)
        , FAge(AAge, this)
        , FCopy(StrLib(276), this)
        , FSize(ASize, this)
    {
        // The zones a click is read by: the thumbnail up to X 66, the text from 67 to 287.
        FSelectedRect.setObjectName(QStringLiteral("selectedrect"));
        FSelectedRect.setGeometry(67, 1, 221, TMenuForm::ItemHeight - 2);
        FSelectedThumb.setObjectName(QStringLiteral("selectedthumb"));
        FSelectedThumb.setGeometry(5, 0, ThumbSize + 6, ThumbSize + 5);
        SetHover(THistoryZone::None);
        FThumb.setObjectName(QStringLiteral("icon"));
        FThumb.setGeometry(8, 2, ThumbSize, ThumbSize);
        FThumb.setAlignment(Qt::AlignCenter);
        if (!AThumb.isNull()) {
            FThumb.setPixmap(AThumb);
        }
        FAge.setGeometry(72, 4, 215, 18);
        FCopy.setGeometry(72, 20, 215, 16);
        FCopy.setProperty("styleLookup", QStringLiteral("linklabel"));
        FSize.setGeometry(72, 36, 215, 16);
        FSize.setProperty("styleLookup", QStringLiteral("hinttextstyle"));
        for (QWidget* part : std::initializer_list<QWidget*>{&FSelectedRect, &FSelectedThumb,
                                                             &FThumb, &FAge, &FCopy, &FSize}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        setCursor(Qt::PointingHandCursor);
        // Its moves go on to the list, which highlights the zone under the pointer.
        setMouseTracking(true);
    }

    // The texts that change while the row is kept: the age, and the language.
    void SetTexts(const QString& AAge)
    {
        FAge.setText(AAge);
        FCopy.setText(StrLib(276));
    }

    // Highlights the zone under the pointer (None: neither).
    void SetHover(THistoryZone AZone)
    {
        FSelectedRect.setVisible(AZone == THistoryZone::Text);
        FSelectedThumb.setVisible(AZone == THistoryZone::Thumbnail);
    }

private:
    // First, so the highlights lie under the thumbnail and the texts.
    QFrame FSelectedRect;
    QFrame FSelectedThumb;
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
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash >= 0 ? text.mid(slash + 1) : text;
}

namespace {

// What tells one history entry from another while the menu keeps its row.
QString RowKey(IUploadHistoryRec& AEntry)
{
    return AEntry.GetURL() + u'\n' + QString::number(AEntry.GetDateTime(), 'g', 17) + u'\n'
        + AEntry.GetThumb();
}

} // namespace

QPixmap TMenuForm::Thumbnail(const QString& AFile)
{
    const auto found = FThumbs.constFind(AFile);
    if (found != FThumbs.constEnd()) {
        return found.value();
    }
    QPixmap picture = QFileInfo::exists(AFile) ? QPixmap(AFile) : QPixmap();
    // Fitted into the square, its proportions kept.
    if (!picture.isNull()) {
        picture = picture.scaled(THistoryRow::ThumbSize, THistoryRow::ThumbSize,
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    FThumbs.insert(AFile, picture);
    return picture;
}

void TMenuForm::InsertRow(int ARow, IUploadHistoryRec& AEntry, TDateTime ANow)
{
    const QString folder = FConfig->GetPathAppData() + QStringLiteral("History/");
    const QString suffix = QFileInfo(AEntry.GetOrigName()).suffix();
    const QString size = QStringLiteral("%1   %2").arg(
        SizeToStr(AEntry.GetSize()), suffix.isEmpty() ? QString() : u'.' + suffix.toUpper());
    auto item = std::make_unique<QListWidgetItem>();
    item->setSizeHint(QSize(0, ItemHeight));
    // The row keeps its own link: the history may grow at its top while the menu shows.
    item->setData(Qt::UserRole, AEntry.GetURL());
    item->setData(Qt::UserRole + 1, AEntry.GetCodeIM());
    QListWidgetItem* placed = item.get();
    lbHistory.insertItem(ARow, item.release()); // the list owns its items
    auto row = std::make_unique<THistoryRow>(Thumbnail(folder + AEntry.GetThumb()),
                                             AgeText(AEntry.GetDateTime(), ANow), size);
    lbHistory.setItemWidget(placed, row.release()); // and their row widgets
}

void TMenuForm::RefreshHistory()
{
    if (!FIconsExtracted) {
        ExtractHistoryIcons(FConfig->GetPathAppData());
        FIconsExtracted = true;
    }
    const int count = std::min(static_cast<int>(FHistory->Count()), MaxItems);
    std::vector<IPtr<IUploadHistoryRec>> entries;
    std::vector<QString> keys;
    entries.reserve(static_cast<size_t>(count));
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries.push_back(FHistory->Items(i));
        keys.push_back(RowKey(*entries.back()));
    }
    // The rows kept from the last opening stay when the history only grew at its top (and lost
    // entries at its end); anything else builds the rows anew, from the kept thumbnails.
    size_t added = keys.size();
    if (!FRowKeys.empty() && static_cast<size_t>(lbHistory.count()) == FRowKeys.size()) {
        const auto first = std::find(keys.begin(), keys.end(), FRowKeys.front());
        const auto kept = static_cast<size_t>(keys.end() - first);
        if (first != keys.end() && kept <= FRowKeys.size()
            && std::equal(first, keys.end(), FRowKeys.begin())) {
            added = keys.size() - kept;
        }
    }
    if (added == keys.size()) {
        lbHistory.clear();
    } else {
        while (lbHistory.count() > static_cast<int>(keys.size() - added)) {
            const std::unique_ptr<QListWidgetItem> gone(lbHistory.takeItem(lbHistory.count() - 1));
        }
    }
    const TDateTime now = Now();
    for (size_t i = 0; i < added; ++i) {
        InsertRow(static_cast<int>(i), *entries[i], now);
    }
    for (size_t i = added; i < keys.size(); ++i) {
        if (auto* row = dynamic_cast<THistoryRow*>(
                lbHistory.itemWidget(lbHistory.item(static_cast<int>(i))))) {
            row->SetTexts(AgeText(entries[i]->GetDateTime(), now));
        }
    }
    FRowKeys = std::move(keys);
    // Thumbnails of entries no longer shown are let go.
    const QString folder = FConfig->GetPathAppData() + QStringLiteral("History/");
    QSet<QString> shown;
    for (const IPtr<IUploadHistoryRec>& entry : entries) {
        shown.insert(folder + entry->GetThumb());
    }
    for (auto it = FThumbs.begin(); it != FThumbs.end();) {
        it = shown.contains(it.key()) ? std::next(it) : FThumbs.erase(it);
    }
    lbHistory.scrollToTop();
}

int TMenuForm::KeptRowCount() const
{
    return lbHistory.count();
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

void TMenuForm::HoverRow(int ARow, double AX)
{
    for (int row = 0; row < lbHistory.count(); ++row) {
        if (auto* widget = dynamic_cast<THistoryRow*>(lbHistory.itemWidget(lbHistory.item(row)))) {
            widget->SetHover(row == ARow ? ZoneAt(AX) : THistoryZone::None);
        }
    }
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
