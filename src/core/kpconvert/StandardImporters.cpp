/*
 * Binds .qzn to the form importer and both .emf and .wmf to the metafile importer in the form-file
 * load dispatch.
 */
#include "kpconvert/StandardImporters.h"

#include "kpclasses/FormFiles.h"
#include "kpconvert/MetafileImport.h"
#include "kpconvert/QznImport.h"

namespace pressel {

void RegisterStandardImporters() {
    RegisterFormImporter(".qzn", ImportQznFile);
    RegisterFormImporter(".emf", ImportMetafileFile);
    RegisterFormImporter(".wmf", ImportMetafileFile);
}

} // namespace pressel
