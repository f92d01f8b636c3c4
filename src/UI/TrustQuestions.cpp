#include "UI/TrustQuestions.h"

#include "UI/DialogForms.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"

#include <QApplication>

namespace grabwire {

namespace {

constexpr int kHostKeyQuestionText = 2087;
constexpr int kCertificateQuestionText = 2089;
constexpr int kTrustCaption = 2088;
constexpr int kCancelCaption = 50;

bool Ask(const QString& AText)
{
    VxLog(QStringLiteral("Message: %s"), {AText});
    const bool answer = ConfirmDialog(AText, StrLib(kTrustCaption), StrLib(kCancelCaption),
                                      QApplication::activeWindow());
    VxLog(answer ? QStringLiteral("Trusted by the user") : QStringLiteral("Not trusted"));
    return answer;
}

} // namespace

bool TTrustQuestions::AcceptHostKey(const QString& AServerName, const QString& AHost,
                                    const QString& AKeyType, const QString& AFingerprint)
{
    return Ask(StrLibFormat(kHostKeyQuestionText, {AServerName, AHost, AKeyType, AFingerprint}));
}

bool TTrustQuestions::TrustCertificate(const QString& AServerName, const QString& AHost,
                                       const QString& AProblem, const QString& ASubject,
                                       const QString& AIssuer, const QString& AFingerprint)
{
    return Ask(StrLibFormat(kCertificateQuestionText,
                            {AServerName, AHost, AProblem, ASubject, AIssuer, AFingerprint}));
}

} // namespace grabwire
