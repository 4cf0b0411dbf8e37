/*
 * Chooses an editor page from a property's name and type and runs the shared editors window on a
 * list of objects: the first object gives the starting value, and on OK every object gets the
 * result. The type is checked before the name, so a TPicture property named Text still gets the
 * picture page. Pages other than the picture page call BuildPropList on each object before
 * GetStrByName and SetStrByName are used. RegisterPropertyEditors puts one closure under three
 * editor types, which fetches the window and the settings only when an editor runs.
 */
#include "kpeditors/PropertyEditors.h"

#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"
#include "kpeditors/FieldLinks.h"
#include "kpeditors/PictureImport.h"
#include "inspector/LineEditors.h"
#include "kpeditors/TdlKPEditors.h"

#include <QDialog>

namespace pressel {

namespace {

// Names are matched exactly, with case.
bool IsStringsProperty(const std::string &name) {
    for (const char *n : {"ShowName", "Text", "Data", "ComboItems", "Expression"})
        if (name == n)
            return true;
    return false;
}

// std::as_const picks the const overloads of Background and Picture; other object types give
// nullptr, and an empty picture is edited.
const TPicture *PictureOf(TKorvanStream *o) {
    if (auto *page = dynamic_cast<TKPPage *>(o))
        return &std::as_const(*page).Background();
    if (auto *logo = dynamic_cast<TKPLogo *>(o))
        return &std::as_const(*logo).Picture();
    return nullptr;
}

} // namespace

TPropertyPage PropertyPageOf(const std::string &propName, const std::string &propType) {
    if (propType == "TPicture")
        return ppPicture;
    if (IsStringsProperty(propName))
        return ppStrings;
    if (propName == "FieldLink")
        return ppFieldLink;
    return ppNone;
}

bool RunPropertyEditor(TdlKPEditors &editors, const std::string &propName,
                       const std::string &propType, const std::vector<TKorvanStream *> &objects,
                       const TStringList &settings) {
    const TPropertyPage page = PropertyPageOf(propName, propType);
    if (page == ppNone || objects.empty())
        return false;
    editors.PropName = propName;
    editors.PropType = propType;
    editors.ObjectList = objects;
    TKorvanStream *first = objects.front();

    if (page == ppPicture) {
        const TPicture *p = PictureOf(first);
        editors.SetPicture(p ? *p : TPicture());
        if (editors.Run(epPicture) != QDialog::Accepted)
            return false;
        // AssignPictureChoice gets the whole choice, not only the picture, and every object.
        AssignPictureChoice(editors.Picture(), objects);
        return true;
    }
    for (TKorvanStream *o : objects)
        o->BuildPropList();
    if (page == ppStrings) {
        editors.SetStringsText(first->GetStrByName(propName));
        if (editors.Run(epStrings) != QDialog::Accepted)
            return false;
        const std::string text = editors.StringsText();
        for (TKorvanStream *o : objects)
            o->SetStrByName(propName, text);
        return true;
    }
    // FieldLink
    const std::string link = first->GetStrByName(propName);
    // Only the exact value Y picks the tree; any other value uses the list.
    if (settings.Value("linktree") == "Y") {
        // When the link file cannot be read the page is not refilled and shows whatever it held
        // before.
        if (ReadLinkLines(LinkFileName(), editors.LinkLines))
            editors.ShowLinkTree(link);
        if (editors.Run(epLinkTree) != QDialog::Accepted)
            return false;
        const std::string chosen = editors.LinkBoxText();
        for (TKorvanStream *o : objects)
            o->SetStrByName(propName, chosen);
        return true;
    }
    if (ReadLinkLines(LinkFileName(), editors.LinkLines))
        editors.ShowLinkList(link);
    std::string chosen;
    // OK without a selected entry writes nothing and returns false.
    if (editors.Run(epLinkList) != QDialog::Accepted || !editors.SelectedListLink(chosen))
        return false;
    for (TKorvanStream *o : objects)
        o->SetStrByName(propName, chosen);
    return true;
}

void RegisterPropertyEditors(TLineEditorRegistry &registry, std::function<TdlKPEditors *()> editors,
                             std::function<const TStringList &()> settings) {
    TCustomEditor run = [editors, settings](const TCustomEditorRequest &r) {
        // editors() is called on every run; prompts carried by the request are handed to the
        // window before it runs.
        TdlKPEditors *window = editors();
        if (r.Prompts)
            window->SetPrompts(r.Prompts);
        return RunPropertyEditor(*window, r.PropName, r.PropType, r.Objects, settings());
    };
    for (TPropEditorType type : {ptPicture, ptStringList, ptFieldLink})
        registry.Register(type, run);
}

} // namespace pressel
