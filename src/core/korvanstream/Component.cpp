/*
 * Implements the class registry, a process-wide clipboard slot and the document node
 * TKorvanStream. A node owns its children through unique_ptr in a vector. Creating a child inserts
 * it first and runs AfterConstruction afterwards, removing the child again if that throws.
 * Properties are found through each class's descriptor table, either through a sorted name index
 * built on the first lookup or through a per-node list that BuildPropList fills and the by-name
 * accessors search. Saving, loading, copying and assigning all pass through the binary component
 * stream, which text, files, buffers and the clipboard convert to and from.
 */
#include "korvanstream/Component.h"

#include "base/Errors.h"
#include "picture/Picture.h"
#include "korvanstream/PictureShare.h"
#include "korvanstream/ComponentStream.h"
#include "korvanstream/MemoryStream.h"
#include "korvanstream/PropBuilder.h"
#include "korvanstream/TextForm.h"
#include "text/DataEncoding.h"
#include "text/StringList.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace pressel {

// ---- classes and registry -------------------------------------------------------------

bool TClassInfo::InheritsFrom(const TClassInfo *other) const {
    // Walks the Parent chain starting at the class itself, so a class inherits from itself; a null
    // other never matches.
    for (const TClassInfo *c = this; c; c = c->Parent)
        if (c == other)
            return true;
    return false;
}

namespace {
std::map<std::string, const TClassInfo *> &Registry() {
    // A function-local static, so the map exists before any registration that runs during static
    // initialisation.
    static std::map<std::string, const TClassInfo *> r;
    return r;
}
} // namespace

void TClassRegistry::Register(const TClassInfo *cls) {
    // Registering a second class under the same name replaces the first.
    Registry()[cls->Name] = cls;
}

