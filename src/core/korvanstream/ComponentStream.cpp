#include "korvanstream/ComponentStream.h"

#include "base/Errors.h"
#include "picture/Picture.h"
#include "korvanstream/PictureShare.h"
#include "text/CodePage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace pressel {

static_assert(LDBL_MANT_DIG == 64, "80-bit extended long double required");

void WriteExtended(TMemoryStream &s, long double v) {
    unsigned char b[sizeof(long double)] = {};
    std::memcpy(b, &v, sizeof v);
    s.Write(b, 10);
}

long double ReadExtended(TMemoryStream &s) {
    unsigned char b[sizeof(long double)] = {};
    s.Read(b, 10);
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

// ---- writer -----------------------------------------------------------------------------

void TComponentWriter::WriteShortStr(const std::string &s) {
    size_t n = s.size() > 255 ? 255 : s.size();
    s_.WriteByte(static_cast<uint8_t>(n));
    s_.Write(s.data(), n);
}

void TComponentWriter::WriteInteger(int64_t v) {
    if (v >= -128 && v <= 127) {
        s_.WriteByte(vaInt8);
        int8_t x = static_cast<int8_t>(v);
        s_.Write(&x, 1);
    } else if (v >= -32768 && v <= 32767) {
        s_.WriteByte(vaInt16);
        int16_t x = static_cast<int16_t>(v);
        s_.Write(&x, 2);
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        s_.WriteByte(vaInt32);
        int32_t x = static_cast<int32_t>(v);
        s_.Write(&x, 4);
    } else {
        s_.WriteByte(vaInt64);
        s_.Write(&v, 8);
    }
}

void TComponentWriter::WriteIdent(const std::string &ident) {
    if (SameTextIgnoreCase(ident, "False"))
        s_.WriteByte(vaFalse);
    else if (SameTextIgnoreCase(ident, "True"))
        s_.WriteByte(vaTrue);
    else if (SameTextIgnoreCase(ident, "nil"))
        s_.WriteByte(vaNil);
    else {
        s_.WriteByte(vaIdent);
        WriteShortStr(ident);
    }
}

void TComponentWriter::WriteString(const std::string &v) {
    if (v.size() <= 255) {
        s_.WriteByte(vaString);
        WriteShortStr(v);
    } else {
        s_.WriteByte(vaLString);
        uint32_t n = static_cast<uint32_t>(v.size());
        s_.Write(&n, 4);
        s_.Write(v);
    }
}

void TComponentWriter::WriteFloat(long double v) {
    s_.WriteByte(vaExtended);
    WriteExtended(s_, v);
}

void TComponentWriter::WriteBinary(const std::string &bytes) {
    s_.WriteByte(vaBinary);
    uint32_t n = static_cast<uint32_t>(bytes.size());
    s_.Write(&n, 4);
    s_.Write(bytes);
}

void TComponentWriter::WriteSet(const TTypeInfo &elem, int64_t bits) {
    s_.WriteByte(vaSet);
    for (size_t i = 0; i < elem.Names.size() && i < 64; ++i)
        if (bits & (int64_t(1) << i))
            WriteShortStr(elem.Names[i]);
    s_.WriteByte(0);
}

void TComponentWriter::WriteComponent(TPersistent *node) {
    node->writing_++;
    try {
        WriteShortStr(node->ClassName());
        WriteShortStr(std::string()); // documents are nameless
        WriteProperties(node);
        s_.WriteByte(0);
        if (auto *k = dynamic_cast<TKorvanStream *>(node))
            for (int i = 0; i < k->ChildCount(); ++i)
                WriteComponent(k->Child(i));
        s_.WriteByte(0);
    } catch (...) {
        node->writing_--;
        throw;
    }
    node->writing_--;
}

void TComponentWriter::WriteProperties(TPersistent *node) {
    for (const auto &p : node->Props())
        if (p.IsStored(node))
            WriteProperty(node, p);
    node->WriteExtra(*this);
}

void TComponentWriter::WriteProperty(TPersistent *node, const TPropInfo &p) {
    switch (p.Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet: {
        int64_t v = p.GetOrd(node);
        if (p.HasDefault && v == p.Default && !ReadWouldDiffer(node, p))
            return;
        WritePropName(p.Name);
        if (p.Kind == tkSet)
            WriteSet(*p.Type->ElemType, v);
        else if (p.Kind == tkEnumeration) {
            if (p.Type == &types::Boolean)
                WriteBool(v != 0);
            else if (v >= 0 && static_cast<size_t>(v) < p.Type->Names.size())
                WriteIdent(p.Type->Names[v]);
            else
                WriteInteger(v);
        } else if (p.Kind == tkChar) {
            WriteString(std::string(1, static_cast<char>(v)));
        } else if (const char *id = p.Type->IntToIdent(static_cast<int32_t>(v))) {
            WriteIdent(id);
        } else {
            WriteInteger(v);
        }
        return;
    }
    case tkFloat: {
        long double v = p.GetFloat(node);
        if (v == 0 && !ReadWouldDiffer(node, p))
            return;
        WritePropName(p.Name);
        WriteFloat(v);
        return;
    }
    case tkString:
    case tkLString: {
        std::string v = p.GetStr(node);
        if (v.empty() && !ReadWouldDiffer(node, p))
            return;
        WritePropName(p.Name);
        WriteString(v);
        return;
    }
    case tkClass: {
        TPicture *pic = p.GetPicture ? p.GetPicture(node) : nullptr;
        if (!pic)
            return;
        if (pic->Empty()) {
            if (!ReadWouldDiffer(node, p))
                return;
            WritePropName(p.Name + ".Data");
            WriteBinary(std::string(1, '\0')); // a picture without graphic
            return;
        }
        WritePropName(p.Name + ".Data");
        if (TPictureShare *share = TPictureShare::Current())
            WriteBinary(share->Add(*pic));
        else
            WriteBinary(pic->EncodeData());
        return;
    }
    case tkMethod:
        return;
    }
}

TPersistent *TComponentWriter::Baseline(const TPersistent *node) {
    // A fresh node of a class never changes: made once per thread. A baseline that
    // depends on another node (an object's template) lives as long as this write.
    thread_local std::map<std::pair<const TClassInfo *, const void *>, std::unique_ptr<TPersistent>>
        freshNodes;
    auto key = std::make_pair(&node->ClassType(), node->ReadBaselineKey());
    auto &cache = key.second ? baselines_ : freshNodes;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, node->MakeReadBaseline()).first;
    return it->second.get();
}

