// The file formats every build reads and writes beyond the form's own: the writers
// (.pdf, .rtf, .emf, .wmf, .bmp, .gif) and the imports (.qzn, .emf, .wmf), registered with
// the load and save dispatch of the form files. This folder sits above the model and the
// writers and readers, so those depend on the model and never the other way round.
#pragma once

namespace pressel {

// Registers every standard format with RegisterFormExporter and RegisterFormImporter.
// Each program calls it once at start (the command-line tool, the designer program, the
// test programs); later calls do nothing. Until it runs, saving or opening one of these
// formats fails with "... is not available in this build".
void RegisterStandardFormats();

} // namespace pressel
