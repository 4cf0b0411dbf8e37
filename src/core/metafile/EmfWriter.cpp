/*
 * Builds EMF bytes. Records are appended to body_ and counted, and the highest object index is
 * tracked. Finish puts a header computed from those totals in front and appends an EOF record.
 * Appending another writer merges its bytes, its record count and its highest handle.
 */
#include "metafile/EmfWriter.h"

#include <cstdlib>

namespace pressel {

// Copies as many bytes as the record's own nSize field says, then releases the libuemf buffer with
// free.
std::string TEmfWriter::Take(char *libuemfRecord) {
    if (!libuemfRecord)
        return std::string();
    U_EMR head;
    std::memcpy(&head, libuemfRecord, sizeof(head));
    std::string r(libuemfRecord, head.nSize);
    std::free(libuemfRecord);
    return r;
}

void TEmfWriter::Append(char *libuemfRecord) {
    if (libuemfRecord)
        Append(std::string_view(Take(libuemfRecord)));
}

void TEmfWriter::Append(std::string_view record) {
    body_ += record;
    ++records_;
}

void TEmfWriter::Append(const TEmfWriter &other) {
    body_ += other.body_;
    records_ += other.records_;
    UseHandle(other.maxHandle_);
}

void TEmfWriter::UseHandle(uint32_t index) {
    if (index > maxHandle_)
        maxHandle_ = index;
}

std::string TEmfWriter::Finish(const U_RECTL &bounds, const U_RECTL &frame) const {
    U_EMRHEADER h{};
    h.emr.iType = U_EMR_HEADER;
    h.emr.nSize = sizeof(U_EMRHEADER);
    h.rclBounds = bounds;
    h.rclFrame = frame;
    h.dSignature = U_ENHMETA_SIGNATURE;
    h.nVersion = U_ENHMETA_VERSION;
    // A reference device of exactly 96 pixels per inch.
    h.szlDevice = {1920, 1440};
    h.szlMillimeters = {508, 381};
    h.szlMicrometers = {508000, 381000};
    // The maximum index plus one, so every index used lies below the count.
    h.nHandles = static_cast<uint16_t>(maxHandle_ + 1);

    U_EMREOF eof{};
    eof.emr.iType = U_EMR_EOF;
    // The trailing size word follows the structure and is counted in nSize; the palette offset
    // points just past the structure, where that word sits.
    eof.emr.nSize = sizeof(U_EMREOF) + 4;
    eof.offPalEntries = sizeof(U_EMREOF);
    uint32_t sizeLast = eof.emr.nSize;

    // The records in the body, plus the header and EOF records.
    h.nRecords = records_ + 2;
    h.nBytes = static_cast<uint32_t>(sizeof(h) + body_.size() + eof.emr.nSize);
    std::string out(reinterpret_cast<const char *>(&h), sizeof(h));
    out += body_;
    out.append(reinterpret_cast<const char *>(&eof), sizeof(eof));
    out.append(reinterpret_cast<const char *>(&sizeLast), 4);
    return out;
}

U_COLORREF EmfColor(uint32_t rgb) {
    U_COLORREF c;
    std::memcpy(&c, &rgb, 4);
    // Copies the value's bytes in memory order into the structure and then zeroes the reserved
    // byte.
    c.Reserved = 0;
    return c;
}

uint32_t EmfColorValue(const U_COLORREF &c) {
    uint32_t v;
    std::memcpy(&v, &c, 4);
    return v;
}

} // namespace pressel
