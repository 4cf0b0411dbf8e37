// Reading enhanced metafiles: a bounds-checked walk over the records of EMF bytes, each
// record seen as a typed libuemf structure. Shared by the metafile import and the player.
#pragma once
#include <uemf.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pressel {

// One record inside a metafile's bytes; never reaches past the record's own size.
class TEmfRecord {
public:
    TEmfRecord() = default;
    TEmfRecord(std::string_view bytes, size_t offset) : bytes_(bytes), offset_(offset) {}

    uint32_t Type() const { return U32(0).value_or(0); }
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
    std::string_view Bytes() const { return bytes_; }
    // Offset of the record from the start of the metafile.
    size_t Offset() const { return offset_; }

    // True when the counts and offsets inside the record stay inside it: libuemf's
    // record check, plus the text checks libuemf leaves out. Types that neither knows
    // are reported unsafe, so a reader never trusts their inner fields.
    bool Safe() const;

    // The record as a libuemf structure (copied, so alignment does not matter), or
    // nothing when the record is shorter than the structure.
    template <class T> std::optional<T> As() const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (bytes_.size() < sizeof(T))
            return std::nullopt;
        T v;
        std::memcpy(&v, bytes_.data(), sizeof(T));
        return v;
    }

    // Little-endian values at a byte offset inside the record.
    std::optional<uint32_t> U32(size_t off) const { return Read<uint32_t>(off); }
    std::optional<int32_t> I32(size_t off) const { return Read<int32_t>(off); }
    std::optional<int16_t> I16(size_t off) const { return Read<int16_t>(off); }
    std::optional<uint16_t> U16(size_t off) const { return Read<uint16_t>(off); }
    std::optional<uint8_t> U8(size_t off) const { return Read<uint8_t>(off); }
    // count items of itemSize bytes starting at off, when they all lie inside the record.
    std::optional<std::string_view> Span(uint64_t off, uint64_t count, uint64_t itemSize) const;

private:
    template <class T> std::optional<T> Read(size_t off) const {
        if (off > bytes_.size() || bytes_.size() - off < sizeof(T))
            return std::nullopt;
        T v;
        std::memcpy(&v, bytes_.data() + off, sizeof(T));
        return v;
    }
    std::string_view bytes_;
    size_t offset_ = 0;
};

// The records of an enhanced metafile in file order, the header first. The walk ends at
// the end of the data or at a record whose size is below 8 or reaches past the end.
class TEmfReader {
public:
    explicit TEmfReader(std::string_view data);

    // True when the data begins with an EMF header record carrying the EMF signature.
    bool Valid() const { return valid_; }
    // The header record's fixed fields (zero where the record is shorter).
    const U_EMRHEADER &Header() const { return header_; }
    std::string_view Data() const { return data_; }

    class Iterator {
    public:
        Iterator() = default;
        Iterator(std::string_view data, size_t pos) : data_(data), pos_(pos) { Load(); }
        const TEmfRecord &operator*() const { return rec_; }
        const TEmfRecord *operator->() const { return &rec_; }
        Iterator &operator++() {
            pos_ += rec_.Size();
            Load();
            return *this;
        }
        bool operator==(const Iterator &o) const {
            return done_ == o.done_ && (done_ || pos_ == o.pos_);
        }

    private:
        void Load();
        std::string_view data_;
        size_t pos_ = 0;
        TEmfRecord rec_;
        bool done_ = true;
    };
    Iterator begin() const { return Iterator(data_, 0); }
    Iterator end() const { return Iterator(); }

private:
    std::string_view data_;
    U_EMRHEADER header_{};
    bool valid_ = false;
};

// True when the bytes start with an enhanced metafile header.
bool IsEnhancedMetafile(std::string_view data);

} // namespace pressel
