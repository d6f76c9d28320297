#pragma once
// Why the screen could not be read, and what the Measure page says of it.

#include <QString>

namespace screen {

enum class ReadError {
    EarlierReadUnderWay,
    NoSize,
    OutsideScreen,
    // The X server
    NotConnected,
    NoAnswer,
    ColourFormat,
    ConnectionBroke,
    Refused,
    // The desktop's portal
    NoSessionBus,
    NoScreenshotService,
    ServiceFailed,
    ServiceStopped,
    Cancelled,
    DesktopRefused,
    CannotOpen,
    NotNewFile,
    ServiceSilent,
    // Every read within the bound still showed the circles.
    CirclesStayed,
};

// The end of the sentence "The screen could not be read: ".
QString ReadErrorText(ReadError error);

} // namespace screen
