#pragma once

#include <QString>

// The title the desktop program shows as the caption of its message boxes.
// Set once at start-up (and again when the main window knows the product
// title); read on the main thread only.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);
