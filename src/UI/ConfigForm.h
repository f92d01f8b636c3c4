#pragma once

#include "Intf/Config.h"
#include "Intf/Localizer.h"
#include "Intf/Promo.h"
#include "Platform/GlobalHotKeys.h"
#include "UI/DialogForms.h"
#include "UI/HotKeyEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace grabwire {

class TOperation;
class TWebOperation;

// What the settings window asks of the rest of the program; a missing command does nothing.
struct TConfigCommands {
    // The tray window's system-wide hotkeys 1 to 4.
    std::function<void()> RegisterHotKeys;
    std::function<void()> UnregisterHotKeys;
    std::function<void()> HideTaskBarTab;
    std::function<void(const QString& AInfo, const QString& ATitle, const QString& AURL,
                       int AFlags)>
        TrayTip;
    // Shows or hides the drop zone at once.
    std::function<void(bool AVisible)> ShowDropZone;
    // A check for a newer version now, with a tip.
    std::function<void()> CheckUpdates;
    // Queues a service query; its completion event is already set.
    std::function<void(std::unique_ptr<TWebOperation>)> SendQuery;
    // Writes or removes the auto-start entry as the settings say; raises on failure.
    std::function<void(bool AOn)> ApplyAutoStart;
};

// A read-only box that records the combination the user presses into its hotkey setting.
class THotKeyBox final : public QLineEdit {
    Q_OBJECT

public:
    THotKeyBox(int ANumber, IPtr<IConfig> AConfig, THotKeyEdit::TTryRegister ATryRegister,
               QWidget* AParent);

    THotKeyEdit& Edit() { return FEdit; }
    // Shows the state of the edit (text and look).
    void ShowEdit();

Q_SIGNALS:
    void Entered(THotKeyBox* ABox);
    void Left(THotKeyBox* ABox);
    void Released(THotKeyBox* ABox, THotKeyRelease AResult);

protected:
    bool event(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void keyReleaseEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    THotKeyEdit FEdit;
};

// One row of the user's servers: its rectangle and its radio button, tagged with its number.
struct TServerRow {
    explicit TServerRow(QWidget* AParent);
    QFrame rct;
    QRadioButton rb;
};

// The settings window: the service account, general settings, hotkeys, proxy and the user's
// upload servers on five pages. Server details, hotkeys, auto-start, storage time and account
// go into the settings at once; the rest is written back, and the settings file saved, by
// StoreSettings, which runs on the other check boxes, the format, the language and when the
// window goes.
class TConfigForm final : public TCustomDlgForm {
    Q_OBJECT

public:
    static constexpr int MaxServers = 9;
    static constexpr int RowHeight = 34;

    TConfigForm(IPtr<IConfig> AConfig, IPtr<ILocalizer> ALocalizer, TConfigCommands ACommands);
    ~TConfigForm() override;

    void AfterConstruction() override;
    void Localize() override;
    void SetupHints() override;
    // The end of a query the window started, or of a social sign-in the tray window started for
    // it; main thread.
    void OperationComplete(TOperation* AOperation, int AExitCode);
    // The completion event that reaches this window on the main thread while it exists.
    std::function<void(TOperation*, int)> CompletionEvent();

    // The steps the window's controls run, open to the tests.
    void StoreSettings();
    void BuildServerList();
    void AddServer();
    void DeleteServer();
    void CheckServer();
    void SignIn();
    void SignOut();
    void SetDefaultHotKeys();
    THotKeyBox& HotKeyBox(int ANumber) { return *FHotKeyBoxes.at(ANumber - 1); }
    const std::vector<std::unique_ptr<TServerRow>>& ServerRows() const { return FServerRows; }
    IPtr<IUploadServer> EditServer() const { return FEditServer; }
    // The address of the banner area at (AX, AY); empty for none.
    QString PromoURLAt(double AX, double AY) const;
    bool ServerCheckRunning() const { return FCheckRunning; }

    QTabWidget tcConfig;
    QWidget tabProfile, tabSettings, tabHotKeys, tabProxy, tabServers;
    // Profile page.
    QWidget loPrfLogin, loPrfInfo, loPrfInfoInfo, loPrfFeedback;
    QLabel lblPrfEnter;
    QLineEdit edtPrfUserName, edtPrfPassword;
    QPushButton btnPrfSignIn;
    QLabel lblPrfForgotPassword, lblPrfReg;
    QPushButton btnPrfNewUser;
    QLabel lblPrfSignInVK, lblPrfSignInFB;
    QLabel lblPrfLoginName, lblPrfUserUrl, lblPrfPublicPage, lblPrfAccoutSett,
        lblPrfAccoutSettComment, lblPrfLogOff, lblPrfSpaceUsed, lblPrfSpaceFree;
    QLabel lblPrfFeedbackComment, lblPrfFeedback;
    QLabel imgPrfPromo;
    // Settings page.
    QCheckBox chkSettAutoStart, chkSettShowDropZone, chkSettInstantUpload, chkSettCopyToClipboard,
        chkSettShowZoomTool, chkSettShowSizePane, chkSettAutoCheckUpdates;
    QLabel lblSettCheckUpdates, lblSettFormat, lblSettLanguage, lblSettExpire;
    QComboBox cmbSettQuality, cmbSettLng, cmbSettExpire;
    // Hotkeys page.
    std::array<QLabel, 6> lblHK;
    QLabel lblHKDuplicateMouse;
    QPushButton btnHKSetDefault;
    QLabel lblHKAbout;
    // Proxy page.
    QCheckBox chkProxyUse;
    QLabel lblProxyHost, lblProxyPort, lblProxyUserName, lblProxyPassword;
    QLineEdit edtProxyHost, edtProxyPort;
    QCheckBox chkProxyAuthorization;
    QLineEdit edtProxyUserName, edtProxyPassword;
    // Servers page.
    QWidget loSrvList;
    QRadioButton rbSrvGrabwire;
    QPushButton btnSrvAdd;
    QFrame pnlSrvDetails;
    QLabel lblSrvName, lblSrvAddress, lblSrvBaseURL, lblSrvFolder, lblSrvUserName, lblSrvPassword;
    QLineEdit edtSrvName, edtSrvAddress, edtSrvBaseURL, edtSrvFolder;
    QCheckBox chkSrvPassiveMode;
    QLineEdit edtSrvUserName, edtSrvPassword;
    // The server's protocol (FTP, FTPS, SFTP) and, for SFTP, the private key to log in with.
    QLabel lblSrvKind, lblSrvKeyFile, lblSrvKeyPassphrase;
    QComboBox cmbSrvKind;
    QWidget loSrvKeyFile;
    QLineEdit edtSrvKeyFile;
    QPushButton btnSrvKeyFile;
    QLineEdit edtSrvKeyPassphrase;
    QPushButton btnSrvDel, btnSrvCheck;
    QLabel imgSrvBaseURLHint;
    QWidget loSrvGrabwireInfo;
    QLabel lblSrvGrabwireInfo;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    // Esc closes the window on its press: a text box keeps the release to itself, and the
    // release of an Esc that ended a capture must not close the window that comes back.
    void keyPressEvent(QKeyEvent* AEvent) override;
    void keyReleaseEvent(QKeyEvent* AEvent) override;

private:
    void BuildProfilePage();
    void BuildSettingsPage();
    void BuildHotKeysPage();
    void BuildProxyPage();
    void BuildServersPage();
    void ConnectControls();

