#include "UI/SendForms.h"

#include "Classes/UploadRequest.h"
#include "UI/DialogForms.h"
#include "UI/DroppedFiles.h"
#include "UI/IconButtons.h"
#include "Utils/Exceptions.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QUuid>

#include <algorithm>

namespace grabwire {

namespace {

// The text shown when a zip archive's password holds characters 7-Zip cannot encrypt with.
constexpr int ZipPasswordRefusedText = 2041;

// Whether 7-Zip can encrypt a zip archive with APassword: it takes ASCII passwords only (zip's
// classic encryption, which every unzip program reads).
bool ZipPasswordAccepted(const QString& APassword)
{
    return std::all_of(APassword.begin(), APassword.end(),
                       [](QChar AChar) { return AChar.unicode() < 0x80; });
}

// The dropped names that are existing files or folders.
QStringList ExistingDroppedFiles(const QMimeData* AData)
{
    QStringList files = DroppedFiles(AData);
    files.removeIf([](const QString& AName) { return !QFileInfo::exists(AName); });
    return files;
}

void SetupCaption(QLabel& ACaption)
{
    QFont font = ACaption.font();
    font.setPixelSize(18);
    font.setBold(true);
    ACaption.setFont(font);
    ACaption.setAlignment(Qt::AlignCenter);
}

// A label that shows as much of its text as fits, cutting it in the middle, so that both the
// start and the end of a long name stay readable.
class TElidedLabel final : public QLabel {
public:
    TElidedLabel(QString AText, QWidget* AParent)
        : QLabel(AParent)
        , FFullText(std::move(AText))
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(FFullText);
    }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(FFullText), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* AEvent) override
    {
        QLabel::resizeEvent(AEvent);
        setText(fontMetrics().elidedText(FFullText, Qt::ElideMiddle, width()));
    }

private:
    QString FFullText;
};

// One row of the files list: the file's name (its folder in the name's hint), its size, which
// a long name never pushes out of view, and the button that removes the row.
class TFileRow final : public QWidget {
public:
    TFileRow(const QString& APath, const QString& ASize, std::function<void()> AOnDelete)
        : FName(QFileInfo(APath).fileName(), this)
        , FSize(ASize, this)
        , FDelete(this)
    {
        FName.setObjectName(QStringLiteral("lblName"));
        FName.setToolTip(QDir::toNativeSeparators(QFileInfo(APath).absolutePath()));
        FSize.setObjectName(QStringLiteral("lblSize"));
        FSize.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FDelete.setObjectName(QStringLiteral("btnDelete"));
        FDelete.setFixedSize(24, 24);
        SetButtonIcon(FDelete, TIcon::Remove, QSize(14, 14));
        FDelete.setAccessibleName(StrLib(2098));
        FDelete.setFocusPolicy(Qt::NoFocus);
        QObject::connect(&FDelete, &QPushButton::clicked, this, std::move(AOnDelete));
        FLayout.setContentsMargins(8, 0, 8, 0);
        FLayout.addWidget(&FName, 1);
        FLayout.addWidget(&FSize);
        FLayout.addWidget(&FDelete);
        setLayout(&FLayout);
    }

private:
    TElidedLabel FName;
    QLabel FSize;
    QPushButton FDelete;
    QHBoxLayout FLayout;
};

} // namespace

// --- the files window ---------------------------------------------------------------------

TUploadFilesForm::TUploadFilesForm(IPtr<IConfig> AConfig, TSendCommands ACommands, QWidget* AParent)
    : TCustomEditForm(std::move(AConfig), AParent)
    , lblCaption(&pnlBG)
    , lbFiles(&pnlBG)
    , dtFiles(&pnlBG)
    , lblPublishAs(&pnlBottom)
    , rbZipArchive(&pnlBottom)
    , rbLinksGroup(&pnlBottom)
    , FCommands(std::move(ACommands))
{
    resize(MinWidth, MinHeight);
    lblCaption.setObjectName(QStringLiteral("lblCaption"));
    SetupCaption(lblCaption);
    lbFiles.setObjectName(QStringLiteral("lbFiles"));
    lbFiles.setProperty("styleLookup", QStringLiteral("filelistboxitemstyle"));
    lbFiles.setMouseTracking(true);
    // The row under the pointer is the one its delete button acts on.
    connect(&lbFiles, &QListWidget::itemEntered, &lbFiles,
            [this](QListWidgetItem* AItem) { lbFiles.setCurrentItem(AItem); });
    dtFiles.setObjectName(QStringLiteral("dtFiles"));
    dtFiles.setFixedHeight(66);
    dtFiles.setAlignment(Qt::AlignCenter);
    dtFiles.setFrameShape(QFrame::StyledPanel);
    FGroup.addWidget(&lbFiles, 1);
    FGroup.addWidget(&dtFiles);
    FGroupRow.addStretch(1);
    FGroupRow.addLayout(&FGroup, 0);
    FGroupRow.addStretch(1);
    lbFiles.setMinimumWidth(MinGroupWidth);
    Content().addWidget(&lblCaption);
    Content().addLayout(&FGroupRow, 1);

    lblPublishAs.setText(QStringLiteral("Публиковать как:"));
    FPublishRow.addWidget(&lblPublishAs);
    FPublishRow.addWidget(&rbZipArchive);
    FPublishRow.addWidget(&rbLinksGroup);
    BottomItems().addLayout(&FPublishRow);
    BottomItems().addStretch(1);
    setAcceptDrops(true);
}

