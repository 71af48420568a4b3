#pragma once
// Named states of the windows, each written as <name>.png into a folder, as
// a user would see them on the screen (grabbed from the display, pop-ups
// included). Run under a display; scripts/screenshots.sh uses Xvfb.
#include <QString>
#include <QStringList>

namespace norvale::gallery {

// Every state's name, in the order they are taken.
QStringList screenshotStateNames();

// Writes the states `names` (all when empty) into `folder`; the number of
// states written, or -1 when a name is unknown or a file could not be
// written (said on standard error).
int writeScreenshots(const QString& folder, const QStringList& names);

}  // namespace norvale::gallery
