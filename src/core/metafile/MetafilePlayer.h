// Plays metafiles onto a canvas: enhanced metafiles record by record, Windows metafiles
// after their conversion to enhanced ones, scaled so that the picture frame fills a target
// rectangle. The output stays vector drawing, so it is sharp on printers and in PDF files.
#pragma once
#include "canvas/Canvas.h"
#include "picture/Picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pressel {

// Bounds on the work one playback may do, so hostile metafiles cannot stall painting.
struct TMetafileLimits {
    uint32_t MaxRecords = 1000000;  // records looked at
    uint32_t MaxHandles = 65536;    // entries of the object table
    uint32_t MaxSavedStates = 4096; // nested saves of the drawing state
    // Points, filled rows and bitmap pixels together.
    uint64_t MaxWork = 200000000;
};

// Plays data (an enhanced metafile, or a Windows metafile, placeable or not) into r:
// logical coordinates go through the world transform, the mapping mode with its window
// and viewport, then the header's frame (or its bounds when the frame is empty) is
// stretched onto r. Drawing is clipped to r. Afterwards the canvas has its pen, brush and
// font back, left-top text alignment, no character extra and no clip. Returns false
// (nothing drawn) when data is not a metafile; a damaged metafile draws what its readable
// records draw and unknown records are skipped. Never throws.
bool PlayMetafile(TCanvas &canvas, const TRect &r, std::string_view data,
                  const TMetafileLimits &limits = {});

// The enhanced metafile a picture of class TMetafile plays: its own bytes, or a Windows
// metafile converted (the last conversions are cached). nullptr when the picture holds
// no metafile with a readable header. The bytes of an enhanced metafile are the picture's
// own: the pointer is good while the picture is unchanged.
std::shared_ptr<const std::string> PlayableMetafile(const TPicture &picture);

} // namespace pressel