void TUploadFilesForm::Localize()
{
    TCustomEditForm::Localize();
    lblCaption.setText(StrLib(65));
    SetLocalizedText(lblPublishAs, 384);
    rbZipArchive.setText(StrLib(385));
    rbLinksGroup.setText(StrLib(FFiles.size() == 1 ? 391 : 386));
    dtFiles.setText(StrLib(387));
}

void TUploadFilesForm::LoadChoices()
{
    TCustomEditForm::LoadChoices();
    rbZipArchive.setChecked(Config().GetLastPackFiles());
    rbLinksGroup.setChecked(!Config().GetLastPackFiles());
}

void TUploadFilesForm::SetFiles(const QString& AFiles)
{
    FFiles.clear();
    lbFiles.clear();
    AddNames(AFiles);
}

void TUploadFilesForm::AddNames(const QString& ANames)
{
    QFont font(QStringLiteral("GRW_OpenSans"));
    font.setPixelSize(12);
    const QFontMetrics measure(font);
    int extra = 0;
    const int listWidth = std::max(lbFiles.width(), MinGroupWidth);
    for (const QString& name : ANames.split(u'\r', Qt::SkipEmptyParts)) {
        if (FFiles.contains(name)) {
            continue;
        }
        FFiles.append(name);
        // The row shows the file's name (its folder is in the name's hint).
        extra = std::max(extra,
                         measure.horizontalAdvance(QFileInfo(name).fileName()) - (listWidth - 120));
        const QFileInfo info(name);
        const QString size = info.isDir() ? FolderSizeToStr(name) : FileSizeToStr(name);
        lbFiles.addItem(QString());
        QListWidgetItem* item = lbFiles.item(lbFiles.count() - 1);
        item->setSizeHint(QSize(0, 40));
        auto row = std::make_unique<TFileRow>(name, size,
                                              [this, item] { DeleteEntry(lbFiles.row(item)); });
        lbFiles.setItemWidget(item, row.release()); // the list owns its row widgets
    }
    if (extra > 0) {
        const QMargins padding = contentsMargins();
        lbFiles.setMinimumWidth(
            std::max(MinGroupWidth,
                     std::min(listWidth + extra, width() - padding.left() - padding.right() - 20)));
    }
    activateWindow();
    UpdatePublishOptions();
}

void TUploadFilesForm::DeleteEntry(int AIndex)
{
    if (AIndex < 0 || AIndex >= FFiles.size()) {
        return;
    }
    FFiles.removeAt(AIndex);
    // The view lets the row's widget (whose button may be asking for this) go later by itself.
    const std::unique_ptr<QListWidgetItem> gone(lbFiles.takeItem(AIndex));
    UpdatePublishOptions();
}

void TUploadFilesForm::UpdatePublishOptions()
{
    const bool any = !FFiles.isEmpty();
    btnSend.setEnabled(any);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{&lblPublishAs, &rbZipArchive, &rbLinksGroup}) {
        widget->setEnabled(any);
    }
    const bool folder = std::any_of(FFiles.begin(), FFiles.end(),
                                    [](const QString& AName) { return QFileInfo(AName).isDir(); });
    // A user's own server and folders take only an archive.
    if (cmbServer.currentIndex() > 0 || folder) {
        rbZipArchive.setChecked(true);
        rbLinksGroup.hide();
        return;
    }
    rbLinksGroup.show();
    if (FFiles.size() == 1) {
        FPublishRow.removeWidget(&rbLinksGroup);
        FPublishRow.insertWidget(1, &rbLinksGroup);
        rbLinksGroup.setText(StrLib(391));
        rbLinksGroup.setChecked(true);
    } else {
        FPublishRow.removeWidget(&rbLinksGroup);
        FPublishRow.addWidget(&rbLinksGroup);
        rbLinksGroup.setText(StrLib(386));
    }
}

