#include "Classes/UploadRequest.h"

#include "Utils/ObjectPersist.h"

namespace grabwire {

TCustomUpload::TCustomUpload(IPtr<IUploadServer> AServer, const QString& ACaption,
                             const QString& AFileType, int32_t AExpire, const QString& AFolder,
                             const QString& APassword)
    : FFileTypeStr(AFileType)
    , FCaption(ACaption)
    , FServer(std::move(AServer))
    , FFolder(AFolder)
    , FExpire(AExpire)
    , FPassword(APassword)
{
}

TUploadFile::TUploadFile(IPtr<IUploadServer> AServer, const QString& ACaption,
                         const QString& AFilePath, const QString& AFileType,
                         const QString& AOrigName, int32_t AExpire, const QString& AFolder,
                         const QString& APassword)
    : TCustomUpload(std::move(AServer), ACaption, AFileType, AExpire, AFolder, APassword)
    , FFilePath(AFilePath)
    , FOrigName(AOrigName)
{
}

TUploadResponse::TUploadResponse()
{
    TObjectPersist::SetDefault(this);
}

const TPersistClass& TUploadResponse::StaticPersistClass()
{
    using T = TUploadResponse;
    // Every value is a child element of the "xml" root, empty when the answer leaves it out.
    const auto element = [](int32_t AOrder, const char* AName) {
        return TPersistValueAttribute(AOrder, QString(), QLatin1String(AName), QString(), false);
    };
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("xml")),
        {
            PersistValue(QStringLiteral("Code"), &T::Code, &T::SetCode, element(1, "code")),
            PersistValue(QStringLiteral("QRCode"), &T::QRCode, &T::SetQRCode, element(2, "qrcode")),
            PersistValue(QStringLiteral("CodeTemplates"), &T::CodeTemplates, &T::SetCodeTemplates,
                         element(3, "codeTemplates")),
            PersistValue(QStringLiteral("Folders"), &T::Folders, &T::SetFolders,
                         element(4, "folders")),
            PersistValue(QStringLiteral("History"), &T::History, &T::SetHistory,
                         element(5, "history")),
            PersistValue(QStringLiteral("MessageStr"), &T::MessageStr, &T::SetMessageStr,
                         element(6, "message")),
            PersistValue(QStringLiteral("MessageURL"), &T::MessageURL, &T::SetMessageURL,
                         element(7, "messageurl")),
            PersistValue(QStringLiteral("URL"), &T::URL, &T::SetURLValue, element(8, "url")),
            PersistValue(QStringLiteral("SocialURL"), &T::SocialURL, &T::SetSocialURL,
                         element(9, "socialurl")),
            PersistValue(QStringLiteral("Version"), &T::Version, &T::SetVersion,
                         element(10, "version")),
        });
    return info;
}

} // namespace grabwire
