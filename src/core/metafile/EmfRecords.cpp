#include "metafile/EmfRecords.h"

#include <uemf_safe.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pressel {

namespace {

// Record types for which libuemf has no check (it would only print a warning).
bool LibuemfChecks(uint32_t type) {
    if (type < U_EMR_MIN || type > U_EMR_MAX)
        return false;
    switch (type) {
    case 69:
    case 96:
    case 97:
    case 102:
    case 103:
    case 105:
    case 106:
    case 107:
    case 109:
    case 110:
    case 111:
    case 112:
    case 113:
    case 117:
    case 119:
    case 120:
    case 121:
        return false;
    default:
        return true;
    }
}

enum class TextCheck { Outside, Inside, InsideWithoutSpacing };

// The string and the spacing array of a text out record. A record without spacing
// (offset 0: the characters keep their natural advance) is complete without it.
TextCheck CheckText(const TEmfRecord &r) {
    auto text = r.As<U_EMREXTTEXTOUTA>();
    if (!text)
        return TextCheck::Outside;
    uint64_t unit = r.Type() == U_EMR_EXTTEXTOUTW ? 2 : 1;
    const U_EMRTEXT &t = text->emrtext;
    if (!r.Span(t.offString, t.nChars, unit))
        return TextCheck::Outside;
    // The spacing array follows the optional rectangle.
    size_t dxAt = sizeof(U_EMREXTTEXTOUTA) + ((t.fOptions & U_ETO_NO_RECT) ? 0 : sizeof(U_RECTL));
    auto offDx = r.U32(dxAt);
    if (!offDx)
        return TextCheck::Outside;
    if (*offDx == 0)
        return TextCheck::InsideWithoutSpacing;
    return r.Span(*offDx, t.nChars, 4) ? TextCheck::Inside : TextCheck::Outside;
}

// Point arrays, counted again in 64 bits: libuemf multiplies the counts in 32 bits, so
// a huge count can wrap around and pass its check.
bool PointsInside(const TEmfRecord &r) {
    switch (r.Type()) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16: {
        uint64_t size = r.Type() >= U_EMR_POLYBEZIER16 ? 4 : 8;
        auto count = r.U32(24);
        return count && r.Span(28, *count, size);
    }
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16: {
        uint64_t size = r.Type() >= U_EMR_POLYPOLYLINE16 ? 4 : 8;
        auto polys = r.U32(24), count = r.U32(28);
        return polys && count && r.Span(32, *polys, 4) && r.Span(32 + 4ull * *polys, *count, size);
    }
    case U_EMR_POLYDRAW:
    case U_EMR_POLYDRAW16: {
        uint64_t size = r.Type() == U_EMR_POLYDRAW16 ? 4 : 8;
        auto count = r.U32(24);
        return count && r.Span(28, *count, size) && r.Span(28 + size * *count, *count, 1);
    }
    default:
        return true;
    }
}

} // namespace

std::optional<std::string_view> TEmfRecord::Span(uint64_t off, uint64_t count,
                                                 uint64_t itemSize) const {
    uint64_t size = bytes_.size();
    if (off > size)
        return std::nullopt;
    if (itemSize != 0 && count > (size - off) / itemSize)
        return std::nullopt;
    return bytes_.substr(static_cast<size_t>(off), static_cast<size_t>(count * itemSize));
}

bool TEmfRecord::Safe() const {
    uint32_t type = Type();
    if (bytes_.size() < sizeof(U_EMR) || !LibuemfChecks(type))
        return false;
    if (type == U_EMR_EXTTEXTOUTA || type == U_EMR_EXTTEXTOUTW) {
        TextCheck text = CheckText(*this);
        if (text == TextCheck::Outside)
            return false;
        // libuemf would look for a spacing array at offset 0 and refuse long texts.
        if (text == TextCheck::InsideWithoutSpacing)
            return true;
    }
    if (!PointsInside(*this))
        return false;
    // libuemf reads the record through struct pointers: give it an aligned copy.
    if (reinterpret_cast<uintptr_t>(bytes_.data()) % alignof(uint32_t) == 0)
        return U_emf_record_safe(bytes_.data()) != 0;
    std::vector<uint32_t> copy((bytes_.size() + 3) / 4);
    std::memcpy(copy.data(), bytes_.data(), bytes_.size());
    return U_emf_record_safe(reinterpret_cast<const char *>(copy.data())) != 0;
}

void TEmfReader::Iterator::Load() {
    done_ = true;
    if (pos_ >= data_.size() || data_.size() - pos_ < sizeof(U_EMR))
        return;
    uint32_t size;
    std::memcpy(&size, data_.data() + pos_ + 4, 4);
    if (size < sizeof(U_EMR) || size > data_.size() - pos_)
        return;
    rec_ = TEmfRecord(data_.substr(pos_, size), pos_);
    done_ = false;
}

TEmfReader::TEmfReader(std::string_view data) : data_(data) {
    Iterator first = begin();
    if (first == end() || first->Type() != U_EMR_HEADER)
        return;
    std::string_view b = first->Bytes();
    std::memcpy(&header_, b.data(), std::min(b.size(), sizeof(header_)));
    valid_ = b.size() >= offsetof(U_EMRHEADER, cbPixelFormat) &&
             header_.dSignature == U_ENHMETA_SIGNATURE;
}

bool IsEnhancedMetafile(std::string_view data) {
    return TEmfReader(data).Valid();
}

} // namespace pressel