bool TComponentWriter::ReadWouldDiffer(TPersistent *node, const TPropInfo &p) {
    TPersistent *b = Baseline(node);
    if (!b)
        return false;
    switch (p.Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
        return p.GetOrd(b) != p.GetOrd(node);
    case tkFloat:
        return p.GetFloat(b) != p.GetFloat(node);
    case tkString:
    case tkLString:
        return p.GetStr(b) != p.GetStr(node);
    case tkClass: {
        // Only asked for an empty picture: the baseline's graphic would come back.
        TPicture *bp = p.GetPicture ? p.GetPicture(b) : nullptr;
        return bp && !bp->Empty();
    }
    case tkMethod:
        return false;
    }
    return false;
}

// ---- reader -----------------------------------------------------------------------------

TValueType TComponentReader::ReadValueType() {
    uint8_t b = s_.ReadByte();
    if (b > vaInt64)
        throw EStreamError("Invalid stream format");
    return static_cast<TValueType>(b);
}

std::string TComponentReader::ReadShortStr() {
    uint8_t n = s_.ReadByte();
    return std::string(s_.ReadView(n));
}

std::string TComponentReader::ReadBinaryValue() {
    if (ReadValueType() != vaBinary)
        throw EStreamError("Invalid property value");
    uint32_t n;
    s_.Read(&n, 4);
    return std::string(s_.ReadView(n));
}

