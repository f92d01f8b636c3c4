#include "Logic/CommandAnswer.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace grabwire {

TCommandAnswer::TCommandAnswer(TCommandReport AReport)
    : FReport(std::move(AReport))
{
    FFallback.Outcome = uoFailed;
    FFallback.Reason = QStringLiteral("nothing was uploaded");
}

TCommandAnswer::~TCommandAnswer()
{
    if (FAnswered) {
        return;
    }
    // The last holder may be an operation freed on its own thread: the report runs on the
    // main thread, after whatever is running there now.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [report = std::move(FReport), result = FFallback] { report(result); },
            Qt::QueuedConnection);
    }
}

void TCommandAnswer::NoteReason(TUploadOutcome AOutcome, const QString& AReason)
{
    const std::lock_guard lock(FLock);
    FFallback.Outcome = AOutcome;
    FFallback.Reason = AReason;
}

void TCommandAnswer::NoteError(const QString& AText)
{
    const std::lock_guard lock(FLock);
    FError = AText;
}

void TCommandAnswer::Answer(TUploadOutcome AOutcome, const QString& ALink, const QString& AInfo)
{
    TCommandResult result;
    result.Outcome = AOutcome;
    {
        const std::lock_guard lock(FLock);
        if (FAnswered) {
            return;
        }
        FAnswered = true;
        if (AOutcome == uoSucceeded && !ALink.isEmpty()) {
            result.Link = ALink;
        } else if (AOutcome == uoSucceeded) {
            result.Outcome = uoFailed;
            result.Reason = QStringLiteral("the upload gave no link");
        } else if (AOutcome == uoCancelled) {
            result.Reason = QStringLiteral("the upload was cancelled");
        } else {
            result.Reason = !FError.isEmpty() ? FError
                : !AInfo.isEmpty()            ? AInfo
                                              : QStringLiteral("the upload failed");
        }
    }
    Tell(result);
}

void TCommandAnswer::Tell(const TCommandResult& AResult)
{
    if (FReport) {
        FReport(AResult);
    }
}

} // namespace grabwire
