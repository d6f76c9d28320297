/*
 * Turns the reason a read failed into the words shown for it. The sources report a ReadError, and
 * ScreenReader has its text made just before it emits done(), so no text travels with the error.
 * Nothing is kept between calls.
 */
#include "screen/readerror.h"

#include "screen/session.h"

namespace screen {

QString ReadErrorText(ReadError error)
{
    // Without a default label, a compiler that warns about switches can name an enumerator that
    // has no text.
    switch (error) {
    case ReadError::EarlierReadUnderWay:
        return QStringLiteral("an earlier reading is still under way.");
    case ReadError::NoSize:
        return QStringLiteral("the circle has no size.");
    case ReadError::OutsideScreen:
        return QStringLiteral("the circle lies outside the screen.");
    case ReadError::NotConnected:
        return QStringLiteral("the program is not connected to an X server.");
    case ReadError::NoAnswer:
        return QStringLiteral("the X server did not answer.");
    case ReadError::ColourFormat:
        return QStringLiteral("the screen's colour format is not supported.");
    case ReadError::ConnectionBroke:
        return QStringLiteral("the connection to the X server broke.");
    case ReadError::Refused:
        return QStringLiteral("the X server refused to read it.");
    case ReadError::NoSessionBus:
        return QStringLiteral("no desktop session bus (D-Bus) was found.");
    case ReadError::NoScreenshotService:
        return QStringLiteral("the desktop offers no screenshot service.");
    case ReadError::ServiceFailed:
        return QStringLiteral("the desktop's screenshot service failed.");
    case ReadError::ServiceStopped:
        return QStringLiteral("the desktop's screenshot service stopped.");
    // KDE Plasma's portal answers so, too, when it cannot save the picture
    // (its Pictures folder missing): asked without a dialog, that is the likelier.
    case ReadError::Cancelled:
        return QStringLiteral("the screenshot was cancelled or could not be saved.");
    case ReadError::DesktopRefused:
        return QStringLiteral("the desktop refused the screenshot.");
    // Also stands for an answer whose address is no local file, and for a picture that is too
    // large or cannot be decoded.
    case ReadError::CannotOpen:
        return QStringLiteral("the desktop's screenshot could not be opened.");
    case ReadError::NotNewFile:
        return QStringLiteral("the desktop named a file that is not a screenshot it just made; it was neither read "
                              "nor deleted.");
    case ReadError::ServiceSilent:
        // Dividing by 1000.0 keeps fractions: 1500 ms reads "1.5", 30000 ms reads "30".
        return QStringLiteral("the desktop's screenshot service did not answer within %1 s.")
            .arg(QString::number(PortalWaitMs() / 1000.0));
    case ReadError::CirclesStayed:
        return QStringLiteral("the circles did not leave the screen in time; press Fit to image again.");
    }
    // Reached only by a value outside the cases above. done() uses an empty text for success, so
    // each new reason needs a case of its own.
    return {};
}

} // namespace screen
