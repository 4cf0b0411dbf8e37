// The binary component stream: the writer of document nodes and the reader that
// builds them back, with the value-level primitives both use.
#pragma once
#include "korvanstream/Component.h"
#include "korvanstream/MemoryStream.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pressel {

enum TValueType : uint8_t {
    vaNull = 0,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64
};

// The deepest nesting of components, lists and collections a reader accepts.
constexpr int kMaxStreamDepth = 200;

void WriteExtended(TMemoryStream &s, long double v);
long double ReadExtended(TMemoryStream &s);

class TComponentWriter {
public:
    explicit TComponentWriter(TMemoryStream &s) : s_(s) {}
    void WriteSignature() { s_.Write("TPF0", 4); }
    // A component record: class name, empty name, stored properties, children.
    void WriteComponent(TPersistent *node);
    void WriteProperties(TPersistent *node);

    void WriteShortStr(const std::string &s); // at most 255 bytes
    void WritePropName(const std::string &name) { WriteShortStr(name); }
    void WriteInteger(int64_t v);
    void WriteIdent(const std::string &ident);
    void WriteString(const std::string &v); // type 6 or 12
    void WriteFloat(long double v);
    void WriteBinary(const std::string &bytes);
    void WriteSet(const TTypeInfo &elem, int64_t bits);
    void WriteBool(bool b) { s_.WriteByte(b ? vaTrue : vaFalse); }

private:
    void WriteProperty(TPersistent *node, const TPropInfo &p);
    // True when reading the node back without this property would give it another value.
    bool ReadWouldDiffer(TPersistent *node, const TPropInfo &p);
    TPersistent *Baseline(const TPersistent *node);

    TMemoryStream &s_;
    std::map<std::pair<const TClassInfo *, const void *>, std::unique_ptr<TPersistent>> baselines_;
};

class TComponentReader {
public:
    explicit TComponentReader(TMemoryStream &s) : s_(s) {}
    // Reads signature and root record into root (its stored class name is ignored).
    void ReadRoot(TKorvanStream *root);

    // Value primitives, usable by ReadExtra.
    TValueType ReadValueType();
    TValueType PeekValueType() { return static_cast<TValueType>(s_.PeekByte()); }
    std::string ReadShortStr();
    std::string ReadBinaryValue(); // expects type 10
    void SkipValue(int depth = 0);

    // While a read is in progress: the stream of a node that does not change during the
    // read, written once and kept until the read ends; nullptr when no read is running.
    static const std::string *CachedStreamOf(TKorvanStream *node);

private:
    struct ReadValue {
        TValueType type = vaNull;
        int64_t i = 0;
        long double f = 0;
        std::string s;                // string, ident, binary bytes
        std::vector<std::string> set; // set members
    };
    void ReadComponent(TKorvanStream *parent, TKorvanStream *root, int depth);
    void SkipComponent(int depth);
    void ReadProperties(TPersistent *node);
    void ReadProperty(TPersistent *node, const std::string &name);
    void ReadPrefix();
    ReadValue ReadAtom(int depth);
    bool Apply(TPersistent *node, const TPropInfo &p, const ReadValue &v);

    TMemoryStream &s_;
    std::vector<TPersistent *> loaded_;
};

} // namespace pressel