const TClassInfo *TClassRegistry::Find(const std::string &name) {
    // The document classes are registered before every lookup, so Find works without a separate
    // setup call.
    RegisterDocumentClasses();
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

const TClassInfo &TClassRegistry::Get(const std::string &name) {
    const TClassInfo *c = Find(name);
    // A class registered without a factory counts as not found here and gets the same message.
    if (!c || !c->Create)
        throw EKorvanError("Class " + name + " not found");
    return *c;
}

const TPropInfo *TClassInfo::FindProp(const std::string &name) const {
    // The index is built on the first lookup and then kept; sorting it by name allows the binary
    // search below.
    if (PropIndex.empty()) {
        for (const auto &p : Props())
            PropIndex.emplace_back(p.Name, &p);
        std::sort(PropIndex.begin(), PropIndex.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
    }
    auto it = std::lower_bound(PropIndex.begin(), PropIndex.end(), name,
                               [](const auto &e, const std::string &n) { return e.first < n; });
    // An exact, case-sensitive match; no match gives null.
    return it != PropIndex.end() && it->first == name ? it->second : nullptr;
}

const TPropInfo *TPersistent::FindProp(const std::string &name) const {
    return ClassType().FindProp(name);
}

// ---- clipboard ------------------------------------------------------------------------

namespace {
class TProcessClipboard : public IClipboard {
public:
    std::string GetText() override { return text_; }
    // Only one format is held at a time: setting text drops the metafile, and setting a metafile
    // drops the text.
    void SetText(const std::string &t) override { text_ = t, emf_.clear(); }
    std::string GetMetafile() override { return emf_; }
    void SetMetafile(const std::string &emf) override { emf_ = emf, text_.clear(); }

private:
    std::string text_, emf_;
};
// Returns a reference to the current pointer so that Install can replace it. It starts at a
// fallback that keeps the data in memory for this process only.
IClipboard *&ClipboardSlot() {
    static TProcessClipboard fallback;
    static IClipboard *current = &fallback;
    return current;
}
} // namespace

IClipboard *IClipboard::Current() {
    return ClipboardSlot();
}
void IClipboard::Install(IClipboard *clipboard) {
    static TProcessClipboard fallback;
    // Passing null installs an in-process clipboard again.
    ClipboardSlot() = clipboard ? clipboard : &fallback;
}

// ---- TKorvanStream ----------------------------------------------------------------------

std::vector<TPropInfo> BaseNodeProps() {
    std::vector<TPropInfo> v;
    // Tag is declared with a default value of 0.
    v.push_back(WithDefault(
        PropsOf<TKorvanStream>::Int("Tag", &TKorvanStream::Tag, &TKorvanStream::SetTag), 0));
    TPropInfo ev;
    ev.Name = "OnCompareItems";
    ev.Kind = tkMethod;
    ev.Type = &types::Method;
    ev.Stored = srNever; // events are never written in documents
    v.push_back(ev);
    return v;
}

const TClassInfo &TKorvanStream::StaticClass() {
    // The descriptor is built once, on the first call. The property table is also built once and
    // returned by reference, so pointers into it stay valid.
    static const TClassInfo info{"TKorvanStream", nullptr,
                                 [] { return std::make_unique<TKorvanStream>(); },
                                 []() -> const std::vector<TPropInfo> & {
                                     static const std::vector<TPropInfo> props = BaseNodeProps();
                                     return props;
                                 }};
    return info;
}

TKorvanStream::TKorvanStream() = default;

TKorvanStream::~TKorvanStream() {
    // Children first, last to first, as DeleteChildren does.
    while (!children_.empty())
        children_.pop_back();
}

// An owner is required. The node is owned before AfterConstruction runs, so Inserted sees it
// first. If AfterConstruction throws, the node is taken out and destroyed before the exception
// passes on.
TKorvanStream *TKorvanStream::CreateOf(const TClassInfo &cls, TKorvanStream *owner) {
    if (!owner)
        throw EKorvanError("Class " + cls.Name + " created without an owner");
    if (!cls.Create)
        throw EKorvanError("Class " + cls.Name + " not found");
    std::unique_ptr<TKorvanStream> node = cls.Create();
    TKorvanStream *p = node.get();
    owner->InsertOwned(std::move(node));
    try {
        p->AfterConstruction();
    } catch (...) {
        owner->Extract(p); // destroyed here
        throw;
    }
    return p;
}

std::unique_ptr<TKorvanStream> TKorvanStream::CreateRootOf(const TClassInfo &cls) {
    if (!cls.Create)
        throw EKorvanError("Class " + cls.Name + " not found");
    std::unique_ptr<TKorvanStream> node = cls.Create();
    node->AfterConstruction(); // the node is destroyed when this throws
    return node;
}

// owner_ is set before Inserted runs, so Inserted sees the child as its own. If Inserted throws,
// the child is popped off and destroyed.
void TKorvanStream::InsertOwned(std::unique_ptr<TKorvanStream> child) {
    TKorvanStream *c = child.get();
    c->owner_ = this;
    children_.push_back(std::move(child));
    try {
        Inserted(c);
    } catch (...) {
        children_.pop_back();
        throw;
    }
}

// Hands ownership back to the caller and clears owner_. A pointer that is not a direct child gives
// null and changes nothing.
std::unique_ptr<TKorvanStream> TKorvanStream::Extract(TKorvanStream *child) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == child) {
            std::unique_ptr<TKorvanStream> p = std::move(*it);
            children_.erase(it);
            p->owner_ = nullptr;
            return p;
        }
    return nullptr;
}

void TKorvanStream::Inserted(TKorvanStream *child) {
    // While loading, this does not set the child's parent stream link.
    if (!IsLoading() && child->owner_ == this)
        child->SetParentStream(this);
}

TKorvanStream *TKorvanStream::Child(int index) const {
    // An out-of-range index raises instead of returning null.
    if (index < 0 || index >= ChildCount())
        throw EKorvanError("List index out of bounds (" + std::to_string(index) + ")");
    return children_[index].get();
}

int TKorvanStream::IndexOf(const TKorvanStream *child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

void TKorvanStream::MoveChild(int from, int to) {
    if (from == to)
        return;
    // The child is removed first, then inserted at the target position of the shortened vector.
    // For example, moving 0 to 2 in [A,B,C,D] gives [B,C,A,D].
    auto p = std::move(children_[from]);
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + to, std::move(p));
}

void TKorvanStream::SetIndex(int position) {
    if (!owner_)
        return;
    int n = owner_->ChildCount();
    // The position is clamped to the owner's child range, so SetIndex(99) moves the node to last
    // place. A node without an owner is left alone.
    position = std::clamp(position, 0, n - 1);
    owner_->MoveChild(Index(), position);
}

void TKorvanStream::MoveToFirst(TKorvanStream *node) {
    if (node)
        node->SetIndex(0);
}

