/*
 * Holds the designer's rules that need no window: show names of texts and bar codes and their
 * uniqueness over every page of a form, search of a page's fields and texts, status-bar and
 * caption texts, file-name and filter handling for the open and save dialogs, and saving and
 * loading of the form's default objects as text lines. Name checks all go through ShownNames,
 * which gathers the names on every page while leaving out the object being checked.
 */
#include "kpdesigner/DesignerRules.h"

#include "kpclasses/KPObject.h"
#include "text/CodePage.h"

#include <set>

namespace pressel {

namespace {

// Only texts and bar codes carry show names.
bool IsNamedKind(const TKPObject &o) {
    return o.Is<TKPText>() || o.Is<TKPBarCode>();
}

// Leaving out except keeps an object from clashing with its own name.
std::set<std::string> ShownNames(const TKPForm &form, const TKPObject *except) {
    std::set<std::string> names;
    for (int p = 0; p < form.PageCount(); ++p) {
        const TKPPage *page = form.Pages(p);
        for (int i = 0; i < page->ObjectCount(); ++i) {
            const TKPObject *o = page->Objects(i);
            if (o != except && IsNamedKind(*o))
                names.insert(ShowNameOf(*o));
        }
    }
    return names;
}

std::string FileNamePart(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Converts from the system code page to UTF-8 before lowering, and only ASCII letters change case.
std::string LowerUtf8(const std::string &codePageText) {
    return AsciiLower(CodePage::System().ToUtf8(codePageText));
}

} // namespace

std::string ShowNameOf(const TKPObject &object) {
    if (object.Is<TKPText>())
        return static_cast<const TKPText &>(object).ShowName();
    if (object.Is<TKPBarCode>())
        return static_cast<const TKPBarCode &>(object).ShowName();
    return std::string();
}

void SetShowNameOf(TKPObject &object, const std::string &name) {
    if (object.Is<TKPText>())
        static_cast<TKPText &>(object).SetShowName(name);
    else if (object.Is<TKPBarCode>())
        static_cast<TKPBarCode &>(object).SetShowName(name);
}

std::string NewObjectName(const TKPForm &form, const TKPObject &object) {
    if (!IsNamedKind(object))
        return std::string();
    const std::string stem = object.Is<TKPText>() ? "Text" : "BarCode";
    const std::set<std::string> taken = ShownNames(form, &object);
    int n = 1;
    // Takes the first free number: with Text1 and Text2 taken it returns Text3; the search stops
    // at 1000.
    while (n < 1000 && taken.count(stem + std::to_string(n)))
        ++n;
    return stem + std::to_string(n);
}

bool IsDuplicateName(const TKPForm &form, const TKPObject &object) {
    return IsNamedKind(object) && ShownNames(form, &object).count(ShowNameOf(object)) > 0;
}

int RenameTakenNames(const TKPForm &form, const std::vector<TKPObject *> &pasted) {
    int renamed = 0;
    for (TKPObject *o : pasted) {
        // Null entries and unnamed or unduplicated objects stay as they are; only renames are
        // counted.
        if (!o || ShowNameOf(*o).empty() || !IsDuplicateName(form, *o))
            continue;
        SetShowNameOf(*o, NewObjectName(form, *o));
        ++renamed;
    }
    return renamed;
}

std::string DuplicateNameMessage(const std::string &name) {
    const CodePage &cp = CodePage::System();
    return cp.FromUtf8("对象名字重复(") + name + cp.FromUtf8("), 请重新命名!");
}

std::vector<TKPObject *> FindObjects(const TKPPage &page, const std::string &text) {
    std::vector<TKPObject *> found;
    // Fields match on their field name and texts on their text; an empty search text matches every
    // field and text on the page.
    const std::string needle = LowerUtf8(text);
    for (int i = 0; i < page.ObjectCount(); ++i) {
        TKPObject *o = page.Objects(i);
        const std::string *hay = nullptr;
        if (o->Is<TKPField>())
            hay = &static_cast<TKPField *>(o)->FieldName();
        else if (o->Is<TKPText>())
            hay = &static_cast<TKPText *>(o)->Text();
        if (hay && LowerUtf8(*hay).find(needle) != std::string::npos)
            found.push_back(o);
    }
    return found;
}

TStatusTexts MakeStatusTexts(const TStatusInput &in) {
    TStatusTexts t;
    t.Panels[0] = in.FileName;
    if (in.Page)
        t.Panels[1] = std::to_string(in.Page->ObjectCount()) + " objects";
    t.Panels[2] = std::to_string(in.Selected) + " selected";
    // The saved size shows only for a form with several pages or a page with objects; otherwise
    // the panel reads 0 bytes.
    bool counts = in.Page && (in.FormPageCount > 1 || in.Page->ObjectCount() > 0);
    t.Panels[3] = std::to_string(counts ? in.SavedSize : 0) + " bytes";
    // A resolution of zero or less falls back to 96 pixels per inch.
    t.Panels[4] = PositionText(in.Units, in.PixelsPerInch > 0 ? in.PixelsPerInch : 96, in.X, in.Y);
    return t;
}

std::string WindowCaption(const std::string &currentFileName, bool modified) {
    std::string name = FileNamePart(currentFileName);
    // An empty file name or exactly "untitled" uses the placeholder name; a modified form gets a *
    // after the name.
    if (name.empty() || currentFileName == "untitled")
        name = "未命名";
    return name + (modified ? "*" : "") + " — Pressel";
}

std::string SaveChangesQuestion(const std::string &currentFileName) {
    std::string name = FileNamePart(currentFileName);
    if (name.empty())
        name = "untitled";
    return "Do you want to save changes to \"" + name + "\"?";
}

bool IsFormFileName(const std::string &fileName) {
    // Matches ".kp" anywhere in the path, so .kpb, .kpt, .kpx and .kpd all count.
    return fileName.find(".kp") != std::string::npos;
}

// Keeps the folder and the file name up to its first dot: /forms/a.v2.kpb gives /forms/a, and a
// name without a dot gives an empty string.
std::string SaveAsPreset(const std::string &currentFileName) {
    size_t slash = currentFileName.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = currentFileName.find('.', start);
    if (dot == std::string::npos)
        return std::string();
    return currentFileName.substr(0, dot);
}

// Only a name without a dot gets an extension. The 1-based filter index counts "|*" patterns and
// the four characters after the star are taken: index 2 of kSaveFilter finds .kpt, so form becomes
// form.kpt.
std::string WithFilterExtension(const std::string &fileName, const std::string &filterText,
                                int filterIndex) {
    const std::string name = FileNamePart(fileName);
    if (name.find('.') != std::string::npos || filterIndex < 1)
        return fileName;
    size_t pos = 0;
    for (int n = 0; n < filterIndex; ++n) {
        pos = filterText.find("|*", pos);
        if (pos == std::string::npos)
            return fileName;
        pos += 2;
    }
    std::string ext = filterText.substr(pos, 4);
    // "All Files (*.*)" gives no extension to append.
    if (ext.size() < 2 || ext[0] != '.' || ext.find('*') != std::string::npos ||
        ext.find('|') != std::string::npos)
        return fileName;
    return fileName + ext;
}

const char *const kOpenFilter =
    "All Form Files|*.kpb;*.kpt;*.kpx;*.xml;*.qzn;*.emf;*.wmf|Korvan Form Binary "
    "(*.kpb)|*.kpb|Korvan Form Text (*.kpt)|*.kpt|Korvan Form XML  (*.kpx)|*.kpx|Korvan Form "
    "Data (*.kpd)|*.kpd|Quzan Form Legacy (*.qzn)|*.qzn|Enhanced Metafile (*.emf)|*.emf|Windows "
    "Metafile (*.wmf)|*.wmf|XML (*.xml)|*.xml|All Files (*.*)|*.*";
const char *const kSaveFilter =
    "Korvan Form Binary (*.kpb)|*.kpb|Korvan Form Text (*.kpt)|*.kpt|Korvan Form XML  "
    "(*.kpx)|*.kpx|Korvan Form Data (*.kpd)|*.kpd|Enhanced Metafile (*.emf)|*.emf|Windows "
    "Metafile (*.wmf)|*.wmf|Rich Text (*.rtf)|*.rtf|XML (*.xml)|*.xml|BMP (*.bmp)|*.bmp|JPG "
    "(*.jpg)|*.jpg|GIF (*.gif)|*.gif|PDF (*.pdf)|*.pdf|All Files (*.*)|*.*";

namespace {

// This order is the order the default objects' lines are saved in.
std::vector<TKorvanStream *> DefaultObjects(TKPForm &form) {
    return {form.DefaultLine(),   form.DefaultFrame(), form.DefaultLogo(),
            form.DefaultButton(), form.DefaultText(),  form.DefaultField()};
}

} // namespace

TStringList SaveDefaultObjects(TKPForm &form) {
    TStringList all;
    for (TKorvanStream *o : DefaultObjects(form)) {
        TStringList one;
        o->SaveToStrings(one);
        for (auto &line : one.Lines)
            all.Add(std::move(line));
    }
    return all;
}

int LoadDefaultObjects(TKPForm &form, const TStringList &lines) {
    int read = 0;
    const std::vector<TKorvanStream *> objects = DefaultObjects(form);
    for (size_t i = 0; i < lines.Lines.size(); ++i) {
        TKorvanStream *target = nullptr;
        // A block belongs to the default object whose class name appears in its first line; lines
        // before any such line are skipped.
        for (TKorvanStream *o : objects)
            if (lines.Lines[i].find(o->ClassType().Name) != std::string::npos)
                target = o;
        if (!target)
            continue;
        TStringList block;
        // The block runs up to and including the next "end" line, or to the end of the list.
        size_t j = i;
        for (; j < lines.Lines.size(); ++j) {
            block.Add(lines.Lines[j]);
            if (lines.Lines[j] == "end")
                break;
        }
        i = j;
        TStringList before;
        // A snapshot taken before loading restores the object when its block fails; only blocks
        // that load are counted.
        target->SaveToStrings(before);
        try {
            target->LoadFromStrings(block);
            ++read;
        } catch (const std::exception &) {
            target->LoadFromStrings(before);
        }
    }
    return read;
}

std::string SkippedItemsMessage(const std::string &fileName, const TReadWarnings &warnings,
                                size_t maxLines) {
    if (warnings.empty())
        return std::string();
    // Three warnings with maxLines 2 give the heading, two lines of file, line and text, and "...
    // and 1 more"; a line number shows only when it is positive.
    std::string text = std::to_string(warnings.size()) +
                       (warnings.size() == 1 ? " item" : " items") +
                       " of the file could not be read and " +
                       (warnings.size() == 1 ? "was" : "were") + " skipped:";
    for (size_t i = 0; i < warnings.size() && i < maxLines; ++i) {
        const TReadWarning &w = warnings[i];
        text += "\n" + fileName + ":" + (w.Line > 0 ? std::to_string(w.Line) + ":" : "") + " " +
                CodePage::System().ToUtf8(w.Text);
    }
    if (warnings.size() > maxLines)
        text += "\n... and " + std::to_string(warnings.size() - maxLines) + " more";
    return text;
}

} // namespace pressel
