/*
 * Looks up a window's frame and title, then cuts that rectangle out of a fresh grab of the
 * screens. Failures are thrown inside the function and end in its one handler, which logs them.
 */
#include "Platform/ScreenCapture.h"

#include "Platform/ScreenGrab.h"
#include "Platform/X11Windows.h"
#include "Utils/Exceptions.h"
#include "Utils/Logger.h"

#include <exception>

namespace grabwire {

void SnapShotWindow(WId AWindow, QImage& ABitmap, QString& ACaption)
{
    try {
        QRect frame;
        QString title;
        if (!WindowFrameAndTitle(static_cast<uint32_t>(AWindow), frame, title)) {
            throw EOSError(QStringLiteral("Window %1 not found").arg(AWindow));
        }
        QImage picture = GrabScreenArea(frame);
        if (picture.isNull()) {
            throw EOSError(QStringLiteral("The screen could not be read"));
        }
        // Both outputs are set only here, past the last throw, so the caller never gets a new
        // picture with an old title.
        ABitmap = std::move(picture);
        ACaption = title;
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" SnapShotWindow "));
    }
}

} // namespace grabwire
