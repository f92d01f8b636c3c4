#include "UI/TrustQuestions.h"

#include "UI/CustomForm.h"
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

// The program's question window, with the refusal as the answer Enter gives: trusting a
// server takes a deliberate click.
bool Ask(const QString& AText)
{
    VxLog(QStringLiteral("Message: %s"), {AText});
    QWidget* owner = QApplication::activeWindow();
    const auto form = MakeForm<TConfirmForm>(owner);
    if (owner != nullptr) {
        CentreOver(*form, *owner);
    }
    form->btnOk.setText(StrLib(kTrustCaption));
    form->btnCancel.setText(StrLib(kCancelCaption));
    form->lblMessage.setText(AText);
    form->btnOk.setDefault(false);
    form->btnOk.setAutoDefault(false);
    form->btnCancel.setDefault(true);
    form->btnCancel.setFocus();
    const int result = form->ShowModal();
    const bool answer = result == mrOk || result == mrYes;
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
