// Start-up of the Qt layer for programs and tests: the font rules, a GUI application
// (offscreen when no platform is chosen), the canvas factory and the picture codec
// fallback.
#pragma once
#include "picture/Picture.h"
#include "canvas/Bitmap.h"

namespace pressel {

// Adds the font substitution rules (Windows and Chinese font names to installed fonts)
// to fontconfig; runs once, before Qt reads its font database.
void LoadFontRules();

// Creates the QGuiApplication when there is none, with QT_QPA_PLATFORM=offscreen unless
// the environment names a platform, and installs the Qt canvas factory and, when no
// picture decoder is installed, Qt's image readers as one.
void EnsureGuiApplication();

// Reads BMP, JPEG, GIF and icon graphics with Qt's image readers.
bool QtDecodePicture(const TPicture &picture, TBitmap32 &out);

} // namespace pressel
