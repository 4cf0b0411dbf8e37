// The persistent object tree: every node of a form document is a TKorvanStream. A node
// owns its children in order, can write itself with its subtree as a component stream
// (binary or text form) and read one back, and offers child ordering, property access
// by index and name, copying through the stream and clipboard entry points.
#pragma once
#include "base/ScopedInstall.h"
#include "korvanstream/TypeInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pressel {

class TPersistent;
class TKorvanStream;
class TStringList;
class TMemoryStream;
class TComponentReader;

// A registered class: its name, its parent class, its factory and its descriptor table.
struct TClassInfo {
    std::string Name;
    const TClassInfo *Parent = nullptr;
    std::function<std::unique_ptr<TKorvanStream>()> Create; // empty for abstract classes
    std::function<const std::vector<TPropInfo> &()> Props;

    bool InheritsFrom(const TClassInfo *other) const;
    // The descriptor of the published property with exactly this name, or nullptr.
    const TPropInfo *FindProp(const std::string &name) const;

    // Built on first use by FindProp: the descriptors sorted by name.
    mutable std::vector<std::pair<std::string, const TPropInfo *>> PropIndex = {};
};

// Class registry for the stream reader and AddNewChildByName.
class TClassRegistry {
public:
    static void Register(const TClassInfo *cls);
    static const TClassInfo *Find(const std::string &name); // nullptr when unknown
    static const TClassInfo &Get(const std::string &name);  // "Class %s not found"
};

// Anything with a descriptor table: document nodes and the engine.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const TClassInfo &ClassType() const = 0;
    const std::string &ClassName() const { return ClassType().Name; }
    const std::vector<TPropInfo> &Props() const { return ClassType().Props(); }
    const TPropInfo *FindProp(const std::string &name) const; // exact name

    bool IsWriting() const { return writing_ > 0; }
    bool IsLoading() const { return loading_ > 0; }

    // Called when a stream read starts to fill this node, and when the whole read has
    // finished (for every node the read created or filled).
    virtual void ReadingStarted() {}
    virtual void Loaded() {}

    // What a reader starts from before it sets this node's stored properties: a fresh
    // node of its class, prepared as the reader prepares it (page objects take their
    // template first); nullptr when that is not known. The writer also writes a value its
    // usual rules leave out (a declared default, an empty string, a zero float) when the
    // baseline holds another, so reading gives back what was written. Nodes of one class
    // with the same ReadBaselineKey share a baseline while a stream is written.
    virtual std::unique_ptr<TPersistent> MakeReadBaseline() const { return nullptr; }
    virtual const void *ReadBaselineKey() const { return nullptr; }

    // Extra values written after the published properties ("FormData" of the engine).
    virtual void WriteExtra(class TComponentWriter &w) {}
    // Returns true when the named extra value was read.
    virtual bool ReadExtra(const std::string &name, TComponentReader &r) { return false; }

protected:
    friend class TComponentWriter;
    friend class TComponentReader;
    friend class TKorvanStream;
    int loading_ = 0;
    int writing_ = 0;
};

using TCompareItemsEvent = std::function<void(TKorvanStream *sender, TKorvanStream *child1,
                                              TKorvanStream *child2, bool &needSwap)>;

// The clipboard as the core sees it; the Qt layer installs the real one.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string &text) = 0;
    // A metafile picture as enhanced metafile bytes; empty when the clipboard has none.
    virtual std::string GetMetafile() { return {}; }
    virtual void SetMetafile(const std::string &emf) {}
    static IClipboard *Current();
    static void Install(IClipboard *clipboard); // nullptr restores the in-process one
};

// Installs a clipboard until the end of the scope.
using TScopedClipboard = TScopedInstall<IClipboard>;

class TKorvanStream : public TPersistent {
public:
    TKorvanStream();
    ~TKorvanStream() override;
    TKorvanStream(const TKorvanStream &) = delete;
    TKorvanStream &operator=(const TKorvanStream &) = delete;

    static const TClassInfo &StaticClass();
    const TClassInfo &ClassType() const override { return StaticClass(); }

    // Creates a node of the class owned by owner (last child); runs the class's
    // construction steps that depend on the owner. owner must not be nullptr: roots come
    // from CreateRoot.
    template <class T> static T *Create(TKorvanStream *owner) {
        return static_cast<T *>(CreateOf(T::StaticClass(), owner));
    }
    static TKorvanStream *CreateOf(const TClassInfo &cls, TKorvanStream *owner);
    // Creates a root: a node of no owner (a form, or a page or object held outside a form
    // for the clipboard or for undeleting), owned by the returned pointer.
    template <class T> static std::unique_ptr<T> CreateRoot() {
        return std::unique_ptr<T>(static_cast<T *>(CreateRootOf(T::StaticClass()).release()));
    }
    static std::unique_ptr<TKorvanStream> CreateRootOf(const TClassInfo &cls);

