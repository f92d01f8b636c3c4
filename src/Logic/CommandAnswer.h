#pragma once

#include "Logic/PublishRequest.h"

#include <memory>
#include <mutex>

namespace grabwire {

// One command's answer to whoever waits for it: given once, on the main thread, by the upload the
// command started; a command that ends without one (cancelled, nothing to publish) is answered
// with the reason it noted last, when the last holder lets go.
class TCommandAnswer {
public:
    explicit TCommandAnswer(TCommandReport AReport);
    ~TCommandAnswer();
    TCommandAnswer(const TCommandAnswer&) = delete;
    TCommandAnswer& operator=(const TCommandAnswer&) = delete;

    // What is told when no upload answers; on the main thread.
    void NoteReason(TUploadOutcome AOutcome, const QString& AReason);
    // The error text of the upload, from its thread: the reason of a failure.
    void NoteError(const QString& AText);
    // The upload's end; on the main thread. Later calls are ignored.
    void Answer(TUploadOutcome AOutcome, const QString& ALink, const QString& AInfo);

private:
    void Tell(const TCommandResult& AResult);

    TCommandReport FReport;
    std::mutex FLock;
    bool FAnswered = false;
    TCommandResult FFallback;
    QString FError;
};

// None when nobody waits: the commands then answer nobody.
using TAnswerRef = std::shared_ptr<TCommandAnswer>;

inline TAnswerRef MakeAnswer(TCommandReport AReport)
{
    return AReport ? std::make_shared<TCommandAnswer>(std::move(AReport)) : TAnswerRef();
}

} // namespace grabwire