void TKorvanStream::MoveToLast(TKorvanStream *node) {
    // Moves the node only when it is not already last.
    if (node && node->owner_ && node->Index() != node->owner_->ChildCount() - 1)
        node->SetIndex(node->owner_->ChildCount() - 1);
}

void TKorvanStream::ExchangeChild(TKorvanStream *node, int position) {
    if (!node || !node->owner_)
        return;
    TKorvanStream *owner = node->owner_;
    int p = node->Index();
    // An out-of-range position, or the node's own position, does nothing.
    if (position == p || position < 0 || position >= owner->ChildCount())
        return;
    // Two moves swap the nodes. With [A,B,C,D], B at 1 and position 3, moving 1 to 3 gives
    // [A,C,D,B], then moving 2 to 1 gives [A,D,C,B], so B and D have traded places.
    int lo = std::min(p, position), hi = std::max(p, position);
    owner->MoveChild(lo, hi);
    owner->MoveChild(hi - 1, lo);
}

// Counts direct children of cls or of any class derived from it; grandchildren are not counted.
int TKorvanStream::CountOf(const TClassInfo &cls) const {
    int n = 0;
    for (const auto &c : children_)
        if (c->InheritsFrom(cls))
            ++n;
    return n;
}

// n is zero-based and counts only the matching children; asking past the last one raises.
TKorvanStream *TKorvanStream::ChildOf(const TClassInfo &cls, int n) const {
    int k = 0;
    for (const auto &c : children_)
        if (c->InheritsFrom(cls)) {
            if (k == n)
                return c.get();
            ++k;
        }
    throw EKorvanError("Index out of bounds: " + name_ + "." + cls.Name + " (" + std::to_string(n) +
                       ")");
}

TKorvanStream *TKorvanStream::AddChild(TKorvanStream *node) {
    if (!node)
        throw EKorvanError("New child can not be NIL.. Use AddNewChild");
    std::unique_ptr<TKorvanStream> p;
    // A node that already has an owner is taken from it, so AddChild moves the node. An unowned
    // raw node is adopted, so ownership passes to this node.
    if (node->owner_)
        p = node->owner_->Extract(node);
    else
        p.reset(node);
    InsertOwned(std::move(p));
    // The new child is last, because InsertOwned appends.
    return children_.back().get();
}

TKorvanStream *TKorvanStream::AddNewChild(const TClassInfo &cls) {
    return CreateOf(cls, this);
}

TKorvanStream *TKorvanStream::AddNewChildByName(const std::string &className) {
    return AddNewChild(TClassRegistry::Get(className));
}

TKorvanStream *TKorvanStream::AddCopy(TKorvanStream *source) {
    // The copy is made of the source's class, then receives the source's properties and children
    // through Assign.
    TKorvanStream *n = CreateOf(source->ClassType(), this);
    n->Assign(source);
    return n;
}

void TKorvanStream::SetParentStream(TKorvanStream *parent) {
    parentStream_ = parent;
}

// Lists only the value kinds the by-name accessors handle, skipping Name and Tag; class and method
// properties are left out. It must run before the by-name accessors, PropCount or PropInfo are
// used.
void TKorvanStream::BuildPropList() {
    propList_.clear();
    for (const auto &p : Props()) {
        switch (p.Kind) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkFloat:
        case tkString:
        case tkSet:
        case tkLString:
            if (p.Name != "Name" && p.Name != "Tag")
                propList_.push_back(&p);
            break;
        default:
            break;
        }
    }
}

// Sets each listed property to 0, 0.0 or empty through its setter. Name and Tag keep their values,
// because they are not listed.
void TKorvanStream::ResetProperties() {
    BuildPropList();
    for (const TPropInfo *p : propList_) {
        switch (p->Kind) {
        case tkFloat:
            p->SetFloat(this, 0.0L);
            break;
        case tkString:
        case tkLString:
            p->SetStr(this, std::string());
            break;
        default:
            p->SetOrd(this, 0);
            break;
        }
    }
}

// A bubble sort that swaps only adjacent pairs that are out of order, so children with equal class
// names keep their order.
void TKorvanStream::SortByClassName() {
    int n = ChildCount();
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (children_[i]->ClassName() > children_[i + 1]->ClassName())
                std::swap(children_[i], children_[i + 1]);
}

