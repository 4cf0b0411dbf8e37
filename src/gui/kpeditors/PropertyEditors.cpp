#include "kpeditors/PropertyEditors.h"

#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"
#include "kpeditors/FieldLinks.h"
#include "kpeditors/PictureImport.h"
#include "kpeditors/TdlKPEditors.h"

#include <QDialog>

namespace pressel {

namespace {

bool IsStringsProperty(const std::string &name) {
    for (const char *n : {"ShowName", "Text", "Data", "ComboItems", "Expression"})
        if (name == n)
            return true;
    return false;
}

const TPicture *PictureOf(TKorvanStream *o) {
    if (auto *page = dynamic_cast<TKPPage *>(o))
        return &std::as_const(*page).Background();
    if (auto *logo = dynamic_cast<TKPLogo *>(o))
        return &std::as_const(*logo).Picture();
    return nullptr;
}

} // namespace

bool HasPropertyEditor(const std::string &propName, const std::string &propType) {
    return propType == "TPicture" || IsStringsProperty(propName) || propName == "FieldLink";
}

bool RunPropertyEditor(TdlKPEditors &editors, const std::string &propName,
                       const std::string &propType, const std::vector<TKorvanStream *> &objects,
                       const TStringList &settings) {
    if (!HasPropertyEditor(propName, propType) || objects.empty())
        return false;
    editors.PropName = propName;
    editors.PropType = propType;
    editors.ObjectList = objects;
    TKorvanStream *first = objects.front();

    if (propType == "TPicture") {
        const TPicture *p = PictureOf(first);
        editors.SetPicture(p ? *p : TPicture());
        if (editors.Run(epPicture) == QDialog::Accepted)
            AssignPictureChoice(editors.Picture(), objects);
        return true;
    }
    for (TKorvanStream *o : objects)
        o->BuildPropList();
    if (IsStringsProperty(propName)) {
        editors.SetStringsText(first->GetStrByName(propName));
        if (editors.Run(epStrings) == QDialog::Accepted) {
            const std::string text = editors.StringsText();
            for (TKorvanStream *o : objects)
                o->SetStrByName(propName, text);
        }
        return true;
    }
    // FieldLink
    const std::string link = first->GetStrByName(propName);
    if (settings.Value("linktree") == "Y") {
        if (ReadLinkLines(LinkFileName(), editors.LinkLines))
            editors.ShowLinkTree(link);
        if (editors.Run(epLinkTree) == QDialog::Accepted) {
            const std::string chosen = editors.LinkBoxText();
            for (TKorvanStream *o : objects)
                o->SetStrByName(propName, chosen);
        }
    } else {
        if (ReadLinkLines(LinkFileName(), editors.LinkLines))
            editors.ShowLinkList(link);
        std::string chosen;
        if (editors.Run(epLinkList) == QDialog::Accepted && editors.SelectedListLink(chosen))
            for (TKorvanStream *o : objects)
                o->SetStrByName(propName, chosen);
    }
    return true;
}

} // namespace pressel