void TComponentReader::SkipValue(int depth) {
    if (depth > kMaxStreamDepth)
        throw EStreamError("Stream read error");
    TValueType t = ReadValueType();
    uint32_t n;
    switch (t) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return;
    case vaList:
        while (PeekValueType() != vaNull)
            SkipValue(depth + 1);
        s_.ReadByte();
        return;
    case vaInt8:
        s_.ReadView(1);
        return;
    case vaInt16:
        s_.ReadView(2);
        return;
    case vaInt32:
    case vaSingle:
        s_.ReadView(4);
        return;
    case vaExtended:
        s_.ReadView(10);
        return;
    case vaString:
    case vaIdent:
        ReadShortStr();
        return;
    case vaBinary:
    case vaLString:
        s_.Read(&n, 4);
        s_.ReadView(n);
        return;
    case vaWString:
        s_.Read(&n, 4);
        if (n > s_.Remaining() / 2)
            throw EStreamError("Stream read error");
        s_.ReadView(size_t(n) * 2);
        return;
    case vaSet:
        while (!ReadShortStr().empty()) {
        }
        return;
    case vaCollection:
        while (PeekValueType() != vaNull) {
            TValueType k = PeekValueType();
            if (k == vaInt8 || k == vaInt16 || k == vaInt32)
                SkipValue(depth + 1);
            if (ReadValueType() != vaList)
                throw EStreamError("Invalid stream format");
            while (s_.PeekByte() != 0) {
                ReadShortStr();
                SkipValue(depth + 1);
            }
            s_.ReadByte();
        }
        s_.ReadByte();
        return;
    case vaCurrency:
    case vaDate:
    case vaInt64:
        s_.ReadView(8);
        return;
    }
}

void TComponentReader::ReadPrefix() {
    uint8_t b = s_.PeekByte();
    if ((b & 0xF0) == 0xF0) {
        s_.ReadByte();
        if (b & 2) { // child position follows
            TValueType t = ReadValueType();
            if (t == vaInt8)
                s_.ReadView(1);
            else if (t == vaInt16)
                s_.ReadView(2);
            else if (t == vaInt32)
                s_.ReadView(4);
            else
                throw EStreamError("Invalid stream format");
        }
    }
}

namespace {
struct TReadCache {
    std::vector<std::pair<TKorvanStream *, std::string>> streams;
};
thread_local TReadCache *tReadCache = nullptr;
} // namespace

const std::string *TComponentReader::CachedStreamOf(TKorvanStream *node) {
    if (!tReadCache)
        return nullptr;
    for (const auto &e : tReadCache->streams)
        if (e.first == node)
            return &e.second;
    TMemoryStream m;
    node->SaveToStream(m);
    tReadCache->streams.emplace_back(node, std::move(m.Data()));
    return &tReadCache->streams.back().second;
}

