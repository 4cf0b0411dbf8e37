// Rules of the designer window that need no window: naming new text and barcode objects,
// the duplicate-name check, Find, the status bar texts, the save-changes question and the
// file names of Save and Save As, and the default objects file.
#pragma once
#include "korvanstream/ReadWarnings.h"
#include "kpclasses/KPForm.h"
#include "kpclasses/KPTypes.h"
#include "kpclasses/RulerUnits.h"
#include "text/StringList.h"

#include <string>
#include <vector>

namespace pressel {

// The name a new text ("Text" n) or barcode ("BarCode" n) object gets: the smallest n from
// 1 that no other text or barcode object of the form shows, at most 1000. Empty for
// objects of other classes.
std::string NewObjectName(const TKPForm &form, const TKPObject &object);
// The shown name of a text or barcode object ("" for others) and its setter.
std::string ShowNameOf(const TKPObject &object);
void SetShowNameOf(TKPObject &object, const std::string &name);
// True when another text or barcode object of the form shows the same name.
bool IsDuplicateName(const TKPForm &form, const TKPObject &object);
// Pasted objects, in order: each text or barcode object whose shown name another object of
// the form already shows gets a new name as a new object does, so that no two objects
// answer to one name. Returns how many were renamed.
int RenameTakenNames(const TKPForm &form, const std::vector<TKPObject *> &pasted);
// "对象名字重复(NAME), 请重新命名!" in the document's code page.
std::string DuplicateNameMessage(const std::string &name);

// The fields whose FieldName and the texts whose Text contain text, letter case ignored
// (ASCII letters), in page order.
std::vector<TKPObject *> FindObjects(const TKPPage &page, const std::string &text);

// The five texts of the status bar.
struct TStatusTexts {
    std::string Panels[5];
};
struct TStatusInput {
    std::string FileName;
    const TKPPage *Page = nullptr; // the current page, nullptr when none
    int FormPageCount = 0;
    int Selected = 0;
    int SavedSize = 0;
    TkpRulerUnits Units = kpInches;
    int PixelsPerInch = 96;
    int X = 0, Y = 0; // pointer position in form pixels
};
TStatusTexts MakeStatusTexts(const TStatusInput &in);

// The main window's caption (UTF-8): the file's name without its folder, "*" when the form
// is modified, then " — Pressel"; "未命名" stands for a new form (the name "untitled").
std::string WindowCaption(const std::string &currentFileName, bool modified);

// "Do you want to save changes to "NAME"?" with the name without its folder.
std::string SaveChangesQuestion(const std::string &currentFileName);
// Save writes to the current name only when it is a form file name (holds ".kp").
bool IsFormFileName(const std::string &fileName);
// The Save As preset: the name up to its first "." (in the file name, the folder kept).
std::string SaveAsPreset(const std::string &currentFileName);
// A name without extension gets the one of the chosen filter: the four characters after
// the index-th "|*" (from 1) of the filter text.
std::string WithFilterExtension(const std::string &fileName, const std::string &filterText,
                                int filterIndex);
// The filter texts of the open and save dialogs, as "Name|*.ext|Name|*.ext...".
extern const char *const kOpenFilter;
extern const char *const kSaveFilter;

// What the reader skipped in a form file, one "FILE:LINE: text" line an item as pressel-cli
// prints them, in UTF-8 (the texts converted from the system code page, the name as
// given), after a first line that counts them; at most maxLines items, then how many more there
// are. Empty when nothing was skipped.
std::string SkippedItemsMessage(const std::string &fileName, const TReadWarnings &warnings,
                                size_t maxLines = 20);

// defaults.dat: the six default objects in their text form, one after another.
TStringList SaveDefaultObjects(TKPForm &form);
// Reads every block of a default object's class; a block that cannot be read leaves its
// object as it was. Returns the number of blocks read.
int LoadDefaultObjects(TKPForm &form, const TStringList &lines);

} // namespace pressel
