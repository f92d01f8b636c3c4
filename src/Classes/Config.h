#pragma once

#include "Classes/Base.h"
#include "Classes/Upload.h"
#include "Intf/Config.h"
#include "Utils/StringList.h"

#include <memory>
#include <optional>

namespace grabwire {

// The balloon that tells of a settings file kept aside (its new name as the argument).
constexpr int SettingsKeptAsideText = 2060;

// Every user setting and the choices the windows remember between runs, stored in
// "Grabwire.cfg" in the program data folder. Every accessor holds the object's lock for its one
// field; Load and Save hold it throughout, so no other thread sees the stored forms of the
// account values in between.
class TGrabwireConfig : public TInterfacedObjectADC, public IConfig {
    GRABWIRE_PERSIST_CLASS
public:
    static constexpr int32_t ObjectVersion = 2;
    // The drop zone keeps this many pixels of itself on the desktop.
    static constexpr int32_t DropBoxMargin = 54;

    TGrabwireConfig();

    // IConfig
    void Load() override;
    void Save() override;
    QString GetFileName() override;
    QString GetPathAppData() override;
    QString GetPathTemp() override;
    // Where Load put a settings file it could not read; empty when there was none.
    QString DamagedFileAside();
    void SetLanguage(int32_t AValue) override { LockedWrite(*this, FLanguage, AValue); }
    int32_t GetLanguage() override { return LockedRead(*this, FLanguage); }
    bool GetStartWithWindows() override { return LockedRead(*this, FStartWithWindows); }
    void SetStartWithWindows(bool AValue) override
    {
        LockedWrite(*this, FStartWithWindows, AValue);
    }
    bool GetShowDropBox() override { return LockedRead(*this, FShowDropBox); }
    void SetShowDropBox(bool AValue) override { LockedWrite(*this, FShowDropBox, AValue); }
    bool GetInstantUpload() override { return LockedRead(*this, FInstantUpload); }
    void SetInstantUpload(bool AValue) override { LockedWrite(*this, FInstantUpload, AValue); }
    bool GetSilentMode() override { return LockedRead(*this, FSilentMode); }
    void SetSilentMode(bool AValue) override { LockedWrite(*this, FSilentMode, AValue); }
    bool GetAutoCheckUpdates() override { return LockedRead(*this, FAutoCheckUpdates); }
    void SetAutoCheckUpdates(bool AValue) override
    {
        LockedWrite(*this, FAutoCheckUpdates, AValue);
    }
    int32_t GetTrayClickAction() override { return LockedRead(*this, FTrayClickAction); }
    void SetTrayClickAction(int32_t AValue) override
    {
        LockedWrite(*this, FTrayClickAction, AValue);
    }
    int32_t GetPosXDropBox() override { return LockedRead(*this, FPosXDropBox); }
    void SetPosXDropBox(int32_t AValue) override;
    int32_t GetPosYDropBox() override { return LockedRead(*this, FPosYDropBox); }
    void SetPosYDropBox(int32_t AValue) override;
    int32_t GetMenuHeight() override { return LockedRead(*this, FMenuHeight); }
    void SetMenuHeight(int32_t AValue) override { LockedWrite(*this, FMenuHeight, AValue); }
    int32_t GetHotKey(int32_t AIndex) override;
    void SetHotKey(int32_t AIndex, int32_t AValue) override;
    int32_t GetHotKey1Value() override { return LockedRead(*this, FHotKeys[0]); }
    void SetHotKey1Value(int32_t AValue) override { LockedWrite(*this, FHotKeys[0], AValue); }
    int32_t GetHotKey2Value() override { return LockedRead(*this, FHotKeys[1]); }
    void SetHotKey2Value(int32_t AValue) override { LockedWrite(*this, FHotKeys[1], AValue); }
    int32_t GetHotKey3Value() override { return LockedRead(*this, FHotKeys[2]); }
    void SetHotKey3Value(int32_t AValue) override { LockedWrite(*this, FHotKeys[2], AValue); }
    int32_t GetHotKey4Value() override { return LockedRead(*this, FHotKeys[3]); }
    void SetHotKey4Value(int32_t AValue) override { LockedWrite(*this, FHotKeys[3], AValue); }
    int32_t GetHotKey5Value() override { return LockedRead(*this, FHotKeys[4]); }
    void SetHotKey5Value(int32_t AValue) override { LockedWrite(*this, FHotKeys[4], AValue); }
    int32_t GetHotKey6Value() override { return LockedRead(*this, FHotKeys[5]); }
    void SetHotKey6Value(int32_t AValue) override { LockedWrite(*this, FHotKeys[5], AValue); }
    bool GetShowZoomTool() override { return LockedRead(*this, FShowZoomTool); }
    void SetShowZoomTool(bool AValue) override { LockedWrite(*this, FShowZoomTool, AValue); }
    bool GetShowSizePane() override { return LockedRead(*this, FShowSizePane); }
    void SetShowSizePane(bool AValue) override { LockedWrite(*this, FShowSizePane, AValue); }
    void SetWebCookie(const QString& AValue) override { LockedWrite(*this, FWebCookie, AValue); }
    QString GetWebCookie() override { return LockedRead(*this, FWebCookie); }
    IPtr<IUploadServerList> GetUploadServers() override;
    int32_t GetUploadQuality() override { return LockedRead(*this, FUploadQuality); }
    void SetUploadQuality(int32_t AValue) override { LockedWrite(*this, FUploadQuality, AValue); }
    int32_t GetUploadFormat() override { return LockedRead(*this, FUploadFormat); }
    void SetUploadFormat(int32_t AValue) override { LockedWrite(*this, FUploadFormat, AValue); }
    void SetUploadFolders(const QString& AValue) override
    {
        LockedWrite(*this, FUploadFolders, AValue);
    }
    QString GetUploadFolders() override { return LockedRead(*this, FUploadFolders); }
    bool GetProxyActive() override { return LockedRead(*this, FProxyActive); }
    void SetProxyActive(bool AValue) override { LockedWrite(*this, FProxyActive, AValue); }
    void SetProxyHost(const QString& AValue) override { LockedWrite(*this, FProxyHost, AValue); }
    QString GetProxyHost() override { return LockedRead(*this, FProxyHost); }
    void SetProxyPort(int32_t AValue) override { LockedWrite(*this, FProxyPort, AValue); }
    int32_t GetProxyPort() override { return LockedRead(*this, FProxyPort); }
    bool GetProxyAuthorization() override { return LockedRead(*this, FProxyAuthorization); }
    void SetProxyAuthorization(bool AValue) override
    {
        LockedWrite(*this, FProxyAuthorization, AValue);
    }
    void SetProxyUser(const QString& AValue) override { LockedWrite(*this, FProxyUser, AValue); }
    QString GetProxyUser() override { return LockedRead(*this, FProxyUser); }
    void SetProxyPassword(const QString& AValue) override;
    QString GetProxyPassword() override { return LockedRead(*this, FProxyPassword); }
    bool GetGRWUserActive() override { return LockedRead(*this, FGRWUserActive); }
    void SetGRWUserActive(bool AValue) override;
    QString GetGRWUser() override { return LockedRead(*this, FGRWUser); }
    void SetGRWUser(const QString& AValue) override;
    QString GetGRWPassword() override { return LockedRead(*this, FGRWPassword); }
    void SetGRWPassword(const QString& AValue) override;
    IPtr<IUploadServer> GetLastServer() override;
    int32_t GetLastServerIndex() override { return LockedRead(*this, FLastServerIndex); }
    void SetLastServerIndex(int32_t AValue) override
    {
        LockedWrite(*this, FLastServerIndex, AValue);
    }
    QString GetLastFolder() override { return LockedRead(*this, FLastFolder); }
    void SetLastFolder(const QString& AValue) override { LockedWrite(*this, FLastFolder, AValue); }
    int32_t GetLastColor() override { return LockedRead(*this, FLastColor); }
    void SetLastColor(int32_t AValue) override { LockedWrite(*this, FLastColor, AValue); }
    int32_t GetLastSize() override { return LockedRead(*this, FLastSize); }
    void SetLastSize(int32_t AValue) override { LockedWrite(*this, FLastSize, AValue); }
    int32_t GetLastTool() override { return LockedRead(*this, FLastTool); }
    void SetLastTool(int32_t AValue) override { LockedWrite(*this, FLastTool, AValue); }
    TDateTime GetLastCheckUpdate() override { return LockedRead(*this, FLastCheckUpdate); }
    void SetLastCheckUpdate(TDateTime AValue) override
    {
        LockedWrite(*this, FLastCheckUpdate, AValue);
    }
    int32_t GetLastExpire() override { return LockedRead(*this, FLastExpire); }
    void SetLastExpire(int32_t AValue) override { LockedWrite(*this, FLastExpire, AValue); }
    bool GetLastPackFiles() override { return LockedRead(*this, FLastPackFiles); }
    void SetLastPackFiles(bool AValue) override { LockedWrite(*this, FLastPackFiles, AValue); }
    void GetToolState(int32_t ATool, int32_t& ASize, int32_t& AColor) override;
    void SetToolState(int32_t ATool, int32_t ASize, int32_t AColor) override;