void TUploadFilesForm::cmbServerChange()
{
    TCustomEditForm::cmbServerChange();
    UpdatePublishOptions();
}

bool TUploadFilesForm::Send()
{
    if (FFiles.isEmpty() || !FCommands.UploadFiles) {
        return false;
    }
    const IPtr<IUploadServer> server = GetServer();
    const QString password = GetPassword();
    // For a user's own server the password encrypts the archive itself; refused here, the
    // window keeps what the user prepared.
    if (IsFileServerKind(server->GetKind()) && !ZipPasswordAccepted(password)) {
        ShowMessageFormOver(StrLib(ZipPasswordRefusedText), *this);
        return false;
    }
    QStringList sorted = FFiles;
    std::sort(sorted.begin(), sorted.end());
    const IPtr<TUploadFile> upload
        = MakeIntf<TUploadFile>(server, QString(), sorted.join(u'\r'), QStringLiteral("image/jpeg"),
                                QString(), GetExpireDays(), GetFolder(), password);
    upload->SetNeedExtract(rbLinksGroup.isChecked() && !rbLinksGroup.isHidden());
    FCommands.UploadFiles(upload);
    if (FFiles.size() > 1) {
        Config().SetLastPackFiles(rbZipArchive.isChecked());
    }
    return true;
}

void TUploadFilesForm::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (!ExistingDroppedFiles(AEvent->mimeData()).isEmpty()) {
        AEvent->acceptProposedAction();
    }
}

void TUploadFilesForm::dropEvent(QDropEvent* AEvent)
{
    const QStringList files = ExistingDroppedFiles(AEvent->mimeData());
    if (!files.isEmpty()) {
        AEvent->acceptProposedAction();
        AddNames(files.join(u'\r'));
        update();
    }
}

// --- the text window ------------------------------------------------------------------------

TEditTextForm::TEditTextForm(IPtr<IConfig> AConfig, TSendCommands ACommands, QWidget* AParent)
    : TCustomEditForm(std::move(AConfig), AParent)
    , lblCaption(&pnlBG)
    , memText(&pnlBG)
    , FCommands(std::move(ACommands))
{
    lblCaption.setObjectName(QStringLiteral("lblCaption"));
    SetupCaption(lblCaption);
    memText.setObjectName(QStringLiteral("memText"));
    QFont font = memText.font();
    font.setPointSize(12);
    memText.setFont(font);
    memText.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Content().addWidget(&lblCaption);
    Content().addWidget(&memText, 1);
}

void TEditTextForm::Localize()
{
    TCustomEditForm::Localize();
    lblCaption.setText(StrLib(259));
}

void TEditTextForm::cmbServerChange()
{
    TCustomEditForm::cmbServerChange();
    const bool service = cmbServer.currentIndex() <= 0;
    chkPasswordProtection.setVisible(service);
    edtPassword.setVisible(service);
}

bool TEditTextForm::Send()
{
    if (!FCommands.UploadFile) {
        return false;
    }
    const QString path = Config().GetPathTemp() + QUuid::createUuid().toString(QUuid::WithBraces);
    // Every line with its line break; an empty text is an empty file.
    QStringList lines = Text().split(u'\n');
    if (lines.last().isEmpty()) {
        lines.removeLast();
    }
    QByteArray content;
    for (const QString& line : lines) {
        content += line.toUtf8() + '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(content) != content.size() || !file.flush()) {
        // Nothing is sent; the text stays in the window.
        VxLog(QStringLiteral("TEditTextForm.Send: cannot write \"%s\""), {path});
        file.remove();
        ShowMessageFormOver(StrLib(1027) + QStringLiteral("\r\n") + path, *this);
        return false;
    }
    file.close();
    FCommands.UploadFile(MakeIntf<TUploadFile>(
        GetServer(), QString(), path, QStringLiteral("text/plain"), QStringLiteral("htmlclip.txt"),
        GetExpireDays(), GetFolder(), GetPassword()));
    return true;
}

} // namespace grabwire
