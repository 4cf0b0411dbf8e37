// The export writers built into the core, registered with the save dispatch.
#pragma once

namespace pressel {

// Registers ".pdf" (and later writers) with RegisterFormExporter; runs once.
void RegisterStandardExporters();

} // namespace pressel
