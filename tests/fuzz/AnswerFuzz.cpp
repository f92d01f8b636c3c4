// The service's answers, each read as its operation reads it: the bytes decoded as UTF-8, the
// log's copy with the passwords hidden, the "<xml" check, then the reader. Each kind of answer
// is a fuzz target of its own: the build compiles this file once per kind, and
// GRABWIRE_FUZZ_ANSWER names the reader below that the target runs.

#include "Classes/UploadHistory.h"
#include "Classes/UploadRequest.h"
#include "FuzzSupport.h"
#include "Logic/ServiceQueries.h"
#include "Utils/ObjectPersist.h"
#include "Utils/Utils.h"

using namespace grabwire;
using namespace grabwire::fuzz;

namespace {

// The steps every operation takes before it reads the answer; false when it stops there.
bool Received(const QString& AAnswer, bool AAlsoXmlDeclaration = false)
{
    (void)MaskSecrets(AAnswer);
    return AAnswer.startsWith(QStringLiteral("<xml"))
        || (AAlsoXmlDeclaration && AAnswer.startsWith(QStringLiteral("<?xml")));
}

[[maybe_unused]] void ReadUploadAnswer(QString AAnswer)
{
    AAnswer.remove(QChar(0));
    if (!Received(AAnswer)) {
        return;
    }
    const IPtr<TUploadResponse> response = MakeIntf<TUploadResponse>();
    if (!Expect([&] { TObjectPersist::FromXMLString(response.get(), AAnswer); })) {
        return;
    }
    (void)response->GetURL().compare(QStringLiteral("error"), Qt::CaseInsensitive);
    (void)response->GetFolders().split(u'\t');
    (void)SplitCodeTemplates(response->GetCodeTemplates());
    // A set of files gets one link a line after the first.
    const QString url = response->GetURL();
    (void)url.mid(url.indexOf(u'\n') + 1).split(u'\n');
}

// The folder list and the sign-in check share this reader.
[[maybe_unused]] void ReadFolderAnswer(const QString& AAnswer)
{
    if (!Received(AAnswer)) {
        return;
    }
    (void)FolderListOf(AAnswer).split(u'\t');
}

[[maybe_unused]] void ReadPromoAnswer(const QString& AAnswer)
{
    if (!Received(AAnswer, true)) {
        return;
    }
    const IPtr<TPromoData> promo = MakeIntf<TPromoData>();
    if (!Expect([&] { TObjectPersist::FromXMLString(promo.get(), AAnswer); })) {
        return;
    }
    (void)promo->GetImageURL();
    (void)SizeToStr(promo->GetSpaceTotal());
    (void)SizeToStr(promo->GetSpaceUsed());
    (void)SizeToStr(promo->GetSpaceLeft());
    (void)promo->GetMap()->Count();
    for (const int32_t at : {0, 1, 100, -1, INT32_MAX, INT32_MIN}) {
        (void)promo->URLAt(at, at);
    }
}

[[maybe_unused]] void ReadVersionAnswer(const QString& AAnswer)
{
    if (!Received(AAnswer)) {
        return;
    }
    const IPtr<TCheckUpdateOperation::TVersion> version
        = MakeIntf<TCheckUpdateOperation::TVersion>();
    if (!Expect([&] { TObjectPersist::FromXMLString(version.get(), AAnswer); })) {
        return;
    }
    TFileVersion own;
    GetAppVersion(own);
    const TFileVersion offered = StrToVersion(version->GetVersion());
    (void)VersionIsAtLeast(own, offered);
    (void)VersionToStr(offered);
    (void)version->GetURL();
    (void)version->GetSize();
}

[[maybe_unused]] void ReadSocialLoginAnswer(const QString& AAnswer)
{
    if (!Received(AAnswer)) {
        return;
    }
    const IPtr<TLoginSocialOperation::TLoginSocialResponse> response
        = MakeIntf<TLoginSocialOperation::TLoginSocialResponse>();
    if (!Expect([&] { TObjectPersist::FromXMLString(response.get(), AAnswer); })) {
        return;
    }
    (void)response->GetLogin().isEmpty();
    (void)response->GetPassword();
    (void)response->GetMsg();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    GRABWIRE_FUZZ_ANSWER(QString::fromUtf8(Bytes(AData, ASize)));
    return 0;
}