void TComponentReader::ReadRoot(TKorvanStream *root) {
    char sig[4];
    base_ = s_.Position();
    if (s_.Remaining() < 4)
        throw EStreamError("Invalid stream format");
    s_.Read(sig, 4);
    if (std::memcmp(sig, "TPF0", 4) != 0)
        throw EStreamError("Invalid stream format");
    if (root->loading_++ == 0)
        root->ReadingStarted();
    loaded_.push_back(root);
    // The outermost read owns the cache of template streams.
    TReadCache cache;
    bool ownsCache = tReadCache == nullptr;
    if (ownsCache)
        tReadCache = &cache;
    auto finish = [this, ownsCache] {
        std::vector<TPersistent *> done;
        for (TPersistent *p : loaded_)
            if (--p->loading_ == 0)
                done.push_back(p);
        loaded_.clear();
        for (TPersistent *p : done)
            p->Loaded();
        if (ownsCache)
            tReadCache = nullptr;
    };
    try {
        ReadPrefix();
        ReadShortStr(); // class name: the root keeps its own class
        ReadShortStr(); // name: the root keeps its own name
        ReadProperties(root);
        while (s_.PeekByte() != 0)
            ReadComponent(root, root, 1);
        s_.ReadByte();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TComponentReader::SkipComponent(int depth) {
    if (depth > kMaxStreamDepth)
        throw EStreamError("Stream read error");
    while (s_.PeekByte() != 0) {
        ReadShortStr();
        SkipValue(depth);
    }
    s_.ReadByte();
    while (s_.PeekByte() != 0) {
        ReadPrefix();
        ReadShortStr();
        ReadShortStr();
        SkipComponent(depth + 1);
    }
    s_.ReadByte();
}

void TComponentReader::ReadComponent(TKorvanStream *parent, TKorvanStream *root, int depth) {
    if (depth > kMaxStreamDepth)
        throw EStreamError("Stream read error");
    size_t at = s_.Position();
    ReadPrefix();
    std::string className = ReadShortStr();
    ReadShortStr(); // component name: nodes of a document are nameless
    const TClassInfo *cls = TClassRegistry::Find(className);
    if (!cls || !cls->Create) {
        SkipComponent(depth); // an unregistered class is skipped with its subtree
        Warn(at, (cls ? "class '" + className + "' cannot be created"
                      : "unknown class '" + className + "'") +
                     ", skipped");
        return;
    }
    TKorvanStream *node = TKorvanStream::CreateOf(*cls, root);
    if (node->loading_++ == 0)
        node->ReadingStarted();
    loaded_.push_back(node);
    if (parent != root)
        parent->InsertOwned(root->Extract(node));
    node->SetParentStream(parent);
    ReadProperties(node);
    while (s_.PeekByte() != 0)
        ReadComponent(node, root, depth + 1);
    s_.ReadByte();
}

void TComponentReader::ReadProperties(TPersistent *node) {
    while (s_.PeekByte() != 0) {
        size_t at = s_.Position();
        std::string name = ReadShortStr();
        ReadProperty(node, name, at);
    }
    s_.ReadByte();
}

TComponentReader::ReadValue TComponentReader::ReadAtom(int depth) {
    ReadValue v;
    v.type = ReadValueType();
    switch (v.type) {
    case vaInt8: {
        int8_t x;
        s_.Read(&x, 1);
        v.i = x;
        break;
    }
    case vaInt16: {
        int16_t x;
        s_.Read(&x, 2);
        v.i = x;
        break;
    }
    case vaInt32: {
        int32_t x;
        s_.Read(&x, 4);
        v.i = x;
        break;
    }
    case vaInt64: {
        int64_t x;
        s_.Read(&x, 8);
        v.i = x;
        break;
    }
    case vaExtended:
        v.f = ReadExtended(s_);
        break;
    case vaSingle: {
        float x;
        s_.Read(&x, 4);
        v.f = x;
        break;
    }
    case vaDate: {
        double x;
        s_.Read(&x, 8);
        v.f = x;
        break;
    }
    case vaCurrency: {
        int64_t x;
        s_.Read(&x, 8);
        v.f = static_cast<long double>(x) / 10000;
        break;
    }
    case vaString:
    case vaIdent:
        v.s = ReadShortStr();
        break;
    case vaLString:
    case vaBinary: {
        uint32_t n;
        s_.Read(&n, 4);
        v.s = std::string(s_.ReadView(n));
        break;
    }
    case vaWString: {
        uint32_t n;
        s_.Read(&n, 4);
        if (n > s_.Remaining() / 2)
            throw EStreamError("Stream read error");
        std::string_view raw = s_.ReadView(size_t(n) * 2);
        // UTF-16LE to UTF-8 to the system code page.
        std::string utf8;
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            uint32_t c = uint8_t(raw[i]) | (uint32_t(uint8_t(raw[i + 1])) << 8);
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < raw.size()) {
                uint32_t d = uint8_t(raw[i + 2]) | (uint32_t(uint8_t(raw[i + 3])) << 8);
                if (d >= 0xDC00 && d < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                    i += 2;
                }
            }
            if (c < 0x80)
                utf8 += char(c);
            else if (c < 0x800) {
                utf8 += char(0xC0 | (c >> 6));
                utf8 += char(0x80 | (c & 63));
            } else if (c < 0x10000) {
                utf8 += char(0xE0 | (c >> 12));
                utf8 += char(0x80 | ((c >> 6) & 63));
                utf8 += char(0x80 | (c & 63));
            } else {
                utf8 += char(0xF0 | (c >> 18));
                utf8 += char(0x80 | ((c >> 12) & 63));
                utf8 += char(0x80 | ((c >> 6) & 63));
                utf8 += char(0x80 | (c & 63));
            }
        }
        v.s = CodePage::System().FromUtf8(utf8);
        break;
    }
    case vaSet:
        for (;;) {
            std::string m = ReadShortStr();
            if (m.empty())
                break;
            v.set.push_back(std::move(m));
        }
        break;
    case vaFalse:
        v.i = 0;
        break;
    case vaTrue:
        v.i = 1;
        break;
    case vaNull:
    case vaNil:
        break;
    case vaList:
    case vaCollection:
        // Structured values fit no property of a document: skip their content.
        s_.Seek(s_.Position() - 1);
        SkipValue(depth + 1);
        break;
    }
    return v;
}

