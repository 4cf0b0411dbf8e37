/*
 * Exercises the enhanced metafile reader, its record views, the writer and the UTF-16 text
 * helpers. Types walks a TEmfReader and collects each record type it yields. Record builds a
 * record whose declared size may differ from its real length, so tests can append inconsistent
 * records after the 108-byte header of a built metafile. Reads through As, I32, U32 and Span must
 * fail rather than run past a record's bytes.
 */
#include "../kpconvert/MetafileWriters.h"

#include "metafile/EmfRecords.h"
#include "metafile/EmfText.h"
#include "metafile/EmfWriter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pressel;
using namespace pressel::testing;

namespace {

std::vector<uint32_t> Types(std::string_view data) {
    std::vector<uint32_t> t;
    for (const TEmfRecord &r : TEmfReader(data))
        t.push_back(r.Type());
    return t;
}

// The declared size is written as given. Resize then zero-pads up to actual, or cuts into the type
// and size fields when actual is below 8.
std::string Record(uint32_t type, uint32_t size, size_t actual) {
    std::string r;
    PutLe(r, type, 4);
    PutLe(r, size, 4);
    r.resize(actual, '\0');
    return r;
}

} // namespace

// The rectangle's box runs from offset 8 to 24, so I32(20) reads its bottom, 4. I32(24) and the
// longer round-rectangle structure both fall outside the record.
TEST(EmfReader, WalksRecordsInOrderAndReadsTheHeader) {
    std::string emf = EmfBuilder().Rectangle(1, 2, 3, 4).MoveTo(5, 6).Build();
    TEmfReader reader(emf);
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Header().nRecords, 4u);
    EXPECT_EQ(reader.Header().nBytes, emf.size());
    EXPECT_EQ(Types(emf),
              (std::vector<uint32_t>{U_EMR_HEADER, U_EMR_RECTANGLE, U_EMR_MOVETOEX, U_EMR_EOF}));
    auto it = reader.begin();
    ++it;
    auto rect = it->As<U_EMRRECTANGLE>();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->rclBox.right, 3);
    EXPECT_EQ(it->Offset(), 108u);
    EXPECT_FALSE(it->As<U_EMRROUNDRECT>()); // longer than the record
    EXPECT_FALSE(it->I32(24));
    EXPECT_EQ(it->I32(20).value_or(0), 4);
}

// Each tail follows a valid header. Sizes 0, 7, past the data or huge, and a type field cut to
// three bytes, all stop the walk after the header alone. A size of 10 that fits its bytes is
// followed, so both tail records count.
TEST(EmfReader, TheWalkEndsAtABadSize) {
    std::string head = EmfBuilder().Build().substr(0, 108);
    struct Case {
        const char *what;
        std::string tail;
        size_t records;
    } cases[] = {{"size 0", Record(27, 0, 16), 1},
                 {"size 7", Record(27, 7, 16), 1},
                 {"past the end", Record(27, 20, 16), 1},
                 {"huge", Record(27, 0xFFFFFFF8u, 16), 1},
                 {"a type without its size", std::string("\x1b\0\0", 3), 1},
                 {"an odd size walks on", Record(27, 10, 10) + Record(27, 16, 16), 3}};
    for (const Case &c : cases)
        EXPECT_EQ(Types(head + c.tail).size(), c.records) << c.what;
}

// Byte 41 lies inside the signature at offset 40. The tiny case has a correct signature, but its
// 84-byte header is too short for the record count.
TEST(EmfReader, OnlyAnEnhancedMetafileHeaderIsValid) {
    std::string good = EmfBuilder().Build();
    EXPECT_TRUE(IsEnhancedMetafile(good));
    std::string sig = good;
    sig[41] = 'X';
    EXPECT_FALSE(IsEnhancedMetafile(sig));
    EXPECT_FALSE(IsEnhancedMetafile(good.substr(0, 80)));
    EXPECT_FALSE(IsEnhancedMetafile(""));
    EXPECT_FALSE(IsEnhancedMetafile(WmfBuilder().Build()));
    std::string tiny = Record(1, 84, 84); // a header too short for the record count
    SetLe(tiny, 40, 0x464D4520, 4);
    EXPECT_FALSE(IsEnhancedMetafile(tiny));
}

