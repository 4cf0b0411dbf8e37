// Import of drawings: the frames, lines and texts of an enhanced metafile become page
// objects (a text written as <name> becomes a data field), scaled to the page width.
#pragma once
#include "kpclasses/KPEngine.h"

#include <string>
#include <string_view>

namespace pressel {

// Creates objects on the engine's first page from the bytes of an enhanced metafile.
// Bytes that are not an enhanced metafile create nothing.
void ImportMetafile(TKPEngine &engine, std::string_view emf);

// Opening a drawing file: an enhanced metafile is imported as it is, a Windows
// metafile (placeable or not) is converted to an enhanced one first. Whatever the
// extension says, the bytes decide; other bytes give "Invalid picture file NAME".
void ImportMetafileFile(TKPEngine &engine, const std::string &fileName);

} // namespace pressel
