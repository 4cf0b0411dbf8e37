// The file association of the designer: a desktop entry and the shared MIME types of the
// .kpb, .kpt and .kpx forms in the user's data folder.
#pragma once
#include <string>
#include <vector>

namespace pressel {

// The MIME types the forms are known by, in the order .kpb, .kpt, .kpx.
extern const char *const kFormMimeTypes[3];

// $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataFolder();
// The desktop entry that opens a form with the program at execPath.
std::string DesktopEntryText(const std::string &execPath);
// The shared-mime-info package of the three form types.
std::string MimePackageText();

struct TAssociationResult {
    bool Changed = false;        // a file was written: the databases need an update
    std::string ApplicationsDir; // where the desktop entry lies
    std::string MimeDir;         // the MIME folder of the data folder
};
// Writes both files below dataFolder when their contents differ from what is there; never
// throws (a folder without rights leaves the association as it was).
TAssociationResult WriteAssociation(const std::string &dataFolder, const std::string &execPath);

} // namespace pressel
