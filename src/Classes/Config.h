#pragma once

#include "Classes/Base.h"
#include "Classes/Upload.h"
#include "Intf/Config.h"
#include "Utils/StringList.h"

#include <memory>
#include <optional>

namespace grabwire {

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
    void SetLanguage(int32_t AValue) override;
    int32_t GetLanguage() override;
    bool GetStartWithWindows() override;
    void SetStartWithWindows(bool AValue) override;
    bool GetShowDropBox() override;
    void SetShowDropBox(bool AValue) override;
    bool GetInstantUpload() override;
    void SetInstantUpload(bool AValue) override;
    bool GetSilentMode() override;
    void SetSilentMode(bool AValue) override;
    bool GetAutoCheckUpdates() override;
    void SetAutoCheckUpdates(bool AValue) override;
    int32_t GetTrayClickAction() override;
    void SetTrayClickAction(int32_t AValue) override;
    int32_t GetPosXDropBox() override;
    void SetPosXDropBox(int32_t AValue) override;
    int32_t GetPosYDropBox() override;
    void SetPosYDropBox(int32_t AValue) override;
    int32_t GetMenuHeight() override;
    void SetMenuHeight(int32_t AValue) override;
    int32_t GetHotKey(int32_t AIndex) override;
    void SetHotKey(int32_t AIndex, int32_t AValue) override;
    int32_t GetHotKey1Value() override;
    void SetHotKey1Value(int32_t AValue) override;
    int32_t GetHotKey2Value() override;
    void SetHotKey2Value(int32_t AValue) override;
    int32_t GetHotKey3Value() override;
    void SetHotKey3Value(int32_t AValue) override;
    int32_t GetHotKey4Value() override;
    void SetHotKey4Value(int32_t AValue) override;
    int32_t GetHotKey5Value() override;
    void SetHotKey5Value(int32_t AValue) override;
    int32_t GetHotKey6Value() override;
    void SetHotKey6Value(int32_t AValue) override;
    bool GetShowZoomTool() override;
    void SetShowZoomTool(bool AValue) override;
    bool GetShowSizePane() override;
    void SetShowSizePane(bool AValue) override;
    void SetWebCookie(const QString& AValue) override;
    QString GetWebCookie() override;
    IPtr<IUploadServerList> GetUploadServers() override;
    int32_t GetUploadQuality() override;
    void SetUploadQuality(int32_t AValue) override;
    int32_t GetUploadFormat() override;
    void SetUploadFormat(int32_t AValue) override;
    void SetUploadFolders(const QString& AValue) override;
    QString GetUploadFolders() override;
    bool GetProxyActive() override;
    void SetProxyActive(bool AValue) override;
    void SetProxyHost(const QString& AValue) override;
    QString GetProxyHost() override;
    void SetProxyPort(int32_t AValue) override;
    int32_t GetProxyPort() override;
    bool GetProxyAuthorization() override;
    void SetProxyAuthorization(bool AValue) override;
    void SetProxyUser(const QString& AValue) override;
    QString GetProxyUser() override;
    void SetProxyPassword(const QString& AValue) override;
    QString GetProxyPassword() override;
    bool GetGRWUserActive() override;
    void SetGRWUserActive(bool AValue) override;
    QString GetGRWUser() override;
    void SetGRWUser(const QString& AValue) override;
    QString GetGRWPassword() override;
    void SetGRWPassword(const QString& AValue) override;
    IPtr<IUploadServer> GetLastServer() override;
    int32_t GetLastServerIndex() override;
    void SetLastServerIndex(int32_t AValue) override;
    QString GetLastFolder() override;
    void SetLastFolder(const QString& AValue) override;
    int32_t GetLastColor() override;
    void SetLastColor(int32_t AValue) override;
    int32_t GetLastSize() override;
    void SetLastSize(int32_t AValue) override;
    int32_t GetLastTool() override;
    void SetLastTool(int32_t AValue) override;
    TDateTime GetLastCheckUpdate() override;
    void SetLastCheckUpdate(TDateTime AValue) override;
    int32_t GetLastExpire() override;
    void SetLastExpire(int32_t AValue) override;
    bool GetLastPackFiles() override;
    void SetLastPackFiles(bool AValue) override;
    void GetToolState(int32_t ATool, int32_t& ASize, int32_t& AColor) override;
    void SetToolState(int32_t ATool, int32_t ASize, int32_t AColor) override;

    // Stored forms, read and written by the serializer.
    int32_t GetReadVersion();
    void SetReadVersion(int32_t AValue);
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
    // Set while Save writes the file: the account values are then given in their stored forms.
    bool FWritingStoredForms = false;
};

} // namespace grabwire