    void LoadControls();
    void ApplyAutoStart();
    void FillExpireItems();
    void FillLanguages();
    void FillFormatItems();
    void RequestPromo();
    void UpdateProfile();
    void ChangeLanguage();
    void SelectServer(QAbstractButton* ASender);
    void ShowServerDetails(int ATag);
    void EditServerField(QLineEdit& AField);
    void FillServerKinds();
    void ChangeServerKind();
    // Shows the fields that the selected protocol uses.
    void ShowKindFields();
    void ChooseKeyFile();
    void ServerChecked(const IPtr<IUploadServer>& AServer, int AStep, const QString& AError,
                       const QString& ATrustedCertificate);
    void EnableProxyControls();
    void SendQuery(std::unique_ptr<TWebOperation> AOperation);
    void OpenServicePage(const QString& APath);
    // Hotkey boxes.
    bool TryRegisterHotKey(int ANumber, int AValue);
    void HotKeyEntered(THotKeyBox* ABox);
    void HotKeyLeft(THotKeyBox* ABox);
    void HotKeyReleased(THotKeyBox* ABox, THotKeyRelease AResult);
    void PromoLoaded(const IPtr<IPromoData>& APromo);
    // The last steps of the window, once: store, and give the hotkeys back to the tray.
    void Finish();

    IPtr<IConfig> FConfig;
    IPtr<ILocalizer> FLocalizer;
    TConfigCommands FCommands;
    bool FLoading = false;
    bool FFinished = false;
    bool FCheckRunning = false;
    IPtr<IPromoData> FPromo;
    QString FPromoURL;
    IPtr<IUploadServer> FEditServer;
    QRadioButton* FEditServerRB = nullptr;
    std::vector<std::unique_ptr<TServerRow>> FServerRows;
    std::vector<std::unique_ptr<THotKeyBox>> FHotKeyBoxes;
    // The trial registrations of the hotkey boxes, on a connection of their own.
    std::unique_ptr<TGlobalHotKeys> FTrialHotKeys;
    QButtonGroup FServerGroup;
    // Guards the window against queries and checks that end after it is gone.
    std::shared_ptr<QPointer<TConfigForm>> FSelf;

    QVBoxLayout FProfileLayout, FLoginLayout, FInfoLayout;
    QGridLayout FLoginGrid;
    QHBoxLayout FFeedbackRow, FInfoRow;
    QVBoxLayout FInfoText, FInfoInfoText;
    QVBoxLayout FSettingsLayout;
    QHBoxLayout FUpdatesRow;
    QFormLayout FSettingsLists;
    QGridLayout FHotKeysGrid;
    QGridLayout FProxyGrid;
    QHBoxLayout FServersLayout;
    QVBoxLayout FServerListLayout;
    // A layout owns the layouts added to it: they are declared after it, so that each goes
    // (and leaves its parent) first.
    QVBoxLayout FServerDetailsLayout;
    QFormLayout FServerFields;
    QHBoxLayout FServerButtons;
    QHBoxLayout FServerKeyFileRow;
    QVBoxLayout FServerInfoLayout;
    QVBoxLayout FServerRowsLayout;
};

// The one settings window of the program: the tray window and the menu window open it through
// this. Once it closes, AAfterSettings runs and the window is freed.
class TConfigWindow final {
public:
    using TFactory = std::function<std::unique_ptr<TConfigForm>()>;

    TConfigWindow(TFactory AFactory, std::function<void()> AAfterSettings);
    ~TConfigWindow();

    // Brings the open window to the front, or builds and shows a new one.
    void Show();
    // The open window; none while closed.
    TConfigForm* Form() const { return FForm.get(); }

private:
    void Closed();

    TFactory FFactory;
    std::function<void()> FAfterSettings;
    std::unique_ptr<TConfigForm> FForm;
};

// Re-applies the texts of every window of the program (the language changed).
void LocalizeAllWindows();

} // namespace grabwire
