// metafile/ holds the vector graphic format: enhanced and Windows metafiles read, written,
// converted into each other, recorded from a canvas and played onto one. It includes
// canvas/ and text/ only; it knows bytes, not pictures (picture/ builds on it).
//
// Plays metafiles onto a canvas: enhanced metafiles record by record, Windows metafiles
// after their conversion to enhanced ones, scaled so that the picture frame fills a target
// rectangle. The output stays vector drawing, so it is sharp on printers and in PDF files.
#pragma once
#include "canvas/Canvas.h"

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

// The enhanced metafile that data plays: data itself when it is an enhanced metafile,
// else the Windows metafile converted (the last conversions are cached). nullptr when data
// is no metafile with a readable header. For an enhanced metafile the pointer owns nothing:
// it is good while data lives unchanged.
std::shared_ptr<const std::string> PlayableMetafileData(const std::string &data);

} // namespace pressel