TComponentReader::TFit TComponentReader::Apply(TPersistent *node, const TPropInfo &p,
                                               const ReadValue &v, std::string &bad) {
    bool isInt = v.type == vaInt8 || v.type == vaInt16 || v.type == vaInt32;
    switch (p.Kind) {
    case tkInteger:
        if (isInt) {
            p.SetOrd(node, v.i);
            return fitOk;
        }
        if (v.type == vaIdent) {
            int32_t x;
            if (p.Type->IdentToInt(v.s, x)) {
                p.SetOrd(node, x);
                return fitOk;
            }
            bad = v.s;
            return fitUnknownValue;
        }
        return v.type == vaInt64 ? fitOutOfRange : fitWrongType;
    case tkChar:
        if ((v.type == vaString || v.type == vaLString) && v.s.size() == 1) {
            p.SetOrd(node, static_cast<uint8_t>(v.s[0]));
            return fitOk;
        }
        if (isInt) {
            p.SetOrd(node, v.i);
            return fitOk;
        }
        return fitWrongType;
    case tkEnumeration: {
        std::string id;
        if (v.type == vaIdent)
            id = v.s;
        else if (v.type == vaFalse)
            id = "False";
        else if (v.type == vaTrue)
            id = "True";
        else
            return fitWrongType;
        int k = p.Type->EnumIndex(id);
        if (k < 0) {
            bad = id;
            return fitUnknownValue;
        }
        p.SetOrd(node, k);
        return fitOk;
    }
    case tkSet: {
        if (v.type != vaSet)
            return fitWrongType;
        int64_t bits = 0;
        for (const auto &m : v.set) {
            int k = p.Type->ElemType->EnumIndex(m);
            if (k < 0 || k >= 64) {
                bad = m;
                return fitUnknownValue;
            }
            bits |= int64_t(1) << k;
        }
        p.SetOrd(node, bits);
        return fitOk;
    }
    case tkFloat:
        if (v.type == vaExtended || v.type == vaSingle || v.type == vaDate ||
            v.type == vaCurrency) {
            p.SetFloat(node, v.f);
            return fitOk;
        }
        if (isInt || v.type == vaInt64) {
            p.SetFloat(node, static_cast<long double>(v.i));
            return fitOk;
        }
        return fitWrongType;
    case tkString:
    case tkLString:
        if (v.type == vaString || v.type == vaLString || v.type == vaWString) {
            p.SetStr(node, v.s);
            return fitOk;
        }
        return fitWrongType;
    default:
        return fitWrongType;
    }
}