    // Component base
    TKorvanStream *Owner() const { return owner_; }
    const std::string &Name() const { return name_; }
    void SetName(const std::string &n) { name_ = n; }
    int32_t Tag() const { return tag_; }
    void SetTag(int32_t t) { tag_ = t; }
    bool InheritsFrom(const TClassInfo &cls) const { return ClassType().InheritsFrom(&cls); }
    template <class T> bool Is() const { return InheritsFrom(T::StaticClass()); }

    TKorvanStream *ParentStream() const { return parentStream_; }
    TCompareItemsEvent OnCompareItems;

    // Child management
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TKorvanStream *Child(int index) const;
    int IndexOf(const TKorvanStream *child) const;
    int Index() const { return owner_ ? owner_->IndexOf(this) : -1; }
    void SetIndex(int position);
    void MoveToFirst(TKorvanStream *node);
    void MoveToLast(TKorvanStream *node);
    void ExchangeChild(TKorvanStream *node, int position);
    int CountOf(const TClassInfo &cls) const;
    TKorvanStream *ChildOf(const TClassInfo &cls, int n) const;
    TKorvanStream *AddChild(TKorvanStream *node); // takes the node over from its owner
    TKorvanStream *AddNewChild(const TClassInfo &cls);
    TKorvanStream *AddNewChildByName(const std::string &className);
    TKorvanStream *AddCopy(TKorvanStream *source);

    // Virtual operations
    virtual void SetParentStream(TKorvanStream *parent);
    virtual void BuildPropList();
    virtual void ResetProperties();
    virtual void SortByClassName();
    virtual void SortChildren();
    virtual void DeleteChildren();
    virtual void Clear();
    virtual void Release();

    // Property access through the list of the last BuildPropList
    int PropCount() const { return static_cast<int>(propList_.size()); }
    const TPropInfo &PropInfo(int index) const;
    std::string GetStrByName(const std::string &name) const;
    int64_t GetOrdByName(const std::string &name) const;
    void SetStrByName(const std::string &name, const std::string &value);
    void SetOrdByName(const std::string &name, int64_t value);

    // Streams, files, clipboard
    void SaveToStream(TMemoryStream &stream);
    void LoadFromStream(TMemoryStream &stream);
    void SaveToFile(const std::string &fileName);
    void LoadFromFile(const std::string &fileName);
    // The text form as one text (lines ended by CR LF) and back.
    std::string SaveToText();
    void LoadFromText(std::string_view text);
    void SaveToStrings(TStringList &list);
    void LoadFromStrings(const TStringList &list);
    void SaveToTextFile(const std::string &fileName);
    void LoadFromTextFile(const std::string &fileName);
    void CopyToClipboard();
    void PasteFromClipboard();
    int SaveToBuffer(void *buffer, int size);
    int LoadFromBuffer(const void *buffer, int size);

    std::unique_ptr<TPersistent> MakeReadBaseline() const override;

    // Copies source onto this node through the stream.
    void Assign(TKorvanStream *source);
    // The same, for a source that does not change while a stream is being read (an
    // object's template): its stream is made once per read.
    void AssignUnchangedDuringRead(TKorvanStream *source);

protected:
    // Construction steps that need the owner (template copy, field naming).
    virtual void AfterConstruction() {}
    // Insertion notification: a component was inserted into this node's owned list.
    virtual void Inserted(TKorvanStream *child);

private:
    friend class TComponentReader;
    void InsertOwned(std::unique_ptr<TKorvanStream> child); // as last child, with notification
    std::unique_ptr<TKorvanStream> Extract(TKorvanStream *child);
    void MoveChild(int from, int to);

    TKorvanStream *owner_ = nullptr;
    std::vector<std::unique_ptr<TKorvanStream>> children_;
    std::string name_;
    int32_t tag_ = 0;
    TKorvanStream *parentStream_ = nullptr;
    std::vector<const TPropInfo *> propList_;
};

// Builds the descriptor rows shared by every node class (Tag, OnCompareItems).
std::vector<TPropInfo> BaseNodeProps();

// Registers every document class; safe to call more than once.
void RegisterDocumentClasses();

} // namespace pressel