// Without a compare handler nothing happens, not even the class-name sort. Otherwise the children
// are first grouped by class name, then bubble-sorted by the handler, which sets swap to exchange
// an adjacent pair.
void TKorvanStream::SortChildren() {
    if (!OnCompareItems)
        return;
    SortByClassName();
    int n = ChildCount();
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i) {
            bool swap = false;
            OnCompareItems(this, children_[i].get(), children_[i + 1].get(), swap);
            if (swap)
                std::swap(children_[i], children_[i + 1]);
        }
}

void TKorvanStream::DeleteChildren() {
    // The last child goes first, so later children are destroyed before earlier ones.
    while (!children_.empty())
        children_.pop_back();
}

void TKorvanStream::Clear() {
    DeleteChildren();
    // The children go first, then this node's own listed properties are reset.
    ResetProperties();
}

void TKorvanStream::Release() {
    // An owned node is destroyed by the unique_ptr its owner hands back, and only an unowned node
    // deletes itself. Either way, this node must not be used afterwards.
    if (owner_)
        owner_->Extract(this); // the returned pointer destroys the node
    else
        delete this;
}

const TPropInfo &TKorvanStream::PropInfo(int index) const {
    if (index < 0 || index >= PropCount())
        throw EKorvanError("Property index out of bounds");
    return *propList_[index];
}

// Searches the list BuildPropList filled, not the class table. A name that is missing, or not a
// string kind, reads as empty.
std::string TKorvanStream::GetStrByName(const std::string &name) const {
    for (const TPropInfo *p : propList_)
        if (p->Name == name) {
            if (p->Kind == tkString || p->Kind == tkLString)
                return p->GetStr(this);
            return std::string();
        }
    return std::string();
}

int64_t TKorvanStream::GetOrdByName(const std::string &name) const {
    for (const TPropInfo *p : propList_)
        if (p->Name == name) {
            // Any listed property with an ordinal getter answers, including sets; a missing one
            // reads as 0.
            if (p->GetOrd)
                return p->GetOrd(this);
            return 0;
        }
    return 0;
}

void TKorvanStream::SetStrByName(const std::string &name, const std::string &value) {
    for (const TPropInfo *p : propList_)
        if (p->Name == name && p->SetStr) {
            p->SetStr(this, value);
            return;
        }
}

void TKorvanStream::SetOrdByName(const std::string &name, int64_t value) {
    for (const TPropInfo *p : propList_)
        if (p->Name == name && p->SetOrd) {
            p->SetOrd(this, value);
            return;
        }
}

namespace {
// A generous guess of the stream size of a subtree, so the buffer grows once: large
// buffers are fresh memory, and growing them step by step costs page faults and copies.
size_t EstimateStreamSize(TKorvanStream *node) {
    // Starts at 256 bytes per node and adds 80 for each picture property holding a picture, plus
    // the picture's data unless pictures are shared. For example, a leaf with one unshared
    // 10,000-byte picture estimates 10,336 bytes.
    size_t n = 256;
    const bool shared = TPictureShare::Current() != nullptr; // pictures go by reference
    for (const auto &p : node->Props())
        if (p.Kind == tkClass && p.GetPicture)
            if (TPicture *pic = p.GetPicture(node))
                n += (shared ? 0 : pic->Data().size()) + 80;
    for (int i = 0; i < node->ChildCount(); ++i)
        n += EstimateStreamSize(node->Child(i));
    return n;
}
} // namespace

void TKorvanStream::SaveToStream(TMemoryStream &stream) {
    // The reserve counts from the current position, so appending after existing data still grows
    // the buffer only once.
    stream.Data().reserve(stream.Position() + EstimateStreamSize(this));
    std::string savedName = name_;
    // The root is written without its name, and the name is restored whether the write succeeds or
    // throws.
    name_.clear();
    try {
        TComponentWriter w(stream);
        w.WriteSignature();
        w.WriteComponent(this);
    } catch (...) {
        name_ = savedName;
        throw;
    }
    name_ = savedName;
}

void TKorvanStream::LoadFromStream(TMemoryStream &stream, TReadWarnings *warnings) {
    ReadStream(stream, warnings, nullptr);
}

void TKorvanStream::ReadStream(TMemoryStream &stream, TReadWarnings *warnings,
                               const TStreamLines *lines) {
    // Existing children are removed before reading. A stream already at its end is rewound, so a
    // stream that was just written can be read without a Seek.
    DeleteChildren();
    if (stream.Position() == stream.Size())
        stream.Seek(0);
    TComponentReader r(stream, warnings, lines);
    r.ReadRoot(this);
}