void TComponentReader::Warn(size_t at, std::string text) {
    if (!warnings_)
        return;
    int line = 0;
    if (lines_ && !lines_->empty()) {
        // The last part of the text that starts at or before this offset.
        size_t offset = at - base_;
        auto it = std::upper_bound(lines_->begin(), lines_->end(),
                                   std::make_pair(offset, std::numeric_limits<int>::max()));
        if (it != lines_->begin())
            line = std::prev(it)->second;
    }
    warnings_->push_back({line, std::move(text)});
}

namespace {
// What a property takes, for the warning about a value of the wrong type.
std::string Expected(const TPropInfo &p) {
    switch (p.Kind) {
    case tkInteger:
        return "a whole number";
    case tkChar:
        return "a single character";
    case tkEnumeration: {
        if (p.Type->Names.size() > 12)
            return "a name";
        std::string r = "one of ";
        for (size_t i = 0; i < p.Type->Names.size(); ++i)
            r += (i ? ", " : "") + p.Type->Names[i];
        return r;
    }
    case tkFloat:
        return "a number";
    case tkSet:
        return "a set in [ ]";
    case tkString:
    case tkLString:
        return "a string";
    case tkClass:
        return "picture data as '" + p.Name + ".Data'";
    default:
        return "no value";
    }
}
} // namespace

void TComponentReader::ReadProperty(TPersistent *node, const std::string &name, size_t at) {
    if (node->ReadExtra(name, *this))
        return;
    const std::string of = "property '" + name + "' of " + node->ClassName();
    size_t dot = name.find('.');
    if (dot != std::string::npos) {
        // A property of a sub-object: the picture data ("Picture.Data").
        const TPropInfo *p = node->FindProp(name.substr(0, dot));
        bool isPictureData =
            p && p->Kind == tkClass && p->GetPicture && name.substr(dot + 1) == "Data";
        if (isPictureData && PeekValueType() == vaBinary) {
            std::string bytes = ReadBinaryValue();
            TPicture *pic = p->GetPicture(node);
            if (const TPictureShare *share = TPictureShare::Current();
                share && share->Resolve(bytes, *pic))
                return;
            try {
                pic->DecodeData(bytes);
            } catch (const std::runtime_error &e) {
                // A picture value that does not fit is dropped; the read goes on.
                pic->Clear();
                Warn(at, std::string(e.what()) + " in " + of + ", skipped");
            }
            return;
        }
        SkipValue();
        Warn(at, isPictureData ? "value of the wrong type for " + of +
                                     " (binary data in { } "
                                     "expected), skipped"
                               : "unknown " + of + ", skipped");
        return;
    }
    const TPropInfo *p = node->FindProp(name);
    if (!p || p->Kind == tkClass || p->Kind == tkMethod) {
        SkipValue(); // property does not exist: skipped with its value
        if (!p)
            Warn(at, "unknown " + of + ", skipped");
        else if (p->Kind == tkMethod)
            Warn(at, "event " + of + " is not read from files, skipped");
        else
            Warn(at,
                 "value of the wrong type for " + of + " (" + Expected(*p) + " expected), skipped");
        return;
    }
    ReadValue v = ReadAtom(0);
    std::string bad;
    switch (Apply(node, *p, v, bad)) { // a value that does not fit is dropped
    case fitOk:
        return;
    case fitWrongType:
        Warn(at, "value of the wrong type for " + of + " (" + Expected(*p) + " expected), skipped");
        return;
    case fitUnknownValue:
        Warn(at, "unknown value '" + bad + "' for " + of + ", skipped");
        return;
    case fitOutOfRange:
        Warn(at, "value out of range for " + of + ", skipped");
        return;
    }
}

} // namespace pressel
