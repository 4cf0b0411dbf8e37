// The design surface: clipboard, delete and undelete, field links, the modified test.
#include "korvanstream/Errors.h"
#include "kpcontrols/KPDesignerLogic.h"
#include "text/CodePage.h"

#include <cctype>

namespace pressel {

namespace {
// Copies each object into target with every property written, since the target belongs
// to no form and has no templates to fill in what a plain copy leaves out.
void CopyInFull(TKPPage &target, const std::vector<TKPObject *> &objs, bool release) {
    for (TKPObject *o : objs) {
        o->SetWriteInFull(true);
        try {
            target.AddCopy(o);
        } catch (...) {
            o->SetWriteInFull(false);
            throw;
        }
        o->SetWriteInFull(false);
        if (release)
            o->Release();
    }
}

template <class F> void ForEachFormField(TKPForm *form, F f) {
    for (int i = 0; i < form->PageCount(); ++i) {
        TKPPage *page = form->Pages(i);
        for (int k = 0; k < page->ChildCount(); ++k)
            if (auto *fd = dynamic_cast<TKPField *>(page->Child(k)))
                f(fd);
    }
}

// The class of the root node of a text form ("object Name: TClass" or "object TClass"),
// or empty when the text does not start like one.
std::string RootClassOfText(std::string_view text) {
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    auto word = [&] {
        size_t b = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
               text[i] != ':')
            ++i;
        return std::string(text.substr(b, i - b));
    };
    skipSpace();
    std::string kw = AsciiLower(word());
    if (kw != "object" && kw != "inherited" && kw != "inline")
        return {};
    skipSpace();
    std::string name = word();
    skipSpace();
    if (i < text.size() && text[i] == ':') {
        ++i;
        skipSpace();
        return word();
    }
    return name;
}

std::string StripTrailingDigits(const std::string &s) {
    size_t n = s.size();
    while (n > 0 && std::isdigit(static_cast<unsigned char>(s[n - 1])))
        --n;
    return s.substr(0, n);
}
} // namespace

void TKPDesignerLogic::CopySelection() {
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    clipPage_->DeleteChildren();
    CopyInFull(*clipPage_, objs, false);
    clipPage_->CopyToClipboard();
}

void TKPDesignerLogic::CutSelection() {
    TChangeScope op(Changes(), "剪切");
    Prune();
    auto objs = SelectedObjects();
    if (objs.empty())
        return;
    clipPage_->DeleteChildren();
    selection_.clear();
    CopyInFull(*clipPage_, objs, true);
    clipPage_->CopyToClipboard();
    EndEdit();
}

void TKPDesignerLogic::PasteSelection() {
    TChangeScope op(Changes(), "粘贴");
    Prune();
    TKPPage *page = CurrentPage();
    if (!page)
        return;
    // A text that is not a page in the text form fails here, with the reader's message
    // or naming what it holds instead, before anything on the current page changed.
    std::string text = IClipboard::Current()->GetText();
    std::string root = RootClassOfText(text);
    if (!root.empty() && root != TKPPage::StaticClass().Name)
        throw EKPError("The clipboard holds a " + root + ", not page objects");
    clipPage_->LoadFromText(text);
    if (clipPage_->ChildCount() == 0)
        return;
    selection_.clear();
    for (int i = 0; i < clipPage_->ChildCount(); ++i) {
        auto *src = dynamic_cast<TKPObject *>(clipPage_->Child(i));
        if (!src)
            continue; // only page objects are pasted onto a page
        auto *srcField = dynamic_cast<TKPField *>(src);
        bool nameTaken = false;
        if (srcField) {
            srcField->SetTabOrderRaw(32767);
            nameTaken = engine_->FindField(srcField->FieldName()) != nullptr;
        }
        auto *copy = static_cast<TKPObject *>(page->AddCopy(src));
        if (auto *f = dynamic_cast<TKPField *>(copy)) {
            if (nameTaken) {
                std::string base = StripTrailingDigits(f->FieldName());
                if (!base.empty()) {
                    int n = 2;
                    while (engine_->FindField(base + std::to_string(n)))
                        ++n;
                    f->SetFieldNameRaw(base + std::to_string(n));
                }
            }
            f->SetTabOrderRaw(page->FieldCount() - 1);
        }
        selection_.push_back(copy);
    }
    pruneNeeded_ = false;
    EndEdit();
}