// Safe compares counts and offsets inside a record with its own length. A point count above the
// points present, a huge count, a text length past the record, mismatched text arguments and an
// unknown or unchecked type all fail.
TEST(EmfRecord, SafeChecksCountsAndOffsetsInsideTheRecord) {
    auto first = [](const std::string &emf) {
        auto it = TEmfReader(emf).begin();
        ++it;
        return std::string(it->Bytes());
    };
    auto safe = [&](const EmfBuilder &b) {
        std::string emf = b.Build();
        auto it = TEmfReader(emf).begin();
        ++it;
        return it->Safe();
    };
    EXPECT_TRUE(safe(EmfBuilder().Rectangle(0, 0, 1, 1)));
    EXPECT_TRUE(safe(EmfBuilder().Polyline({{1, 2}, {3, 4}}, true)));
    EXPECT_TRUE(safe(EmfBuilder().Polyline({{1, 2}, {3, 4}}, false)));
    EXPECT_TRUE(safe(EmfBuilder().Text(1, 2, "abc")));
    EXPECT_TRUE(safe(EmfBuilder().Text(1, 2, "abc", true)));
    EXPECT_TRUE(safe(EmfBuilder().Text(1, 2, std::string(300, 'x')))); // no spacing array
    EXPECT_TRUE(safe(EmfBuilder().Font("Arial", 12)));
    EXPECT_FALSE(safe(EmfBuilder().Raw(Record(43, 16, 16))));
    EXPECT_FALSE(safe(EmfBuilder().Polyline({{1, 2}}, true, 2)));
    EXPECT_FALSE(safe(EmfBuilder().Polyline({{1, 2}}, false, 0x40000001)));
    EXPECT_FALSE(safe(EmfBuilder().Text(1, 2, "abc", false, 200)));
    EXPECT_FALSE(safe(EmfBuilder().Text(1, 2, "abc", true, -1, 5)));
    EXPECT_FALSE(safe(EmfBuilder().Raw(Record(500, 8, 8))));  // unknown type
    EXPECT_FALSE(safe(EmfBuilder().Raw(Record(69, 16, 16)))); // a type nobody checks
    // A record at an odd address is checked on an aligned copy.
    std::string rect = first(EmfBuilder().Rectangle(0, 0, 1, 1).Build());
    std::string shifted = "x" + rect;
    EXPECT_TRUE(TEmfRecord(std::string_view(shifted).substr(1), 0).Safe());
}

// A range passes only when offset plus count times size fits in the 40 bytes, an empty range at
// the very end included. The huge arguments make the product or the sum wrap around 64 bits, and
// U32(37) would need byte 40.
TEST(EmfRecord, SpanRefusesRangesOutsideTheRecord) {
    std::string bytes(40, '\0');
    TEmfRecord r(bytes, 0);
    EXPECT_TRUE(r.Span(0, 10, 4));
    EXPECT_TRUE(r.Span(40, 0, 4));
    EXPECT_FALSE(r.Span(0, 11, 4));
    EXPECT_FALSE(r.Span(41, 0, 1));
    EXPECT_FALSE(r.Span(8, 0x4000000000000000ULL, 4));
    EXPECT_FALSE(r.Span(0xFFFFFFFFFFFFFFF0ULL, 1, 1));
    EXPECT_FALSE(r.U32(37));
    EXPECT_TRUE(r.U32(36));
}

// UseHandle(5) raises the header's handle count to 6. The frame passed to Finish is stored as
// given.
TEST(EmfWriter, WritesAMetafileThatReadsBackSafely) {
    TEmfWriter w;
    w.Append(U_EMRRECTANGLE_set(U_RECTL{1, 2, 3, 4}));
    U_LOGPEN pen{U_PS_DASH, {3, 0}, EmfColor(0x0000FF)};
    w.Append(U_EMRCREATEPEN_set(5, pen));
    w.UseHandle(5);
    U_EMRMOVETOEX move{};
    move.ptl = {7, 8};
    w.Append(U_EMR_MOVETOEX, move);
    std::string emf = w.Finish(U_RECTL{0, 0, 99, 49}, U_RECTL{0, 0, 2646, 1323});
    TEmfReader reader(emf);
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Header().nRecords, 5u);
    EXPECT_EQ(reader.Header().nBytes, emf.size());
    EXPECT_EQ(reader.Header().nHandles, 6);
    EXPECT_EQ(reader.Header().rclFrame.right, 2646);
    EXPECT_EQ(Types(emf), (std::vector<uint32_t>{U_EMR_HEADER, U_EMR_RECTANGLE, U_EMR_CREATEPEN,
                                                 U_EMR_MOVETOEX, U_EMR_EOF}));
    for (const TEmfRecord &r : reader)
        EXPECT_TRUE(r.Safe()) << r.Type();
    auto it = reader.begin();
    ++it;
    ++it;
    auto p = it->As<U_EMRCREATEPEN>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ihPen, 5u);
    EXPECT_EQ(EmfColorValue(p->lopn.lopnColor), 0x0000FFu);
}

// The count passed to Utf16LeToUtf8 is in UTF-16 units, so 2 stops after two characters. A lone
// surrogate and an invalid UTF-8 byte each become a replacement character rather than being
// dropped.
TEST(EmfText, Utf16RoundTripAndBrokenSurrogates) {
    std::string s = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    std::string w = Utf8ToUtf16Le(s);
    EXPECT_EQ(w.size(), 2u * 5);
    EXPECT_EQ(Utf16LeToUtf8(w, 5), s);
    EXPECT_EQ(Utf16LeToUtf8(w, 100), s); // a count past the bytes stops at the end
    EXPECT_EQ(Utf16LeToUtf8(w, 2), "A\xC3\xA9");
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xD8", 2), 1), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16LeToUtf8(w.substr(0, 7), 4), "A\xC3\xA9\xE4\xB8\xAD"); // odd byte left out
    EXPECT_EQ(Utf8ToUtf16Le("\xFF"), std::string("\xFD\xFF", 2));
}
