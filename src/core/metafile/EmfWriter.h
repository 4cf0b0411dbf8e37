// Writing enhanced metafiles: collects records (built with libuemf's record functions or
// by hand on its structures) and frames them with a header and an end record.
#pragma once
#include <uemf.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace pressel {

class TEmfWriter {
public:
    // Appends a record made by a libuemf U_EMR..._set function and frees it; a null
    // record (libuemf could not build it) is ignored.
    void Append(char *libuemfRecord);
    // Appends a complete record; its size field must already be right.
    void Append(std::string_view record);
    // Appends all records of another writer.
    void Append(const TEmfWriter &other);
    // Appends a fixed-size libuemf record structure followed by extra bytes, setting
    // the type and size fields (the total is padded to a multiple of 4).
    template <class T> void Append(uint32_t type, T rec, std::string_view extra = {}) {
        Append(Record(type, rec, extra));
    }
    // Such a record as bytes, without appending it.
    template <class T> static std::string Record(uint32_t type, T rec, std::string_view extra) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::string r(sizeof(T), '\0');
        std::memcpy(r.data(), &rec, sizeof(T));
        r += extra;
        r.resize((r.size() + 3) & ~size_t(3), '\0');
        U_EMR head{type, static_cast<uint32_t>(r.size())};
        std::memcpy(r.data(), &head, sizeof(head));
        return r;
    }
    // A record made by a libuemf U_EMR..._set function as bytes (freed; empty for null).
    static std::string Take(char *libuemfRecord);

    // Object indexes used by the records, for the header's handle count.
    void UseHandle(uint32_t index);
    uint32_t RecordCount() const { return records_; }

    // The whole metafile: header, the records, an end record. bounds are in device
    // pixels of the reference device (96 per inch), frame in 0.01 mm.
    std::string Finish(const U_RECTL &bounds, const U_RECTL &frame) const;

private:
    std::string body_;
    uint32_t records_ = 0;
    uint32_t maxHandle_ = 0;
};

// A color value 0x00BBGGRR as libuemf's color structure, and back.
U_COLORREF EmfColor(uint32_t rgb);
uint32_t EmfColorValue(const U_COLORREF &c);

} // namespace pressel
