// Import of the older forms product's .qzn files: page settings and drawing records
// become objects on a page of the engine's form. One-way; such files are never written.
#pragma once
#include "kpclasses/KPEngine.h"

#include <string>
#include <string_view>

namespace pressel {

// Reads the whole file and imports it (the caller has just given the engine a new form).
void ImportQznFile(TKPEngine &engine, const std::string &fileName);
// The same for the file's bytes.
void ImportQzn(TKPEngine &engine, std::string_view data);

} // namespace pressel
