// The rich-text export: every page of a form as a picture in one RTF document, an
// enhanced metafile with a Windows metafile fallback for readers without the former.
#pragma once
#include "kpclasses/KPEngine.h"

#include <string>
#include <string_view>

namespace pressel {

// Bytes as upper-case hexadecimal, a CR LF after every 64 bytes (none after a last
// partial line).
std::string RtfHex(std::string_view bytes);

// The picture groups of one page from its enhanced metafile: the enhanced picture
// ({\*\shppict ...\emfblip}) and the placeable Windows metafile fallback
// ({\nonshppict ...\wmetafile8}), both scaled to 70 per cent.
std::string RtfPicture(std::string_view emf);

// All pages of the form, in order and separated by \page, into one RTF file. Nothing is
// written when a page cannot be painted.
void ExportRtf(TKPEngine &engine, const std::string &fileName);

} // namespace pressel
