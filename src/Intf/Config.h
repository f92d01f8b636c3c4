#pragma once

#include "Intf/Base.h"
#include "Intf/Upload.h"
#include "Utils/DateTime.h"

#include <QString>

#include <cstdint>

namespace grabwire {

// All settings of the program. The order of the operations is a contract with the capture
// library, which calls through this table: never reorder, insert or remove an operation.
// (Slots 0 to 2 are the reference counting of IInterface.)
class IConfig : public virtual IInterface {
public:
    static constexpr const char* IID = "{67317D24-F6C4-4483-A90B-3EC084D676D9}";

    virtual void Load() = 0; // 3
    virtual void Save() = 0; // 4
    virtual QString GetFileName() = 0; // 5
    virtual QString GetPathAppData() = 0; // 6
    virtual QString GetPathTemp() = 0; // 7
    virtual void SetLanguage(int32_t AValue) = 0; // 8
    virtual int32_t GetLanguage() = 0; // 9
    virtual bool GetStartWithWindows() = 0; // 10
    virtual void SetStartWithWindows(bool AValue) = 0; // 11
    virtual bool GetShowDropBox() = 0; // 12
    virtual void SetShowDropBox(bool AValue) = 0; // 13
    virtual bool GetInstantUpload() = 0; // 14
    virtual void SetInstantUpload(bool AValue) = 0; // 15
    virtual bool GetSilentMode() = 0; // 16
    virtual void SetSilentMode(bool AValue) = 0; // 17
    virtual bool GetAutoCheckUpdates() = 0; // 18
    virtual void SetAutoCheckUpdates(bool AValue) = 0; // 19
    virtual int32_t GetTrayClickAction() = 0; // 20
    virtual void SetTrayClickAction(int32_t AValue) = 0; // 21
    virtual int32_t GetPosXDropBox() = 0; // 22
    virtual void SetPosXDropBox(int32_t AValue) = 0; // 23
    virtual int32_t GetPosYDropBox() = 0; // 24
    virtual void SetPosYDropBox(int32_t AValue) = 0; // 25
    virtual int32_t GetMenuHeight() = 0; // 26
    virtual void SetMenuHeight(int32_t AValue) = 0; // 27
    virtual int32_t GetHotKey(int32_t AIndex) = 0; // 28
    virtual void SetHotKey(int32_t AIndex, int32_t AValue) = 0; // 29
    virtual int32_t GetHotKey1Value() = 0; // 30
    virtual void SetHotKey1Value(int32_t AValue) = 0; // 31
    virtual int32_t GetHotKey2Value() = 0; // 32
    virtual void SetHotKey2Value(int32_t AValue) = 0; // 33
    virtual int32_t GetHotKey3Value() = 0; // 34
    virtual void SetHotKey3Value(int32_t AValue) = 0; // 35
    virtual int32_t GetHotKey4Value() = 0; // 36
    virtual void SetHotKey4Value(int32_t AValue) = 0; // 37
    virtual int32_t GetHotKey5Value() = 0; // 38
    virtual void SetHotKey5Value(int32_t AValue) = 0; // 39
    virtual int32_t GetHotKey6Value() = 0; // 40
    virtual void SetHotKey6Value(int32_t AValue) = 0; // 41
    virtual bool GetShowZoomTool() = 0; // 42
    virtual void SetShowZoomTool(bool AValue) = 0; // 43
    virtual bool GetShowSizePane() = 0; // 44
    virtual void SetShowSizePane(bool AValue) = 0; // 45
    virtual void SetWebCookie(const QString& AValue) = 0; // 46
    virtual QString GetWebCookie() = 0; // 47
    virtual IPtr<IUploadServerList> GetUploadServers() = 0; // 48
    virtual int32_t GetUploadQuality() = 0; // 49
    virtual void SetUploadQuality(int32_t AValue) = 0; // 50
    virtual int32_t GetUploadFormat() = 0; // 51
    virtual void SetUploadFormat(int32_t AValue) = 0; // 52
    virtual void SetUploadFolders(const QString& AValue) = 0; // 53
    virtual QString GetUploadFolders() = 0; // 54
    virtual bool GetProxyActive() = 0; // 55
    virtual void SetProxyActive(bool AValue) = 0; // 56
    virtual void SetProxyHost(const QString& AValue) = 0; // 57
    virtual QString GetProxyHost() = 0; // 58
    virtual void SetProxyPort(int32_t AValue) = 0; // 59
    virtual int32_t GetProxyPort() = 0; // 60
    virtual bool GetProxyAuthorization() = 0; // 61
    virtual void SetProxyAuthorization(bool AValue) = 0; // 62
    virtual void SetProxyUser(const QString& AValue) = 0; // 63
    virtual QString GetProxyUser() = 0; // 64
    virtual void SetProxyPassword(const QString& AValue) = 0; // 65
    virtual QString GetProxyPassword() = 0; // 66
    virtual bool GetGRWUserActive() = 0; // 67
    virtual void SetGRWUserActive(bool AValue) = 0; // 68
    virtual QString GetGRWUser() = 0; // 69
    virtual void SetGRWUser(const QString& AValue) = 0; // 70
    virtual QString GetGRWPassword() = 0; // 71
    virtual void SetGRWPassword(const QString& AValue) = 0; // 72
    virtual IPtr<IUploadServer> GetLastServer() = 0; // 73
    virtual int32_t GetLastServerIndex() = 0; // 74
    virtual void SetLastServerIndex(int32_t AValue) = 0; // 75
    virtual QString GetLastFolder() = 0; // 76
    virtual void SetLastFolder(const QString& AValue) = 0; // 77
    virtual int32_t GetLastColor() = 0; // 78
    virtual void SetLastColor(int32_t AValue) = 0; // 79
    virtual int32_t GetLastSize() = 0; // 80
    virtual void SetLastSize(int32_t AValue) = 0; // 81
    virtual int32_t GetLastTool() = 0; // 82
    virtual void SetLastTool(int32_t AValue) = 0; // 83
    virtual TDateTime GetLastCheckUpdate() = 0; // 84
    virtual void SetLastCheckUpdate(TDateTime AValue) = 0; // 85
    virtual int32_t GetLastExpire() = 0; // 86
    virtual void SetLastExpire(int32_t AValue) = 0; // 87
    virtual bool GetLastPackFiles() = 0; // 88
    virtual void SetLastPackFiles(bool AValue) = 0; // 89
    virtual void GetToolState(int32_t ATool, int32_t& ASize, int32_t& AColor) = 0; // 90
    virtual void SetToolState(int32_t ATool, int32_t ASize, int32_t AColor) = 0; // 91
};

} // namespace grabwire