void TKPDesignerLogic::DeleteSelection() {
    Prune();
    if (!engine_)
        return;
    engine_->BeginUpdate();
    try {
        if (ObjectsSelected()) {
            auto objs = SelectedObjects();
            undeletePage_->DeleteChildren();
            selection_.clear();
            CopyInFull(*undeletePage_, objs, true);
        } else if (PageSelected() && engine_->PageCount() > 1) {
            auto *page = static_cast<TKPPage *>(selection_.front());
            if (Host && Host->AskWarningYesNo("Do you want to delete the current PAGE?")) {
                selection_.clear();
                page->Release();
                for (int i = 0; i < engine_->PageCount(); ++i) {
                    TKPPage *p = engine_->Pages(i);
                    if (p->PageName().rfind("Page ", 0) == 0)
                        p->SetPageName("Page " + std::to_string(i + 1));
                }
                if (OnAfterDelPage)
                    OnAfterDelPage();
            }
        }
    } catch (...) {
        engine_->EndUpdate();
        selection_.clear();
        SelectionChanged();
        throw;
    }
    engine_->EndUpdate();
    selection_.clear();
    pruneNeeded_ = false;
    SelectionChanged();
}

void TKPDesignerLogic::Undelete() {
    TChangeScope op(Changes(), "取消删除");
    Prune();
    TKPPage *page = CurrentPage();
    if (!page || undeletePage_->ChildCount() == 0)
        return;
    selection_.clear();
    for (int i = 0; i < undeletePage_->ChildCount(); ++i)
        selection_.push_back(page->AddCopy(undeletePage_->Child(i)));
    // A deletion comes back once: a second undelete would lay a hidden duplicate under it.
    undeletePage_->DeleteChildren();
    pruneNeeded_ = false;
    EndEdit();
}

void TKPDesignerLogic::ForgetUndelete() {
    undeletePage_->DeleteChildren();
}

void TKPDesignerLogic::CopyFieldLinks() {
    if (!engine_ || !engine_->Form())
        return;
    std::string text;
    bool first = true;
    ForEachFormField(engine_->Form(), [&](TKPField *f) {
        if (!first)
            text += "\r\n";
        first = false;
        text += f->FieldName() + "=" + f->FieldLink();
    });
    IClipboard::Current()->SetText(text);
}

void TKPDesignerLogic::PasteFieldLinks() {
    TChangeScope op(Changes(), "粘贴字段链接");
    if (!engine_ || !engine_->Form())
        return;
    std::vector<std::pair<std::string, std::string>> lines;
    std::string text = IClipboard::Current()->GetText();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        pos = end + 1;
    }
    ForEachFormField(engine_->Form(), [&](TKPField *f) {
        std::string link;
        for (const auto &[name, value] : lines)
            if (SameTextIgnoreCase(name, f->FieldName())) {
                link = value;
                break;
            }
        f->SetFieldLink(link);
    });
}

void TKPDesignerLogic::OptimizeForm() {
    TChangeScope op(Changes(), "优化报表");
    if (!engine_ || !engine_->Form())
        return;
    std::vector<TKPField *> fields;
    ForEachFormField(engine_->Form(), [&](TKPField *f) { fields.push_back(f); });
    for (TKPField *f : fields)
        f->Owner()->MoveToFirst(f);
    engine_->Change(engine_->Form(), false); // a new order reports no property
}

// The whole form is imaged, also while its first page holds no object: a new form given
// only a paper, an orientation, a background or a second page is a change to keep.
void TKPDesignerLogic::WriteFormImage(TMemoryStream &stream) {
    if (engine_ && engine_->Form())
        engine_->Form()->SaveToStream(stream);
}

void TKPDesignerLogic::ResetModified() {
    savedImage_.Clear();
    WriteFormImage(savedImage_);
}

bool TKPDesignerLogic::Modified() {
    if (!engine_)
        return false;
    scratchImage_.Clear();
    WriteFormImage(scratchImage_);
    bool modified = scratchImage_.Data() != savedImage_.Data();
    scratchImage_.Clear();
    return modified;
}

} // namespace pressel
