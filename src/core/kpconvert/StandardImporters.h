// The imports every build opens: legacy .qzn forms and .emf/.wmf drawings, registered
// with the load dispatch of the form files.
#pragma once

namespace pressel {

// Registers the importers; the load dispatch calls it once before its first lookup.
void RegisterStandardImporters();

} // namespace pressel
