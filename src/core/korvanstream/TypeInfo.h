// Property descriptors: one static table per class lists its published properties in
// stream order. The streams, the property list, by-name access and the inspector all
// walk these tables.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pressel {

class TPersistent;
class TPicture;

enum TTypeKind {
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkLString,
    tkClass,
    tkMethod
};
enum TOrdType { otSByte, otUByte, otSWord, otUWord, otSLong };
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// Named values of an integer type (colors, character sets).
struct TIdentEntry {
    int32_t Value;
    const char *Name;
};

struct TTypeInfo {
    std::string Name;
    TTypeKind Kind = tkInteger;
    TOrdType OrdType = otSLong;
    TFloatType FloatType = ftExtended;
    std::vector<std::string> Names;                   // enumeration value names, ordinal 0 first
    const TTypeInfo *ElemType = nullptr;              // element enumeration of a set
    const std::vector<TIdentEntry> *Idents = nullptr; // integer types written as identifiers

    int EnumIndex(const std::string &name) const; // -1 when unknown (case-insensitive)
    bool IdentToInt(const std::string &name, int32_t &v) const;
    const char *IntToIdent(int32_t v) const; // nullptr when the value has no name
};

enum TStoredRule { srAlways, srNever, srPredicate };

struct TPropInfo {
    std::string Name;
    TTypeKind Kind = tkInteger;
    const TTypeInfo *Type = nullptr;
    std::function<int64_t(const TPersistent *)> GetOrd;
    std::function<void(TPersistent *, int64_t)> SetOrd;
    std::function<long double(const TPersistent *)> GetFloat;
    std::function<void(TPersistent *, long double)> SetFloat;
    std::function<std::string(const TPersistent *)> GetStr;
    std::function<void(TPersistent *, const std::string &)> SetStr;
    std::function<TPicture *(TPersistent *)> GetPicture; // class-typed (picture) properties
    bool HasDefault = false;
    int64_t Default = 0;
    TStoredRule Stored = srAlways;
    std::function<bool(const TPersistent *)> StoredFn;

    bool IsStored(const TPersistent *p) const {
        return Stored == srAlways || (Stored == srPredicate && StoredFn(p));
    }
};

// Shared type descriptors.
namespace types {
extern const TTypeInfo Integer;     // 32-bit signed
extern const TTypeInfo Byte;        // 8-bit unsigned
extern const TTypeInfo Boolean;     // False, True
extern const TTypeInfo Color;       // TColor, named colors
extern const TTypeInfo FontCharset; // TFontCharset, named character sets
extern const TTypeInfo String;      // long string
extern const TTypeInfo Single;
extern const TTypeInfo Double;
extern const TTypeInfo Picture; // TPicture
extern const TTypeInfo Method;  // events
extern const TTypeInfo PenStyle;
extern const TTypeInfo BrushStyle;
extern const TTypeInfo FontStyle;  // element enumeration
extern const TTypeInfo FontStyles; // the set
} // namespace types

} // namespace pressel
