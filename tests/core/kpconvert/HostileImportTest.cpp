// Damaged files against the imports: random byte changes, extreme length and count
// values and cut-off tails. Nothing may crash, hang or read outside the data (the
// sanitizer build checks the reads).
#include "QznWriter.h"

#include "base/Errors.h"
#include "metafile/EmfRecords.h"
#include "metafile/WmfToEmf.h"
#include "kpconvert/MetafileImport.h"
#include "kpconvert/QznImport.h"

#include <gtest/gtest.h>

#include <random>

using namespace pressel;
using namespace pressel::testing;

namespace {

// Changes a few bytes or 32-bit values from `from` on, or cuts the tail.
std::string Damage(std::string s, size_t from, std::mt19937 &rng) {
    // Values that the two write cases put over counts and lengths.
    static const uint32_t extremes[] = {
        0,      1,          4,           7,           8,           0x7FFF,    0x8000,
        0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u, 0x40000000};
    // Too short to damage, so it is returned as is; this also keeps the position range below from
    // being empty.
    if (s.size() <= from + 4)
        return s;
    std::uniform_int_distribution<size_t> pos(from, s.size() - 4);
    // One to four changes per copy.
    int changes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < changes; ++i) {
        // Four kinds, equally likely: a random byte, a table value over 4 bytes, one over 2 bytes,
        // or a cut.
        switch (rng() % 4) {
        case 0:
            s[pos(rng)] = static_cast<char>(rng());
            break;
        case 1: {
            // Clearing the low bit makes the offset even; for example, 13 becomes 12.
            size_t at = pos(rng) & ~size_t(1); // often a field boundary
            SetLe(s, at, extremes[rng() % std::size(extremes)], 4);
            break;
        }
        case 2: {
            size_t at = pos(rng) & ~size_t(1);
            SetLe(s, at, extremes[rng() % std::size(extremes)], 2);
            break;
        }
        default:
            // Drops everything from a random position on.
            s.resize(pos(rng));
            break;
        }
    }
    return s;
}

// Covers pens, brushes, text colour, font, shapes, lines, polylines and texts, so the damage
// reaches many record kinds.
std::string SampleEmf() {
    return EmfBuilder()
        .Pen(1, 2, 0xFF)
        .ExtPen(0, 3, 0xFF00)
        .Brush(0, 0x00FF00)
        .BkMode(2)
        .TextColor(0x123456)
        .Font("Arial", 16, 700, 1)
        .Rectangle(0, 0, 400, 300)
        .RoundRect(10, 10, 50, 50, 5, 5)
        .Ellipse(20, 20, 40, 40)
        .MoveTo(1, 1)
        .LineTo(100, 1)
        .Polyline({{1, 2}, {3, 4}, {5, 6}}, true)
        .Polyline({{1, 2}, {3, 4}, {5, 6}}, false)
        .Text(10, 20, "<Name>")
        .Text(30, 40, "<Wide>", true)
        .Text(0, 0, "plain")
        .Build();
}

std::string SampleWmf() {
    std::string font = std::string(18, '\0') + "Arial" + std::string(3, '\0');
    // Drops the 14-byte bitmap file header, leaving the info header and pixels.
    std::string dib = TinyBmp().substr(14);
    std::string stretch(22, '\0');
    return WmfBuilder()
        .Placeable(0, 0, 500, 400, 1440)
        .Rec(0x02FA, {0, 1, 0, 0, 0})
        .Rec(0x012D, {0})
        .Rec(0x02FC, {0, 0xFF, 0, 0})
        .Bytes(0x02FB, font)
        .Rec(0x041B, {40, 30, 20, 10})
        .Rec(0x061C, {5, 6, 40, 30, 20, 10})
        .Rec(0x0325, {3, 1, 2, 3, 4, 5, 6})
        .Rec(0x0538, {2, 2, 1, 0, 0, 1, 1, 2, 2})
        .Bytes(0x0521, std::string("\x04\x00<ab>\x05\x00\x06\x00", 10))
        .Bytes(0x0A32, std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x01\x00\x02\x00\x03\x00"
                                   "\x04\x00xyz\x00\x01\x00\x02\x00\x03\x00",
                                   26))
        .Bytes(0x0F43, stretch + dib)
        .Rec(0x01F0, {0})
        .Build();
}

std::string SampleQzn() {
    // Both fields carry the name Name.
    QznRecord field = QznField(1, 1, 2, 3, 4, "Name", 1);
    return QznFile()
        .Add(QznRectangle(1, 1, 2, 3, 4, 0, 1, 2, 3, 1, 5))
        .Add(QznLine(2, 1, 2, 3, 4, 1.0f, 0, 0, 1))
        .Add(QznEllipse(3, 1, 2, 3, 4, 0, 1, 2, 3, 1))
        .Add(QznText(4, 1, 2, 3, 4, "Text"))
        .Add(field)
        .Add(QznField(5, 1, 2, 3, 4, "Name"))
        .Add(QznImage(70, 6, 2, TinyBmp()))
        .Add(QznImage(80, 7, 1, EmfBuilder().Rectangle(0, 0, 1, 1).Build()))
        .Data();
}

} // namespace

TEST(HostileImports, DamagedEnhancedMetafiles) {
    // A fixed seed repeats the same damage sequence on a given standard library, so a failing
    // iteration can be replayed.
    std::mt19937 rng(1234);
    std::string good = SampleEmf();
    for (int i = 0; i < 3000; ++i) {
        // Every third copy may be damaged from byte 0; the others keep their first 108 bytes.
        std::string bad = Damage(good, i % 3 == 0 ? 0 : 108, rng);
        TKPEngine e;
        try {
            // Only EKorvanError is accepted; any other exception thrown here fails the test.
            ImportMetafile(e, bad);
        } catch (const EKorvanError &) {
            // a field name clash is a proper error
        }
        // The damaged bytes are also walked record by record without importing, calling Safe on
        // each and ignoring the answer.
        for (const TEmfRecord &r : TEmfReader(bad))
            (void)r.Safe();
    }
}

TEST(HostileImports, DamagedWindowsMetafilesConvertToSafeRecords) {
    std::mt19937 rng(99);
    std::string good = SampleWmf();
    for (int i = 0; i < 3000; ++i) {
        std::string bad = Damage(good, i % 3 == 0 ? 0 : 40, rng);
        std::string emf = ConvertWmfToEmf(bad);
        // An empty result means the conversion gave up, and nothing else is checked for that copy.
        if (emf.empty())
            continue;
        // Any output produced must be an enhanced metafile in which every record passes Safe.
        ASSERT_TRUE(IsEnhancedMetafile(emf));
        for (const TEmfRecord &r : TEmfReader(emf))
            ASSERT_TRUE(r.Safe()) << "iteration " << i << " type " << r.Type();
        TKPEngine e;
        try {
            ImportMetafile(e, emf);
        } catch (const EKorvanError &) {
        }
    }
}

TEST(HostileImports, DamagedLegacyForms) {
    std::mt19937 rng(7);
    std::string good = SampleQzn();
    for (int i = 0; i < 3000; ++i) {
        // Every fifth copy may be damaged from byte 0, the others from byte 16 on.
        std::string bad = Damage(good, i % 5 == 0 ? 0 : 16, rng);
        TKPEngine e;
        try {
            ImportQzn(e, bad);
        } catch (const EKorvanError &) {
        }
    }
}
