// Enhanced metafiles turned into Windows metafiles with the 22-byte placeable header,
// for readers that want the older format (the RTF picture fallback, ".wmf" exports).
#pragma once
#include <string>
#include <string_view>

namespace pressel {

// Units per inch of the converted metafiles: one unit is one pixel of the reference device.
constexpr int kWmfUnitsPerInch = 96;

// The same drawing as a placeable Windows metafile whose box is the enhanced metafile's
// frame at 96 units per inch. Converts the records the metafile recorder writes:
// background, mix, stretch and text modes, text colour, pens, brushes, fonts (face names
// in the system code page), object selection and deletion, rectangles, rounded
// rectangles, ellipses, lines, polylines, text out with clipping and character advances,
// stretched DIBs, save and restore, clip rectangles. Other records are left out, and so
// are records that fail the record check; coordinates are held to 16 bits. Returns an
// empty string when the data is not an enhanced metafile.
std::string ConvertEmfToWmf(std::string_view emf);

} // namespace pressel