void TKorvanStream::SaveToFile(const std::string &fileName) {
    TMemoryStream m;
    SaveToStream(m);
    WriteFileAtomic(fileName, m.Data());
}

void TKorvanStream::LoadFromFile(const std::string &fileName, TReadWarnings *warnings) {
    // Children are removed before the file is read, so a failed read leaves the node without
    // children.
    DeleteChildren();
    TMemoryStream m(ReadFileBytes(fileName));
    LoadFromStream(m, warnings);
}

std::string TKorvanStream::SaveToText() {
    TMemoryStream m;
    SaveToStream(m);
    return ObjectBinaryToText(m.Data());
}

void TKorvanStream::LoadFromText(std::string_view text, TReadWarnings *warnings) {
    DeleteChildren();
    TStreamLines lines;
    // Line positions are collected only when warnings are asked for, and are handed to the reader
    // with the stream.
    TMemoryStream m(ObjectTextToBinary(text, warnings ? &lines : nullptr));
    ReadStream(m, warnings, &lines);
}

void TKorvanStream::SaveToStrings(TStringList &list) {
    list.SetText(SaveToText());
}

void TKorvanStream::LoadFromStrings(const TStringList &list, TReadWarnings *warnings) {
    std::string text;
    for (size_t i = 0; i < list.Lines.size(); ++i) {
        // Lines are joined with CR LF between them and none after the last.
        if (i)
            text += "\r\n";
        text += list.Lines[i];
    }
    LoadFromText(text, warnings);
}

// The text form already ends every line with CR LF: the file is that text.
void TKorvanStream::SaveToTextFile(const std::string &fileName) {
    WriteFileAtomic(fileName, SaveToText());
}

// A text form may come from an editor that saves UTF-8: it is read in the encoding it is in,
// into the document code page.
void TKorvanStream::LoadFromTextFile(const std::string &fileName, TReadWarnings *warnings) {
    LoadFromText(ReadTextFile(fileName), warnings);
}

void TKorvanStream::CopyToClipboard() {
    std::string text = SaveToText();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2); // lines joined, without a break after the last
    IClipboard::Current()->SetText(text);
}

void TKorvanStream::PasteFromClipboard() {
    LoadFromText(IClipboard::Current()->GetText());
}

int TKorvanStream::SaveToBuffer(void *buffer, int size) {
    TMemoryStream m;
    SaveToStream(m);
    // The whole stream is built first. A negative size or a too-small buffer raises, and nothing
    // is copied.
    if (size < 0 || m.Size() > static_cast<size_t>(size))
        throw EKorvanError("Destination buffer too small");
    std::memcpy(buffer, m.Data().data(), m.Size());
    return static_cast<int>(m.Size());
}

int TKorvanStream::LoadFromBuffer(const void *buffer, int size) {
    DeleteChildren();
    // A size of zero or less reads an empty stream, yet the given size is still returned.
    TMemoryStream m(std::string(static_cast<const char *>(buffer), size > 0 ? size : 0));
    LoadFromStream(m);
    return size;
}

// A fresh instance of the same class, built as CreateRootOf makes it; null for a class without a
// factory.
std::unique_ptr<TPersistent> TKorvanStream::MakeReadBaseline() const {
    if (!ClassType().Create)
        return nullptr;
    return CreateRootOf(ClassType());
}

void TKorvanStream::AssignUnchangedDuringRead(TKorvanStream *source) {
    // When the reader has cached the source's stream, that stream is loaded directly instead of
    // saving the source again; otherwise a full Assign is done.
    const std::string *cached = TComponentReader::CachedStreamOf(source);
    if (!cached) {
        Assign(source);
        return;
    }
    TMemoryStream m(*cached);
    LoadFromStream(m);
}

void TKorvanStream::Assign(TKorvanStream *source) {
    if (!source)
        throw EKorvanError("Cannot assign a nil to a " + ClassName());
    TMemoryStream m;
    // Copies by saving the source to a stream and loading it here. The children are therefore
    // replaced, only what the stream holds carries over, and the name is not copied because
    // SaveToStream leaves it out.
    source->SaveToStream(m);
    m.Seek(0);
    LoadFromStream(m);
}

} // namespace pressel
