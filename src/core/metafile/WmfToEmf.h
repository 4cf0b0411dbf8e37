// Windows metafiles (16-bit, placeable or not) turned into enhanced metafiles, so the
// import and the player only ever read one record format.
#pragma once
#include <string>
#include <string_view>

namespace pressel {

// True when the bytes start with a Windows metafile header, placeable or not.
bool IsWindowsMetafile(std::string_view data);

// The same drawing as an enhanced metafile: mapping mode, window and viewport origin and
// extent, save and restore, pens, brushes, fonts, object selection and deletion, text and
// background colors and modes, text alignment, clip rectangles, rectangles, rounded
// rectangles, ellipses, move-to and line-to, polylines, polygons, text out and stretched
// DIBs. Other records are left out. The walk ends at the end record, at the end of the
// data, or at a record whose size is bad; records whose counts point past their end are
// left out. A placeable metafile keeps its box and resolution (shown at 96 pixels per
// inch); another takes its box from its window extent or, without one, from the
// coordinates it draws. Returns an empty string when the data is not a Windows metafile.
std::string ConvertWmfToEmf(std::string_view wmf);

} // namespace pressel