    // Stored forms, read and written by the serializer.
    int32_t GetReadVersion() { return LockedRead(*this, FReadVersion); }
    void SetReadVersion(int32_t AValue) { LockedWrite(*this, FReadVersion, AValue); }
    QString GetLastToolStatesStr();
    void SetLastToolStatesStr(const QString& AValue);
    QString GetLastCheckUpdateStr();
    void SetLastCheckUpdateStr(const QString& AValue);
    QString GetProxyPasswordCrypted();
    void SetProxyPasswordCrypted(const QString& AValue);
    // The account user name as stored: hex-encoded while a save writes it.
    QString GetGRWUserStored();
    void SetGRWUserStored(const QString& AValue);
    // The protected form of the account password (of its hex encoding while a save writes it).
    QString GetGRWPasswordCrypted();
    void SetGRWPasswordCrypted(const QString& AValue);
    TUploadServerList* GetUploadServerList() const { return FUploadServers.get(); }
    // A copy of the tool-state entries ("tool=size|colour").
    QStringList GetLastToolStates();

    // The stored drop-zone coordinate: AValue, but no further than AExtent less the margin; an
    // unknown extent (no display) leaves AValue as it is.
    static int32_t ClampToScreen(int32_t AValue, std::optional<int> AExtent);

protected:
    ~TGrabwireConfig() override;

private:
    void UpdateServiceEntry();
    // The account password read from a file of version 2 is hex text inside its protected form.
    void DecodeAccountPassword();
    void SetDefaults();
    // Moves an unreadable file aside and starts from the defaults.
    void KeepDamagedFile();
    // One line for the stored passwords of this load that did not decode.
    void LogUndecodablePasswords();

    QString FFileName;
    int32_t FReadVersion = 0;
    int32_t FLastServerIndex = 0;
    QString FLastFolder;
    int32_t FLastColor = 0;
    int32_t FLastSize = 0;
    int32_t FLastTool = 0;
    int32_t FLastExpire = 0;
    bool FLastPackFiles = false;
    TStringList FLastToolStates{u'~'};
    TDateTime FLastCheckUpdate = 0;
    int32_t FLanguage = 0;
    bool FStartWithWindows = false;
    bool FShowDropBox = false;
    bool FInstantUpload = false;
    bool FSilentMode = false;
    bool FAutoCheckUpdates = false;
    int32_t FTrayClickAction = 0;
    int32_t FPosXDropBox = 0;
    int32_t FPosYDropBox = 0;
    int32_t FMenuHeight = 0;
    int32_t FHotKeys[6] = {};
    bool FShowZoomTool = false;
    bool FShowSizePane = false;
    QString FWebCookie;
    IPtr<TUploadServerList> FUploadServers;
    int32_t FUploadQuality = 0;
    int32_t FUploadFormat = 0;
    QString FUploadFolders;
    bool FProxyActive = false;
    QString FProxyHost;
    int32_t FProxyPort = 0;
    bool FProxyAuthorization = false;
    QString FProxyUser;
    QString FProxyPassword;
    bool FGRWUserActive = false;
    QString FGRWUser;
    QString FGRWPassword;
    // Stored passwords that did not decode with this installation's values, written back as
    // they were read until the password is set anew.
    std::optional<QString> FProxyPasswordKept;
    std::optional<QString> FGRWPasswordKept;
    // Set while Save writes the file: the account values are then given in their stored forms.
    bool FWritingStoredForms = false;
    QString FDamagedFileAside;
    // A file that could not be read nor moved aside is never written over.
    bool FSaveRefused = false;
};

} // namespace grabwire
