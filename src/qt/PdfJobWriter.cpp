/*
 * Writes recorded print jobs directly as PDF, keeping across a run what jobs share: TrueType faces
 * read from their files, subset font programs, shaped texts and encoded pictures. Begin opens a
 * document; AddPage turns a recorded page's operations into a content stream, or returns false and
 * takes back what the page added when an operation needs Qt's writer; AddForeignPage imports a
 * page Qt's writer made as a form; End writes the fonts, catalog, page tree and cross-reference
 * table. Bytes gather in one buffer, handed to Begin's sink in pieces of at least 256 KiB or taken
 * by TakeBytes, and object offsets count every byte already taken.
 */
#include "PdfJobWriter.h"

#include "text/CodePage.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <cmath>
#include <functional>
#include <map>
#include <limits>
#include <numeric>
#include <regex>
#include <stdexcept>
#include <unordered_map>

namespace pressel {

namespace {

// ---- bytes of the font tables ------------------------------------------------------------

uint16_t U16(const QByteArray &t, qsizetype at) {
    // Reads outside the table give 0, so a short or missing table reads as zeros instead of past
    // its end; the readers below rely on this.
    if (at < 0 || at + 2 > t.size())
        return 0;
    // Big-endian, as TrueType tables store their numbers: the bytes 0x01 0x2C read as 300.
    return uint16_t(uint8_t(t[at]) << 8 | uint8_t(t[at + 1]));
}

int16_t S16(const QByteArray &t, qsizetype at) {
    return int16_t(U16(t, at));
}

uint32_t U32(const QByteArray &t, qsizetype at) {
    // The high half from at, the low half from at + 2; each half reads 0 on its own when it lies
    // past the end.
    return uint32_t(U16(t, at)) << 16 | U16(t, at + 2);
}

// Appends big-endian, the byte order of TrueType tables: Put16(s, 300) appends 0x01 0x2C.
void Put16(std::string &s, uint16_t v) {
    s += char(v >> 8);
    s += char(v & 0xFF);
}

void Put32(std::string &s, uint32_t v) {
    Put16(s, uint16_t(v >> 16));
    Put16(s, uint16_t(v & 0xFFFF));
}

// Overwrites two bytes in place; a position that does not fit is ignored, so patching a short
// table leaves it as it was.
void Set16(std::string &s, size_t at, uint16_t v) {
    if (at + 2 <= s.size()) {
        s[at] = char(v >> 8);
        s[at + 1] = char(v & 0xFF);
    }
}

// ---- numbers and strings in PDF syntax ---------------------------------------------------

void Num(std::string &s, double v) {
    char buf[48];
    char *end;
    // Most numbers of a page are whole (canvas units, glyph ids): those without the
    // floating-point formatting.
    const long long whole =
        std::abs(v) < 1e15 ? static_cast<long long>(v + (v < 0 ? -0.5 : 0.5)) : 0;
    // Example: 3.0000000001 rounds to whole 3 and differs by under 1e-9, so "3 " is written; 2.5
    // rounds to 3 but differs by 0.5 and falls to the decimal branch.
    if (std::abs(v) < 1e15 && std::abs(v - double(whole)) < 1e-9) {
        end = std::to_chars(buf, buf + sizeof buf, whole).ptr;
    } else if (std::abs(v) < 1e9) {
        // Six decimals at most, the trailing zeros dropped, from millionths counted whole.
        const long long millionths = static_cast<long long>(v * 1e6 + (v < 0 ? -0.5 : 0.5));
        // Example 2.5: millionths is 2500000, so 2 is written, then fraction 500000 gives the
        // digit 5 and the loop stops with no trailing zero, giving "2.5". A value of -0.0000006
        // rounds to -1 millionth and is written "-0.000001".
        unsigned long long m = static_cast<unsigned long long>(std::llabs(millionths));
        end = buf;
        if (millionths < 0)
            *end++ = '-';
        end = std::to_chars(end, buf + sizeof buf, m / 1000000).ptr;
        unsigned long long fraction = m % 1000000;
        if (fraction != 0) {
            *end++ = '.';
            for (unsigned long long unit = 100000; fraction != 0; unit /= 10) {
                *end++ = char('0' + fraction / unit);
                fraction %= unit;
            }
        } else if (m == 0) {
            end = buf;
            *end++ = '0';
        }
    } else {
        // A billion or more: fixed notation with six decimals, then trailing zeros and a bare
        // point trimmed, so 1234567890.5 is written "1234567890.5".
        end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6).ptr;
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
        if (std::string_view(buf, size_t(end - buf)) == "-0") {
            buf[0] = '0';
            end = buf + 1;
        }
    }
    *end++ = ' ';
    // Every number ends in a space, so operators and further numbers can follow it directly, as in
    // "2 0 0 2 10 20 cm".
    s.append(buf, end);
}

// Unlike Num, no space follows: callers add what comes next, such as " 0 R" after an object
// number.
void Int(std::string &s, long long v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, res.ptr);
}

const char kHex[] = "0123456789abcdef";

// Four lowercase hexadecimal digits, most significant first: 300 gives "012c".
void Hex16(std::string &s, uint16_t v) {
    s += kHex[v >> 12];
    s += kHex[(v >> 8) & 15];
    s += kHex[(v >> 4) & 15];
    s += kHex[v & 15];
}

// A name's characters outside the regular ones as #xx.
std::string PdfName(const QByteArray &name) {
    std::string out;
    // Example: "Foo Bar" becomes "Foo_Bar" and "A(B" becomes "A#28B"; delimiters, controls and
    // bytes above 0x7E are all escaped.
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u == ' ') {
            out += '_';
        } else if (u > 0x20 && u < 0x7F && !std::strchr("#/%()<>[]{}", c)) {
            out += c;
        } else {
            out += '#';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    // An empty name becomes Font, so a /BaseFont or /FontName is never left without a name.
    return out.empty() ? std::string("Font") : out;
}

// A text string as UTF-16 with its byte order mark, in hexadecimal.
std::string PdfText(const QString &text) {
    // Each UTF-16 code unit becomes four hexadecimal digits after the byte order mark feff; a
    // character outside the basic plane goes out as its two surrogates.
    std::string s = "<feff";
    for (QChar c : text)
        Hex16(s, c.unicode());
    s += '>';
    return s;
}

std::string Compressed(const std::string &data, int level) {
    QByteArray z = qCompress(QByteArray::fromRawData(data.data(), qsizetype(data.size())), level);
    // qCompress puts the uncompressed length in four bytes before the zlib stream; what remains is
    // what a FlateDecode filter reads.
    return std::string(z.constData() + 4, size_t(z.size() - 4)); // without Qt's length
}

void Colour(std::string &s, TColor c, const char *op) {
    // Each component is divided by 255 and written with up to six decimals: red 255, green 128,
    // blue 0 writes "1 0.501961 0 rg".
    TColor rgb = ColorToRGB(c);
    Num(s, (rgb & 0xFF) / 255.0);
    Num(s, ((rgb >> 8) & 0xFF) / 255.0);
    Num(s, ((rgb >> 16) & 0xFF) / 255.0);
    s += op;
    s += '\n';
}

bool Drawable(const TRect &r) {
    // Empty and inverted rectangles draw nothing; callers skip them before writing any state.
    return r.Right > r.Left && r.Bottom > r.Top;
}

// A device that takes every byte and keeps none (the painter that resolves fonts).
class TDiscard : public QIODevice {
public:
    // Opened at once: QPdfWriter writes into its device as the painter works, and here every byte
    // is dropped.
    TDiscard() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    // Nothing can be read back.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override { return size; }
};

// ---- a TrueType face, read once a run --------------------------------------------------

// The outlines of a face in the file it came from, read glyph by glyph: a face's glyph
// table (many megabytes for a Chinese face) is never held whole.
class TGlyphFile {
public:
    TGlyphFile() = default;
    // Not copyable: the object owns fd_ and closes it once, in the destructor.
    TGlyphFile(const TGlyphFile &) = delete;
    TGlyphFile &operator=(const TGlyphFile &) = delete;
    ~TGlyphFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Finds the face among the files fontconfig knows under its family: the one whose
    // header and location tables are the face's.
    bool Find(const QRawFont &raw, const QByteArray &head, qsizetype locaSize);
    bool Found() const { return fd_ >= 0; }
    // length bytes of the glyph table from offset; empty when they cannot be read.
    QByteArray Read(uint32_t offset, uint32_t length) const;

private:
    bool Try(const char *path, int index, const QByteArray &head, qsizetype locaSize);
    // The open file of the face, -1 until Try matched one.
    int fd_ = -1;
    // The glyph table's offset in the file and its length; Read keeps within that length.
    uint64_t glyf_ = 0;
    uint32_t glyfLength_ = 0;
};

bool ReadAt(int fd, uint64_t at, void *to, size_t n) {
    // Reads until n bytes arrived: a short read goes on from where it stopped, an interrupted one
    // is retried, and an error or the end of the file before n bytes gives false.
    char *p = static_cast<char *>(to);
    while (n > 0) {
        ssize_t got = ::pread(fd, p, n, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        at += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

uint32_t Be32(const unsigned char *b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool TGlyphFile::Try(const char *path, int index, const QByteArray &head, qsizetype locaSize) {
    // O_CLOEXEC keeps the descriptor out of any process started later.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto fail = [&] {
        ::close(fd);
        return false;
    };
    unsigned char b[16];
    uint64_t directory = 0;
    // The first 12 bytes: a TrueType offset table, or a collection header whose tag is ttcf.
    if (!ReadAt(fd, 0, b, 12))
        return fail();
    // A collection: its face count is at byte 8 and the offsets of the faces' table directories
    // follow from byte 12, four bytes each, so index 2 reads its offset at byte 20.
    if (std::memcmp(b, "ttcf", 4) == 0) {
        if (index < 0 || uint32_t(index) >= Be32(b + 8) ||
            !ReadAt(fd, 12 + 4 * uint64_t(index), b, 4))
            return fail();
        directory = Be32(b);
        if (!ReadAt(fd, directory, b, 12))
            return fail();
    } else if (index != 0) {
        // A single face has only index 0.
        return fail();
    }
    // The table count sits at byte 4 of the offset table; the 16-byte table records (tag,
    // checksum, offset, length) follow from byte 12.
    const int tables = b[4] << 8 | b[5];
    uint64_t headAt = 0, glyfAt = 0;
    uint32_t headLength = 0, glyfLength = 0, locaLength = 0;
    for (int i = 0; i < tables; ++i) {
        if (!ReadAt(fd, directory + 12 + 16 * uint64_t(i), b, 16))
            return fail();
        if (std::memcmp(b, "head", 4) == 0) {
            headAt = Be32(b + 8);
            headLength = Be32(b + 12);
        } else if (std::memcmp(b, "glyf", 4) == 0) {
            glyfAt = Be32(b + 8);
            glyfLength = Be32(b + 12);
        } else if (std::memcmp(b, "loca", 4) == 0) {
            locaLength = Be32(b + 12);
        }
    }
    // The file matches when it has a glyph table, its head table has the face's length and bytes,
    // and its loca table has the face's length.
    if (glyfAt == 0 || qsizetype(headLength) != head.size() || qsizetype(locaLength) != locaSize)
        return fail();
    QByteArray fileHead(qsizetype(headLength), '\0');
    if (!ReadAt(fd, headAt, fileHead.data(), headLength) || fileHead != head)
        return fail();
    // The descriptor is kept only on a match; fail closes it otherwise.
    fd_ = fd;
    glyf_ = glyfAt;
    glyfLength_ = glyfLength;
    return true;
}

bool TGlyphFile::Find(const QRawFont &raw, const QByteArray &head, qsizetype locaSize) {
    // Lists the font files fontconfig knows under the face's family, with each one's file name and
    // index in a collection; the first file Try accepts ends the loop.
    FcPattern *pattern = FcPatternCreate();
    const QByteArray family = raw.familyName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont && !Found(); ++i) {
        FcChar8 *file = nullptr;
        int index = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // A missing index stays 0; only its low 16 bits are taken as the face's place in the file.
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        Try(reinterpret_cast<const char *>(file), index & 0xFFFF, head, locaSize);
    }
    // The font set, object set and pattern are freed whether or not a file was found.
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return Found();
}

QByteArray TGlyphFile::Read(uint32_t offset, uint32_t length) const {
    // Ranges past the glyph table give an empty result, which Glyph turns into a glyph without
    // outline.
    if (fd_ < 0 || uint64_t(offset) + length > glyfLength_)
        return {};
    QByteArray b(qsizetype(length), '\0');
    if (!ReadAt(fd_, glyf_ + offset, b.data(), length))
        return {};
    return b;
}

// One face's tables as Qt hands them out, with what Program needs to write a subset font program;
// Usable is set only at the end of Load, after every check passed.
struct TFace {
    bool Usable = false;
    QByteArray Head, Hhea, Maxp, Hmtx, Loca, Glyf, Os2, Post;
    // Where the outlines are read from: the face's file, else its glyph table (Glyf),
    // fetched when the file is not found.
    TGlyphFile File;
    int Upem = 1000;
    // From maxp and hhea: the glyph count and how many glyphs have a full horizontal metric.
    uint32_t NumGlyphs = 0, NumHMetrics = 0;
    // True when loca holds 32-bit offsets; 16-bit entries store half the byte offset.
    bool LongLoca = false;
    bool Bold = false, Italic = false; // the face's own style
    std::string Name;
    struct TGlyph {
        std::string Bytes;           // without hinting instructions, 4-byte aligned
        std::vector<size_t> IndexAt; // where a composite glyph names its components
        std::vector<uint16_t> Components;
    };
    // Each glyph is read once, including the empty result of one that could not be read.
    std::unordered_map<uint32_t, TGlyph> Glyphs;

    void Load(const QRawFont &raw);
    const TGlyph &Glyph(uint32_t gid);
    // Glyphs past NumHMetrics share the last full metric's advance, as hmtx stores them: with 3
    // metrics, glyph 7 reads the advance of glyph 2 at byte 8.
    uint16_t Advance(uint32_t gid) const {
        if (NumHMetrics == 0)
            return 0;
        return U16(Hmtx, 4 * qsizetype(std::min(gid, NumHMetrics - 1)));
    }
    // The left side bearing: within a full metric at 4 * gid + 2, else in the bearing-only array
    // after the metrics; with 3 metrics, glyph 7 reads at 12 + 2 * 4 = 20.
    int16_t Lsb(uint32_t gid) const {
        if (gid < NumHMetrics)
            return S16(Hmtx, 4 * qsizetype(gid) + 2);
        return S16(Hmtx, 4 * qsizetype(NumHMetrics) + 2 * qsizetype(gid - NumHMetrics));
    }
    // From font units to the thousandths of an em that PDF font widths use: 2048 units to the em
    // give 0.48828125.
    double Scale() const { return 1000.0 / Upem; }
    // The font program of the glyphs in order (glyph 0 first), which is extended by the
    // components of composite glyphs; the glyphs are numbered by their place in it.
    std::string Program(std::vector<uint32_t> &order);
    // The program compressed, kept for the run: the form's fixed texts often need the
    // same glyphs of a face job after job.
    struct TProgram {
        std::vector<uint32_t> Order; // with the components
        std::string Bytes;
        size_t Length = 0;
    };
    std::map<std::pair<std::vector<uint32_t>, int>, TProgram> Programs; // by glyphs and level
    // Looks up the program for exactly these glyphs at this level; on a miss it builds, compresses
    // and stores one, dropping every stored program once 32 are held.
    const TProgram &CompressedProgram(std::vector<uint32_t> &order, int level) {
        auto it = Programs.find({order, level});
        if (it == Programs.end()) {
            if (Programs.size() >= 32)
                Programs.clear();
            TProgram p;
            p.Order = order;
            std::string program = Program(p.Order);
            p.Length = program.size();
            p.Bytes = Compressed(program, level);
            it = Programs.emplace(std::make_pair(order, level), std::move(p)).first;
        }
        // The caller's glyph list becomes the program's, components included, so the widths and
        // CIDs written from it agree with the program's glyph numbers.
        order = it->second.Order;
        return it->second;
    }
};

void TFace::Load(const QRawFont &raw) {
    Head = raw.fontTable("head");
    Hhea = raw.fontTable("hhea");
    Maxp = raw.fontTable("maxp");
    Hmtx = raw.fontTable("hmtx");
    Loca = raw.fontTable("loca");
    Os2 = raw.fontTable("OS/2");
    Post = raw.fontTable("post");
    Post.truncate(32); // the header; the glyph names are not written
    // Below these sizes the fields read further down (up to byte 54 of head, 36 of hhea, 6 of
    // maxp) are not all present.
    if (Head.size() < 54 || Hhea.size() < 36 || Maxp.size() < 6 || Loca.isEmpty() || Hmtx.isEmpty())
        return; // no TrueType outlines
    // The outlines are read from the font file when fontconfig finds it; only otherwise is the
    // whole glyph table fetched from Qt.
    if (!File.Find(raw, Head, Loca.size())) {
        Glyf = raw.fontTable("glyf");
        if (Glyf.isEmpty())
            return;
    }
    // unitsPerEm at byte 18 of head, indexToLocFormat at 50 (1 for long offsets), numGlyphs at
    // byte 4 of maxp and numberOfHMetrics at 34 of hhea.
    Upem = U16(Head, 18);
    LongLoca = S16(Head, 50) == 1;
    NumGlyphs = U16(Maxp, 4);
    NumHMetrics = U16(Hhea, 34);
    // Checks that the tables hold what Glyph and Advance index: four bytes per full metric and
    // NumGlyphs + 1 loca entries, a glyph ending where the next begins; 100 glyphs with short
    // offsets need 202 bytes.
    if (Upem < 16 || NumGlyphs == 0 || NumHMetrics == 0 ||
        Hmtx.size() < 4 * qsizetype(NumHMetrics) ||
        Loca.size() < (LongLoca ? 4 : 2) * (qsizetype(NumGlyphs) + 1))
        return;
    if (Os2.size() >= 10) {
        // Fonts that may not be embedded, or only as bitmaps, are drawn as outlines.
        uint16_t fsType = U16(Os2, 8);
        if ((fsType & 0x200) || fsType == 2)
            return;
    }
    // Bold from bit 5 of the OS/2 selection or bit 0 of head's macStyle; italic from the
    // selection's italic bit 0 or oblique bit 9, or macStyle bit 1. Shape compares these with the
    // style asked for to decide what Runs must add.
    uint16_t selection = Os2.size() >= 64 ? U16(Os2, 62) : 0;
    uint16_t macStyle = U16(Head, 44);
    Bold = (selection & 32) || (macStyle & 1);
    Italic = (selection & (1 | 512)) || (macStyle & 2);

    // The PostScript name, else the family's.
    QByteArray names = raw.fontTable("name");
    // The name table: record count at byte 2, the strings' offset at 4 and 12-byte records from
    // byte 6; name ID 6 is the PostScript name. A missing table reads as count 0.
    const int count = U16(names, 2), strings = U16(names, 4);
    for (int i = 0; i < count && Name.empty(); ++i) {
        qsizetype rec = 6 + 12 * qsizetype(i);
        int platform = U16(names, rec), id = U16(names, rec + 6);
        int len = U16(names, rec + 8), off = U16(names, rec + 10);
        if (id != 6 || strings + off + len > names.size())
            continue;
        QByteArray bytes = names.mid(strings + off, len);
        // Platforms 0 and 3 store UTF-16 big-endian, platform 1 single bytes; the first ID 6
        // record that yields a name ends the loop.
        if (platform == 3 || platform == 0) {
            QString s;
            for (int k = 0; k + 1 < bytes.size(); k += 2)
                s += QChar(U16(bytes, k));
            Name = PdfName(s.toLatin1());
        } else if (platform == 1) {
            Name = PdfName(bytes);
        }
    }
    if (Name.empty())
        Name = PdfName(raw.familyName().remove(' ').toLatin1());
    Usable = true;
}

const TFace::TGlyph &TFace::Glyph(uint32_t gid) {
    auto it = Glyphs.find(gid);
    if (it != Glyphs.end())
        return it->second;
    TGlyph g;
    if (gid < NumGlyphs) {
        // Short loca entries hold half the offset: entries 120 and 150 give bytes 240 to 300, a
        // 60-byte glyph.
        uint32_t from =
            LongLoca ? U32(Loca, 4 * qsizetype(gid)) : 2u * U16(Loca, 2 * qsizetype(gid));
        uint32_t to =
            LongLoca ? U32(Loca, 4 * qsizetype(gid) + 4) : 2u * U16(Loca, 2 * qsizetype(gid) + 2);
        QByteArray b;
        // Fewer than 10 bytes cannot hold a glyph header, so a glyph with no outline (a blank)
        // stays empty.
        if (to > from && to - from >= 10)
            b = File.Found()                  ? File.Read(from, to - from)
                : to <= uint32_t(Glyf.size()) ? Glyf.mid(from, to - from)
                                              : QByteArray();
        if (b.size() >= 10) {
            // A negative contour count marks a composite glyph; a simple glyph's 10-byte header is
            // followed by one end point per contour, two bytes each, then the instruction length.
            int16_t contours = S16(b, 0);
            if (contours >= 0) {
                // The instructions go: the glyphs are drawn unhinted, as the whole page is.
                qsizetype at = 10 + 2 * qsizetype(contours);
                // Example with 2 contours: the instruction length sits at byte 14; with 6 bytes of
                // instructions, bytes 14 to 21 are replaced by a zero length and the flags and
                // coordinates from byte 22 on are kept.
                qsizetype skip = 2 + U16(b, at);
                if (at + skip <= b.size()) {
                    g.Bytes.assign(b.constData(), size_t(at));
                    Put16(g.Bytes, 0);
                    g.Bytes.append(b.constData() + at + skip, size_t(b.size() - at - skip));
                }
            } else {
                // Component records: flags and glyph index, then two arguments of two bytes each
                // (flag bit 0) or one byte each, then one scale (bit 3), two scales (bit 6) or a
                // 2x2 matrix (bit 7); bit 5 says another component follows.
                qsizetype at = 10, lastFlags = -1;
                for (;;) {
                    if (at + 4 > b.size()) {
                        lastFlags = -1;
                        break;
                    }
                    uint16_t flags = U16(b, at);
                    lastFlags = at;
                    // The byte offset of this component's glyph index, which Program overwrites
                    // with that glyph's number in the subset.
                    g.IndexAt.push_back(size_t(at + 2));
                    g.Components.push_back(U16(b, at + 2));
                    at += 4 + ((flags & 1) ? 4 : 2);
                    if (flags & 8)
                        at += 2;
                    else if (flags & 0x40)
                        at += 4;
                    else if (flags & 0x80)
                        at += 8;
                    if (!(flags & 0x20))
                        break;
                }
                // The record is cut after the last component and that component's instruction flag
                // (bit 8) cleared, dropping the hinting that followed; a record that ran past its
                // bytes leaves the glyph empty and without components.
                if (lastFlags >= 0 && at <= b.size()) {
                    g.Bytes.assign(b.constData(), size_t(at));
                    Set16(g.Bytes, size_t(lastFlags), U16(b, lastFlags) & ~0x100);
                } else {
                    g.IndexAt.clear();
                    g.Components.clear();
                }
            }
            // Every glyph keeps four-byte alignment, so the long loca offsets Program writes stay
            // multiples of four.
            while (g.Bytes.size() % 4)
                g.Bytes += '\0';
        }
    }
    return Glyphs.emplace(gid, std::move(g)).first->second;
}

std::string TFace::Program(std::vector<uint32_t> &order) {
    // The callers' lists begin with glyph 0, the missing glyph a font program must have first, so
    // it keeps number 0.
    std::unordered_map<uint32_t, uint16_t> number;
    for (size_t i = 0; i < order.size(); ++i)
        number.emplace(order[i], uint16_t(i));
    // The components of composite glyphs join the program.
    for (size_t i = 0; i < order.size() && order.size() < 65535; ++i)
        for (uint16_t c : Glyph(order[i]).Components)
            if (number.emplace(c, uint16_t(order.size())).second)
                order.push_back(c);
    // The loop above runs over glyphs as they are appended, so components of components join too:
    // order {0, 40} with 40 built of 12 and 13 becomes {0, 40, 12, 13}, numbered 0 to 3.
    const uint32_t n = uint32_t(order.size());

    std::string glyf, loca, hmtx;
    // For each glyph: its long loca offset, its bytes with component indexes renumbered, and a
    // full advance-and-bearing pair, so numberOfHMetrics equals the glyph count.
    for (uint32_t i = 0; i < n; ++i) {
        Put32(loca, uint32_t(glyf.size()));
        const TGlyph &g = Glyph(order[i]);
        size_t start = glyf.size();
        glyf += g.Bytes;
        for (size_t k = 0; k < g.IndexAt.size(); ++k)
            Set16(glyf, start + g.IndexAt[k], number[g.Components[k]]);
        Put16(hmtx, Advance(order[i]));
        Put16(hmtx, uint16_t(Lsb(order[i])));
    }
    // The closing loca entry, the end of the last glyph.
    Put32(loca, uint32_t(glyf.size()));
    // head keeps its first 54 bytes and hhea its first 36, lengths Load checked before marking the
    // face usable.
    std::string head(Head.constData(), 54);
    Set16(head, 8, 0); // the checksum adjustment, left out
    Set16(head, 10, 0);
    Set16(head, 50, 1); // long offsets
    std::string hhea(Hhea.constData(), 36);
    Set16(hhea, 34, uint16_t(n));
    std::string maxp(Maxp.constData(), size_t(Maxp.size()));
    Set16(maxp, 4, uint16_t(n));
    std::string post;
    Put32(post, 0x00030000); // no glyph names
    // The 28 header bytes after the version come from the face's post table, or are zeros when
    // that table was too short.
    post.append(Post.size() >= 32 ? std::string(Post.constData() + 4, 28) : std::string(28, '\0'));

    struct TTable {
        const char *Tag;
        const std::string *Data;
    };
    // Table records must be sorted by tag, and these are in byte order.
    const TTable tables[] = {{"glyf", &glyf}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
                             {"loca", &loca}, {"maxp", &maxp}, {"post", &post}};
    const uint16_t count = uint16_t(std::size(tables));
    std::string out;
    Put32(out, 0x00010000);
    Put16(out, count);
    // searchRange, entrySelector and rangeShift: for 7 tables the largest power of two not above 7
    // is 4, giving 64, 2 and 112 - 64 = 48.
    uint16_t power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Put16(out, uint16_t(power * 16));
    Put16(out, log);
    Put16(out, uint16_t(count * 16 - power * 16));
    // Table data starts after the 12-byte header and 16 bytes per record: at 124 for 7 tables.
    uint32_t offset = 12 + 16 * count;
    for (const TTable &t : tables) {
        // The checksum is the sum of the table's big-endian 32-bit words, the last one padded with
        // zeros, wrapping modulo 2^32.
        uint32_t sum = 0;
        const std::string &d = *t.Data;
        for (size_t i = 0; i < d.size(); i += 4) {
            uint32_t word = 0;
            for (size_t k = 0; k < 4; ++k)
                word = word << 8 | (i + k < d.size() ? uint8_t(d[i + k]) : 0);
            sum += word;
        }
        out.append(t.Tag, 4);
        Put32(out, sum);
        Put32(out, offset);
        Put32(out, uint32_t(d.size()));
        // Offsets step by each length rounded up to four, as every table is padded below.
        offset += uint32_t((d.size() + 3) & ~size_t(3));
    }
    for (const TTable &t : tables) {
        out += *t.Data;
        out.append((4 - t.Data->size() % 4) % 4, '\0');
    }
    return out;
}

// ---- a text shaped once a run -----------------------------------------------------------

struct TRun {
    TFace *Face = nullptr; // none: the text is left to Qt's writer
    // The raw font's pixel size, used as the Tf size in the page's device units.
    double Size = 0;
    bool SynthBold = false, SynthItalic = false;
    // The offset of the second pass that draws a bold the face lacks.
    double LineThickness = 0;
    std::vector<uint32_t> Glyphs;
    std::vector<QPointF> Positions;                  // from the pen position on the baseline
    std::vector<std::pair<uint32_t, QString>> Chars; // what the glyphs show
};

// A cache of what was used lately: at every turn (when `turn` entries came since the last
// one) those not used since the turn before go. A form's fixed texts, used on every page,
// stay; a run's varying texts come and go without filling memory.
template <class V> class TRecentCache {
public:
    explicit TRecentCache(size_t turn) : turn_(turn) {}
    // A key found in the older map is moved with its node into the current one, keeping its value
    // and address, so it survives the next turn.
    V *Find(const std::string &key) {
        if (auto it = now_.find(key); it != now_.end())
            return &it->second;
        if (auto node = before_.extract(key))
            return &now_.insert(std::move(node)).position->second;
        return nullptr;
    }
    // The reference holds until the next Add.
    V &Add(const std::string &key, V value) {
        // Example with turn 512: adding the 513th key since the last turn makes the current map
        // the older one and drops what was older, so an entry neither added nor found for two
        // turns is gone.
        if (now_.size() >= turn_) {
            before_ = std::move(now_);
            now_.clear();
        }
        // An existing key's value is replaced.
        return now_.insert_or_assign(key, std::move(value)).first->second;
    }
    void Clear() {
        now_.clear();
        before_.clear();
    }

private:
    size_t turn_;
    std::unordered_map<std::string, V> now_, before_;
};

struct TShaped {
    // False when a run's face cannot be embedded or the text carries a line (under-, over- or
    // strike-out): the whole text then goes to Qt's writer.
    bool Usable = true;
    std::vector<TRun> Runs;
};

// A canvas font as the printer's painter resolves it, with the metrics the canvas places
// texts by.
struct TFontEntry {
    TCanvasFont Font;
    int32_t CharExtra = 0;
    QFont Resolved;
    std::optional<QFontMetrics> Metrics; // of the font as made, as the canvas measures
    std::optional<QFontMetricsF> Exact;  // of the resolved font (justified parts)
};

// A picture as an image stream: encoded once a run for a picture every job shows, as Qt's
// writer encodes it (JPEG of quality 94 where Qt can write JPEG, else the samples).
struct TImage {
    std::shared_ptr<const TBitmap32> Source;
    std::string Stream;
    int Width = 0, Height = 0;
    bool Jpeg = false;
};

// level is the zlib level of the sample fallback; -1 takes zlib's default.
std::shared_ptr<TImage> Encode(const std::shared_ptr<const TBitmap32> &bitmap, int level) {
    // Checked once per process: whether Qt has a JPEG writer.
    static const bool jpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    auto image = std::make_shared<TImage>();
    const TBitmap32 &b = *bitmap;
    image->Source = bitmap;
    image->Width = b.Width();
    image->Height = b.Height();
    // Wraps the bitmap's pixels without copying: four bytes per pixel, rows Width * 4 bytes apart,
    // alpha ignored.
    const QImage view(reinterpret_cast<const uchar *>(b.Scanline(0)), b.Width(), b.Height(),
                      qsizetype(b.Width()) * 4, QImage::Format_RGB32);
    if (jpeg) {
        QByteArray data;
        QBuffer buffer(&data);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(94);
        // A failed JPEG write falls back to the samples below.
        if (writer.write(view)) {
            image->Jpeg = true;
            image->Stream.assign(data.constData(), size_t(data.size()));
            return image;
        }
    }
    std::string samples;
    samples.reserve(size_t(b.Width()) * size_t(b.Height()) * 3);
    // Samples in R, G, B order from pixels holding red in bits 16 to 23 and blue in bits 0 to 7,
    // three bytes per pixel for /DeviceRGB.
    for (int y = 0; y < b.Height(); ++y) {
        const TPixel32 *row = b.Scanline(y);
        for (int x = 0; x < b.Width(); ++x) {
            samples += char((row[x] >> 16) & 0xFF);
            samples += char((row[x] >> 8) & 0xFF);
            samples += char(row[x] & 0xFF);
        }
    }
    QByteArray z =
        qCompress(QByteArray::fromRawData(samples.data(), qsizetype(samples.size())), level);
    // The four length bytes of qCompress are dropped, as in Compressed.
    image->Stream.assign(z.constData() + 4, size_t(z.size() - 4));
    return image;
}

} // namespace

// The writer's state for a run: the font, shape and picture caches kept from job to job, and the
// document being written, which Begin resets.
struct TPdfJobWriter::TImpl {
    int Resolution;
    TDiscard Sink;
    // The painter stays active on Probe, which writes into Sink, so fonts resolve and measure as
    // on a PDF device of Resolution dots per inch.
    QPdfWriter Probe{&Sink};
    QPainter Painter;
    std::unique_ptr<TQtCanvas> Measure;

    // Faces of one family and style, told apart by their head tables.
    std::map<std::pair<QString, QString>, std::vector<std::unique_ptr<TFace>>> Faces;
    // At most 64 entries; FontFor drops them all when the limit is reached.
    std::vector<std::unique_ptr<TFontEntry>> Fonts;
    // Turns of 512 entries each, for shapes and converted texts alike.
    TRecentCache<TShaped> Shaped{512};
    TRecentCache<QString> Texts{512};
    std::vector<std::shared_ptr<TImage>> Images; // the pictures shown lately, newest last

    // The document being written.
    struct TDocFont {
        // Face is owned by Faces; Object is the first of five consecutive numbers: font,
        // descendant font, descriptor, program and ToUnicode map.
        TFace *Face;
        int Object;
        // Face glyphs in program order; Ids maps a face glyph to its CID, its index in Order.
        std::vector<uint32_t> Order;
        std::unordered_map<uint32_t, uint16_t> Ids;
        // The text each CID shows, for the ToUnicode map, kept in CID order as the map is written.
        std::map<uint16_t, QString> Chars;
    };
    std::vector<TDocFont> DocFonts;
    // Pictures and their objects: those of the page being written, and the shared ones
    // the document holds already.
    std::vector<std::pair<std::shared_ptr<TImage>, int>> DocImages;
    // The image list of the page being written, set by Page.
    std::vector<int> *PageImages = nullptr;
    std::string Content;
    // The next free object number; 1 to 3 are reserved by Begin.
    int NextObject = 0;
    int Level = 1;                                  // of the compression
    std::vector<int> PageObjects;                   // the pages written
    std::vector<size_t> Offsets;                    // of the objects, by number
    std::string Out;                                // the bytes not taken yet
    size_t Flushed = 0;                             // the bytes taken
    std::function<void(const std::string &)> Taker; // of the bytes as they gather
    // 256 KiB: Object and End hand Out to Taker once it reaches this size.
    static constexpr size_t kSinkBytes = size_t(256) << 10;
    // Set by Begin, cleared by End and by a failed Write.
    bool Open = false;
    // The drawing state last written into the page's content.
    struct TPdfState {
        // Empty after a page start or a clip change, so the next colour is always written.
        std::optional<TColor> Fill, Stroke;
        // -1 and LineSet false likewise force the next width and cap style out.
        int Width = -1;
        bool Round = false;
        bool LineSet = false;
    } Pdf;
    // Clip is what the canvas asks for, WrittenClip what the content has in force; SyncClip brings
    // them together before a drawing operator.
    std::vector<QRect> Clip, WrittenClip;

    explicit TImpl(int resolution) : Resolution(resolution) {
        // The probe's resolution makes the painter's device pixels the canvas units, as on the
        // printer.
        Probe.setResolution(resolution);
        Painter.begin(&Probe);
        Measure = std::make_unique<TQtCanvas>(&Painter);
        Measure->SetPixelsPerInch(resolution);
        // Keeps the shaped runs of measured texts so Shape can take them from ShapedRuns.
        Measure->SetKeepTextWidths(true);
    }
    ~TImpl() {
        // The canvas goes before the painter it was made over ends.
        Measure.reset();
        if (Painter.isActive())
            Painter.end();
    }

    TFace *Face(const QRawFont &raw);
    TFontEntry &FontFor(const TCanvasFont &f, int32_t extra);
    const QString &ToQt(std::string_view text);
    // A text shaped in font; drawn is the text as the measuring canvas holds it, in the
    // state's font, when its shape can be taken from there (else it is laid out here).
    const TShaped &Shape(TFontEntry &font, const std::string &key, const QString &s,
                         const TCanvasState *state = nullptr, std::string_view drawn = {});

    bool Page(const TJobRecord &job, const TJobPage &page, std::string &content,
              std::vector<int> &fontsUsed, std::vector<int> &imagesUsed);
    bool Text(const TCanvasState &st, double x, double y, std::string_view text);
    bool Runs(const TShaped &shaped, double x, double base);
    void SyncClip();
    bool Pen(const TCanvasPen &p);
    void FillColour(TColor c);
    int ImageObject(const std::shared_ptr<const TBitmap32> &bitmap, bool shared);
    std::vector<int> *PageFonts = nullptr;

    void Object(int object);
    void CompressedStream(int object, const std::string &z, const std::string &extra);
    void Stream(int object, const std::string &data, const std::string &extra);
    void PageObject(const QPageLayout &layout, const std::vector<int> &fonts,
                    const std::vector<std::pair<std::string, int>> &xobjects,
                    const std::string &content);
    void ImageStream(const TImage &image, int object);
    void FontObjects(TDocFont &font);
    int ImportForm(const QByteArray &pdf, const QSizeF &size);
};

TFace *TPdfJobWriter::TImpl::Face(const QRawFont &raw) {
    // Faces of a family and style are compared by their head tables; a face found unusable stays
    // in the list, so it is not loaded again and keeps giving null.
    auto &list = Faces[{raw.familyName(), raw.styleName()}];
    QByteArray head = raw.fontTable("head");
    for (auto &f : list)
        if (f->Head == head)
            return f->Usable ? f.get() : nullptr;
    auto face = std::make_unique<TFace>();
    face->Load(raw);
    face->Head = head;
    list.push_back(std::move(face));
    return list.back()->Usable ? list.back().get() : nullptr;
}

TFontEntry &TPdfJobWriter::TImpl::FontFor(const TCanvasFont &f, int32_t extra) {
    // A linear search by font and character extra.
    for (auto &e : Fonts)
        if (e->Font == f && e->CharExtra == extra)
            return *e;
    // At 64 entries every entry goes; the shaped texts go too, as their keys hold an entry's
    // address.
    if (Fonts.size() >= 64) {
        Fonts.clear();
        Shaped.Clear();
    }
    auto e = std::make_unique<TFontEntry>();
    e->Font = f;
    e->CharExtra = extra;
    QFont made = TQtCanvas::MakeFont(f, extra);
    // The painter's font after taking the made one is what Qt's layout and the glyph runs work
    // with.
    Painter.setFont(made);
    e->Resolved = Painter.font();
    e->Metrics.emplace(made);
    e->Exact.emplace(e->Resolved);
    Fonts.push_back(std::move(e));
    return *Fonts.back();
}

const QString &TPdfJobWriter::TImpl::ToQt(std::string_view text) {
    const std::string key(text);
    if (const QString *known = Texts.Find(key))
        return *known;
    // Pure ASCII is taken byte for byte; other text is converted from the system code page through
    // UTF-8. The returned reference lasts until the cache's next Add.
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    QString s = ascii ? QString::fromLatin1(text.data(), qsizetype(text.size()))
                      : QString::fromStdString(CodePage::System().ToUtf8(text));
    return Texts.Add(key, std::move(s));
}

const TShaped &TPdfJobWriter::TImpl::Shape(TFontEntry &font, const std::string &key,
                                           const QString &s, const TCanvasState *state,
                                           std::string_view drawn) {
    // Shaped texts are cached by the caller's key, which names the font entry, whole text or part,
    // and the text.
    if (const TShaped *known = Shaped.Find(key))
        return *known;
    TShaped shaped;
    // One line laid out as the painter lays out a text it draws: the measuring canvas
    // shaped it so when the text was measured (its runs' baseline at y = 0); else here.
    std::optional<QTextLayout> own;
    double ascent = 0;
    // Made only when needed: when the measuring canvas has no runs, or to find a ligature's
    // characters. Its line starts at y = 0, so its glyph positions count from the line's top.
    auto layout = [&]() -> QTextLayout & {
        if (!own) {
            own.emplace(s, font.Resolved);
            QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
            option.setWrapMode(QTextOption::NoWrap);
            own->setTextOption(option);
            own->beginLayout();
            QTextLine line = own->createLine();
            line.setPosition(QPointF(0, 0));
            own->endLayout();
            ascent = line.ascent();
        }
        return *own;
    };
    const QList<QGlyphRun> *measured = nullptr;
    // The measuring canvas is put into the state's font and character extra first, as ShapedRuns
    // shapes with its current font; a text ending in a blank is laid out here instead.
    if (state && !drawn.empty() && !s.endsWith(' ')) {
        Measure->Font = state->Font;
        Measure->SetTextCharacterExtra(state->CharExtra);
        measured = Measure->ShapedRuns(drawn);
    }
    const QList<QGlyphRun> glyphRuns = measured ? *measured : layout().glyphRuns();
    // Runs from the measuring canvas already sit on the baseline; a layout's sit below the line's
    // top by the ascent, which is taken off.
    const double shift = measured ? 0 : ascent; // to the baseline
    for (const QGlyphRun &g : glyphRuns) {
        TRun run;
        QRawFont raw = g.rawFont();
        run.Face = Face(raw);
        // One run that cannot be embedded or carries a line leaves the whole text to Qt's writer.
        if (!run.Face || g.overline() || g.underline() || g.strikeOut()) {
            shaped.Usable = false;
            break;
        }
        run.Size = raw.pixelSize();
        // A bold or italic asked for but missing from the face is drawn by Runs: bold as a second
        // offset pass, italic as a slant.
        run.SynthBold = raw.weight() >= QFont::Bold && !run.Face->Bold;
        run.SynthItalic = raw.style() != QFont::StyleNormal && !run.Face->Italic;
        run.LineThickness = raw.lineThickness();
        const QList<quint32> glyphs = g.glyphIndexes();
        const QList<QPointF> at = g.positions();
        run.Glyphs.assign(glyphs.begin(), glyphs.end());
        for (QPointF p : at)
            run.Positions.push_back(QPointF(p.x(), p.y() - shift));
        // What each glyph shows: the characters the font maps to it, else (a ligature)
        // the characters laid out into it.
        std::map<uint32_t, QString> chars;
        for (uint32_t gid : run.Glyphs)
            chars.emplace(gid, QString());
        // Maps each character, or surrogate pair, through the font's cmap; a glyph reached this
        // way shows the first characters that reach it.
        for (qsizetype i = 0; i < s.size(); ++i) {
            int len = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
            quint32 gid = 0;
            int n = 1;
            if (raw.glyphIndexesForChars(s.constData() + i, len, &gid, &n) && n == 1) {
                auto w = chars.find(gid);
                if (w != chars.end() && w->second.isEmpty())
                    w->second = s.mid(i, len);
            }
            i += len - 1;
        }
        // Glyphs no single character maps to, such as a ligature: every character whose own layout
        // holds the glyph in this font joins its text, so an fi ligature shows "fi".
        for (auto &[gid, text] : chars) {
            if (!text.isEmpty())
                continue;
            for (qsizetype c = 0; c < s.size(); ++c)
                for (const QGlyphRun &part : layout().glyphRuns(int(c), 1))
                    if (part.rawFont() == raw && part.glyphIndexes().contains(gid))
                        text += s[c];
        }
        // Glyphs with no text found get no ToUnicode entry.
        for (auto &[gid, text] : chars)
            if (!text.isEmpty())
                run.Chars.emplace_back(gid, std::move(text));
        shaped.Runs.push_back(std::move(run));
    }
    // The glyphs go out as the painter draws them, item after item from left to right (a
    // font's glyphs after a change of font are a new run), which text extraction follows.
    if (shaped.Usable && shaped.Runs.size() > 1) {
        // Example: run A with glyphs at x 0 and 10 and run B with one at x 5 become three runs A,
        // B, A; glyphs at equal x keep their order, as the sort is stable.
        struct TAt {
            double X;
            size_t Run, Glyph;
        };
        std::vector<TAt> order;
        for (size_t r = 0; r < shaped.Runs.size(); ++r)
            for (size_t g = 0; g < shaped.Runs[r].Glyphs.size(); ++g)
                order.push_back({shaped.Runs[r].Positions[g].x(), r, g});
        std::stable_sort(order.begin(), order.end(),
                         [](const TAt &a, const TAt &b) { return a.X < b.X; });
        std::vector<TRun> runs;
        for (size_t i = 0; i < order.size(); ++i) {
            const TRun &from = shaped.Runs[order[i].Run];
            if (i == 0 || order[i].Run != order[i - 1].Run) {
                TRun run = from;
                run.Glyphs.clear();
                run.Positions.clear();
                runs.push_back(std::move(run));
            }
            runs.back().Glyphs.push_back(from.Glyphs[order[i].Glyph]);
            runs.back().Positions.push_back(from.Positions[order[i].Glyph]);
        }
        shaped.Runs = std::move(runs);
    }
    return Shaped.Add(key, std::move(shaped));
}

// The document's image object for a bitmap. A shared bitmap (a picture of the form, shown
// on every job) is encoded once for the run.
int TPdfJobWriter::TImpl::ImageObject(const std::shared_ptr<const TBitmap32> &bitmap, bool shared) {
    // A shared bitmap is looked up in Images by its pointer and moved to the end; a new one is
    // encoded at zlib's default level and the oldest of eight dropped.
    std::shared_ptr<TImage> image;
    if (shared) {
        auto it = std::find_if(Images.begin(), Images.end(),
                               [&](const auto &i) { return i->Source == bitmap; });
        if (it != Images.end()) {
            image = *it;
            Images.erase(it);
        } else {
            image = Encode(bitmap, -1);
            if (Images.size() >= 8)
                Images.erase(Images.begin());
        }
        Images.push_back(image);
    }
    // A shared image already in this document keeps its object; a bitmap that is not shared gets a
    // new object every time, encoded at level 1.
    int object = 0;
    for (const auto &[im, o] : DocImages)
        if (shared && im == image)
            object = o;
    if (object == 0) {
        if (!image)
            image = Encode(bitmap, 1);
        object = NextObject++;
        DocImages.emplace_back(image, object);
    }
    // Each object is listed once per page, for the page's resources.
    if (std::find(PageImages->begin(), PageImages->end(), object) == PageImages->end())
        PageImages->push_back(object);
    return object;
}

void TPdfJobWriter::TImpl::FillColour(TColor c) {
    // Repeated fills of one colour write rg once, until a clip change restores the saved state.
    if (Pdf.Fill && *Pdf.Fill == c)
        return;
    Pdf.Fill = c;
    Colour(Content, c, "rg");
}

// The pen of a line or an outline, as the canvas over a painter sets it; false when it
// draws nothing. Dashed pens are left to Qt's writer (the caller checks).
bool TPdfJobWriter::TImpl::Pen(const TCanvasPen &p) {
    // A clear pen or one without colour draws nothing, and no stroke state is written.
    if (p.Style == psClear || p.Color == clNone)
        return false;
    if (!Pdf.Stroke || *Pdf.Stroke != p.Color) {
        Pdf.Stroke = p.Color;
        Colour(Content, p.Color, "RG");
    }
    // Width 0 draws as one pixel.
    int w = std::max(p.Width, 1);
    if (Pdf.Width != w) {
        Pdf.Width = w;
        Int(Content, w);
        Content += " w\n";
    }
    // Wider pens get round caps and joins, one-pixel pens butt caps and mitre joins.
    bool round = w > 1;
    if (!Pdf.LineSet || Pdf.Round != round) {
        Pdf.LineSet = true;
        Pdf.Round = round;
        Content += round ? "1 J 1 j 2 M\n" : "0 J 0 j 2 M\n";
    }
    return true;
}

void TPdfJobWriter::TImpl::SyncClip() {
    if (Clip == WrittenClip)
        return;
    // Q restores the state saved just after the page's device matrix and q saves it again, so the
    // old clip is gone and colours and widths must be written anew.
    Content += "Q q\n";
    Pdf = {};
    // Each rectangle narrows the clip by W n, so a text box is cut to the outer clip as well; an
    // empty list leaves the page unclipped.
    for (const QRect &r : Clip) {
        Num(Content, r.x());
        Num(Content, r.y());
        Num(Content, r.width());
        Num(Content, r.height());
        Content += "re W n\n";
    }
    WrittenClip = Clip;
}

bool TPdfJobWriter::TImpl::Runs(const TShaped &shaped, double x, double base) {
    if (!shaped.Usable)
        return false;
    for (const TRun &run : shaped.Runs) {
        // The document's font for this face; a new one takes five object numbers and starts with
        // glyph 0 as CID 0.
        auto f = std::find_if(DocFonts.begin(), DocFonts.end(),
                              [&](const TDocFont &d) { return d.Face == run.Face; });
        if (f == DocFonts.end()) {
            TDocFont font{run.Face, NextObject, {0}, {{0, 0}}, {}};
            NextObject += 5;
            DocFonts.push_back(std::move(font));
            f = DocFonts.end() - 1;
        }
        // PageFonts holds indexes into DocFonts, each once per page.
        if (std::find(PageFonts->begin(), PageFonts->end(), int(f - DocFonts.begin())) ==
            PageFonts->end())
            PageFonts->push_back(int(f - DocFonts.begin()));
        std::string ids;
        for (size_t i = 0; i < run.Glyphs.size(); ++i) {
            // A glyph gets the next CID the first time the document uses it; past 60000 glyphs the
            // page goes to Qt's writer.
            auto [it, added] = f->Ids.try_emplace(run.Glyphs[i], uint16_t(f->Order.size()));
            if (added) {
                if (f->Order.size() >= 60000)
                    return false;
                f->Order.push_back(run.Glyphs[i]);
            }
            Hex16(ids, it->second);
        }
        // The first text found for a CID is kept.
        for (const auto &[gid, text] : run.Chars)
            if (auto id = f->Ids.find(gid); id != f->Ids.end())
                f->Chars.try_emplace(id->second, text);
        std::string &c = Content;
        // The page's matrix flips y, so the text matrix flips it back; the italic one also slants
        // by 0.3.
        const char *matrix = run.SynthItalic ? "1 0 .3 -1 0 0 Tm\n" : "1 0 0 -1 0 0 Tm\n";
        c += "BT\n/F";
        Int(c, f->Object);
        c += ' ';
        Num(c, run.Size);
        c += "Tf ";
        c += matrix;
        for (int pass = 0; pass < (run.SynthBold ? 2 : 1); ++pass) {
            double lastX = 0, lastY = 0;
            // The bold pass resets the matrix, and starting lastX at half the line thickness
            // offsets every glyph of the pass by that much.
            if (pass == 1) {
                // A bold the face lacks: the glyphs again, half a line's thickness along.
                c += matrix;
                // An empty ActualText makes text extraction read the second pass as nothing, so
                // bold text is not extracted twice.
                c += "/Span << /ActualText <> >> BDC\n";
                lastX = 0.5 * run.LineThickness;
            }
            for (size_t i = 0; i < run.Glyphs.size(); ++i) {
                // Each glyph is placed by Td relative to the previous one, in a text space whose y
                // points the other way; the slant moves a glyph at height gy by 0.3 * gy, which
                // adding 0.3 * gy to x undoes so the glyph origin lands at gx.
                double gx = x + run.Positions[i].x(), gy = base + run.Positions[i].y();
                if (run.SynthItalic)
                    gx += .3 * gy;
                Num(c, gx - lastX);
                Num(c, lastY - gy);
                c += "Td <";
                c.append(ids, 4 * i, 4);
                c += "> Tj\n";
                lastX = gx;
                lastY = gy;
            }
            if (pass == 1)
                c += "EMC\n";
        }
        c += "ET\n";
    }
    return true;
}

// Writes text with its cell's top-left corner (or the aligned reference point) at (x, y),
// as the canvas over a painter places it.
bool TPdfJobWriter::TImpl::Text(const TCanvasState &st, double x, double y, std::string_view text) {
    // Text without colour draws nothing, and the page can still be written here.
    if (st.Font.Color == clNone)
        return true;
    // Rotated text, underline and strike-out go to Qt's writer.
    if (st.Font.Escapement % 3600 != 0 ||
        (st.Font.Style & ((1 << fsUnderline) | (1 << fsStrikeOut))))
        return false;
    TFontEntry &font = FontFor(st.Font, st.CharExtra);
    const QString &s = ToQt(text);
    const QFontMetrics &fm = *font.Metrics;
    // Shaped texts are known by the font's entry and the text.
    std::string key(reinterpret_cast<const char *>(&font), sizeof(void *));
    // Right alignment moves x left by the width, centre by half of it, centre taken only when all
    // of taCenter's bits are set; a justified text's width counts its blanks' extra. Example:
    // width 101 centred moves x by 50.
    if (st.Align & (taRight | taCenter)) {
        int width = fm.horizontalAdvance(s);
        if (st.JustCount > 0)
            width += st.JustExtra * int(s.count(' ')) / st.JustCount;
        x -= (st.Align & taCenter) == taCenter ? width / 2 : width;
    }
    // Baseline alignment lifts y by the ascent and bottom alignment by the height, so y is the
    // cell's top from here on; base is the baseline under it.
    if ((st.Align & taBaseline) == taBaseline)
        y -= fm.ascent();
    else if (st.Align & taBottom)
        y -= fm.height();
    double base = y + fm.ascent();
    SyncClip();
    FillColour(st.Font.Color);
    // Without justification the whole text is shaped at once, by the measuring canvas where it can
    // be.
    if (st.JustCount <= 0 || st.JustExtra == 0 || !s.contains(' ')) {
        // The '\0' and '\1' markers keep a whole text's shape apart from a part's shape of the
        // same bytes.
        key += '\0';
        key.append(text);
        return Runs(Shape(font, key, s, &st, text), x, base);
    }
    // Each blank gets extra / count pixels, the first extra % count blanks one more.
    int blank = 0;
    qsizetype start = 0;
    key += '\1';
    const size_t keyed = key.size();
    // The text is cut after each blank, the blank staying with its part; each part is shaped alone
    // and advanced by the resolved font's exact width. Example: extra 7 over 3 blanks gives 3, 2
    // and 2 pixels.
    while (start < s.size()) {
        qsizetype sp = s.indexOf(' ', start);
        qsizetype end = sp < 0 ? s.size() : sp + 1;
        QString part = s.mid(start, end - start);
        // The part's key is the font and marker, then the part in UTF-8.
        key.resize(keyed);
        QByteArray bytes = part.toUtf8();
        key.append(bytes.constData(), size_t(bytes.size()));
        if (!Runs(Shape(font, key, part), x, base))
            return false;
        x += font.Exact->horizontalAdvance(part);
        if (sp >= 0) {
            x += st.JustExtra / st.JustCount + (blank < st.JustExtra % st.JustCount ? 1 : 0);
            ++blank;
        }
        start = end;
    }
    return true;
}

bool TPdfJobWriter::TImpl::Page(const TJobRecord &job, const TJobPage &page, std::string &content,
                                std::vector<int> &fontsUsed, std::vector<int> &imagesUsed) {
    Content.clear();
    PageFonts = &fontsUsed;
    PageImages = &imagesUsed;
    Pdf = {};
    Clip.clear();
    WrittenClip.clear();
    const QPageLayout &layout = page.Layout;
    // Device pixels to points: the matrix scales by 72 / Resolution, flips y and puts pixel (0, 0)
    // at the paint rectangle's top-left corner. At 600 dpi with the paint rectangle at (100, 100)
    // on an 842-point page: "0.12 0 0 -0.12 12 830 cm".
    const double scale = 72.0 / Resolution;
    const QRect paint = layout.paintRectPixels(Resolution);
    Num(Content, scale);
    Content += "0 0 ";
    Num(Content, -scale);
    Num(Content, paint.left() * scale);
    Num(Content, layout.fullRectPoints().height() - paint.top() * scale);
    // q saves the state with the device matrix only; SyncClip restores it to change the clip, and
    // the closing Q matches it.
    Content += "cm\nq\n";
    for (const TCanvasOp &op : page.Ops) {
        // The record's state the operation was drawn with.
        const TCanvasState &st = job.States[size_t(op.State)];
        if (op.Kind != TOpKind::NewCanvas && op.Kind != TOpKind::SetClip &&
            op.Kind != TOpKind::ResetClip && op.Kind != TOpKind::Transform && st.Pen.Mode != pmCopy)
            return false; // exclusive-or drawing
        switch (op.Kind) {
        case TOpKind::NewCanvas:
            break;
        case TOpKind::Transform:
            if (!op.Transform.IsIdentity())
                return false;
            break;
        case TOpKind::SetClip:
            // A new clip replaces the old; a negative size becomes zero and clips everything away.
            Clip.assign(1, QRect(op.Rect.Left, op.Rect.Top, std::max(op.Rect.Width(), 0),
                                 std::max(op.Rect.Height(), 0)));
            break;
        case TOpKind::ResetClip:
            Clip.clear();
            break;
        case TOpKind::FillRect:
        case TOpKind::FillRects: {
            // A clear or colourless brush draws nothing; a patterned one goes to Qt's writer.
            if (st.Brush.Style == bsClear || st.Brush.Color == clNone)
                break;
            if (st.Brush.Style != bsSolid)
                return false;
            const TRect *rects = op.Kind == TOpKind::FillRect ? &op.Rect : op.Rects.data();
            size_t n = op.Kind == TOpKind::FillRect ? 1 : op.Rects.size();
            // Many rectangles on one grid (the modules of a 2D symbol, the bars of a
            // barcode) are written in grid steps from the grid's corner: the same shapes in
            // a fraction of the bytes to write and compress.
            int32_t ox = 0, oy = 0, step = 0;
            // Example: eight or more 10-pixel modules whose corners lie at multiples of 10 from
            // the top-left one at (100, 200) give step 10, and the module at (120, 210) is written
            // "2 1 1 1 re" under "10 0 0 10 100 200 cm". gcd(0, v) starts the step at v; the
            // search stops once the step is 1.
            if (n >= 8) {
                ox = oy = std::numeric_limits<int32_t>::max();
                for (size_t i = 0; i < n; ++i)
                    if (Drawable(rects[i])) {
                        ox = std::min(ox, rects[i].Left);
                        oy = std::min(oy, rects[i].Top);
                    }
                for (size_t i = 0; i < n && step != 1; ++i)
                    if (Drawable(rects[i]))
                        for (int32_t v : {rects[i].Left - ox, rects[i].Top - oy, rects[i].Width(),
                                          rects[i].Height()})
                            step = std::gcd(step, v);
            }
            const bool grid = step >= 2;
            bool any = false;
            for (size_t i = 0; i < n; ++i) {
                const TRect &r = rects[i];
                if (!Drawable(r))
                    continue;
                // Clip and colour are written before the first drawable rectangle only, so an
                // operation with none writes nothing.
                if (!any) {
                    SyncClip();
                    FillColour(st.Brush.Color);
                    any = true;
                    if (grid) {
                        Content += "q ";
                        Num(Content, step);
                        Content += "0 0 ";
                        Num(Content, step);
                        Num(Content, ox);
                        Num(Content, oy);
                        Content += "cm\n";
                    }
                }
                if (grid) {
                    Num(Content, (r.Left - ox) / step);
                    Num(Content, (r.Top - oy) / step);
                    Num(Content, r.Width() / step);
                    Num(Content, r.Height() / step);
                } else {
                    Num(Content, r.Left);
                    Num(Content, r.Top);
                    Num(Content, r.Width());
                    Num(Content, r.Height());
                }
                Content += "re\n";
            }
            // One fill for all rectangles; Q undoes the grid matrix.
            if (any)
                Content += grid ? "f Q\n" : "f\n";
            break;
        }
        case TOpKind::Rectangle: {
            const TRect &r = op.Rect;
            if (!Drawable(r))
                break;
            // Dashed pens and patterned brushes go to Qt's writer.
            if (st.Pen.Style != psSolid && st.Pen.Style != psClear)
                return false;
            bool brush = st.Brush.Style != bsClear && st.Brush.Color != clNone;
            if (brush && st.Brush.Style != bsSolid)
                return false;
            SyncClip();
            // Pen writes its stroke state before any drawing.
            bool pen = Pen(st.Pen);
            if (!pen && !brush)
                break;
            // A rectangle one pixel thin is drawn as a line from its top-left to (Right - 1,
            // Bottom - 1), only when there is a pen; its brush is not drawn.
            if (r.Width() == 1 || r.Height() == 1) {
                if (pen) {
                    Num(Content, r.Left);
                    Num(Content, r.Top);
                    Content += "m ";
                    Num(Content, r.Right - 1);
                    Num(Content, r.Bottom - 1);
                    Content += "l S\n";
                }
                break;
            }
            if (brush)
                FillColour(st.Brush.Color);
            // The path spans Width - 1 by Height - 1 from the top-left: a 10 by 5 rectangle at (0,
            // 0) runs to (9, 4).
            Num(Content, r.Left);
            Num(Content, r.Top);
            Num(Content, r.Width() - 1);
            Num(Content, r.Height() - 1);
            Content += pen ? (brush ? "re B\n" : "re S\n") : "re f\n";
            break;
        }
        case TOpKind::Line:
        case TOpKind::Polyline: {
            if (st.Pen.Style != psSolid && st.Pen.Style != psClear)
                return false;
            std::vector<TPoint> line;
            const std::vector<TPoint> *points = &op.Points;
            if (op.Kind == TOpKind::Line) {
                // A line of zero length draws nothing.
                if (op.A == op.C && op.B == op.D)
                    break;
                line = {{op.A, op.B}, {op.C, op.D}};
                points = &line;
            }
            // A polyline of fewer than two points draws nothing.
            if (points->size() < 2)
                break;
            SyncClip();
            if (!Pen(st.Pen))
                break;
            // One path: a moveto to the first point and a lineto to each after it, stroked once.
            for (size_t i = 0; i < points->size(); ++i) {
                Num(Content, (*points)[i].X);
                Num(Content, (*points)[i].Y);
                Content += i == 0 ? "m\n" : "l\n";
            }
            Content += "S\n";
            break;
        }
        case TOpKind::TextOut:
            if (!Text(st, op.A, op.B, op.Text))
                return false;
            break;
        case TOpKind::TextRect: {
            if (!Drawable(op.Rect))
                break;
            // The text box joins the clip for this text only; restoring Clip afterwards makes the
            // next drawing operation write the outer clip again.
            QRect box(op.Rect.Left, op.Rect.Top, op.Rect.Width(), op.Rect.Height());
            std::vector<QRect> outer = Clip;
            Clip.push_back(box);
            bool ok = Text(st, op.A, op.B, op.Text);
            Clip = std::move(outer);
            if (!ok)
                return false;
            break;
        }
        case TOpKind::StretchDraw:
        case TOpKind::StretchDrawShared: {
            const TRect &r = op.Rect;
            if (!Drawable(r) || !op.Bitmap || op.Bitmap->Empty())
                break;
            SyncClip();
            // The first matrix scales one bitmap pixel to the rectangle and moves it to the
            // rectangle's corner; the second maps the image's unit square onto w by h pixels with
            // its top row at y = 0. A 100 by 50 bitmap in a 200 by 100 rectangle at (10, 20) gives
            // "2 0 0 2 10 20 cm 100 0 0 -50 0 50 cm".
            int object = ImageObject(op.Bitmap, op.Kind == TOpKind::StretchDrawShared);
            // The image's top row at the rectangle's top, in the steps Qt's writer takes.
            const int w = op.Bitmap->Width(), h = op.Bitmap->Height();
            Content += "q ";
            Num(Content, double(r.Width()) / w);
            Content += "0 0 ";
            Num(Content, double(r.Height()) / h);
            Num(Content, r.Left);
            Num(Content, r.Top);
            Content += "cm ";
            Num(Content, w);
            Content += "0 0 ";
            Num(Content, -h);
            Content += "0 ";
            Num(Content, h);
            Content += "cm /Im";
            Int(Content, object);
            Content += " Do Q\n";
            break;
        }
        default: // ellipses, rounded rectangles
            return false;
        }
    }
    // Closes the q opened after the device matrix.
    Content += "Q\n";
    content = Content; // Content keeps its room for the next page
    return true;
}

namespace {

// Qt's document of one page, read as far as it is imported: its objects by number, each
// as its dictionary (or value) and its stream.
struct TQtDocument {
    struct TObject {
        std::string Head;      // the dictionary, or the whole value
        std::string_view Data; // the stream's bytes
        bool Stream = false;
    };
    std::map<int, TObject> Objects;
    // The catalog's object number from the trailer; 0 when none was found.
    int Root = 0;

    bool Read(std::string_view pdf);
};

// The references "N G R" in a dictionary's text.
template <class F> std::string Renumbered(const std::string &text, F renumber) {
    // An object number, a generation and R; every generation is written back as 0, the only
    // generation this document's objects have.
    static const std::regex ref(R"((\d+) (\d+) R\b)");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        // renumber gives the new number: "5 0 R" with 5 mapped to 42 becomes "42 0 R".
        Int(out, renumber(std::stoi((*it)[1].str())));
        out += " 0 R";
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

std::vector<int> References(const std::string &text) {
    std::vector<int> refs;
    // The identity renumbering, used only to collect the numbers in order of appearance.
    Renumbered(text, [&](int n) {
        refs.push_back(n);
        return n;
    });
    return refs;
}

int RefAfter(const std::string &text, const char *key) {
    // The first reference within 40 characters after key: after "/Kids" in "/Kids [5 0 R]" it is
    // 5; 0 when key is absent.
    size_t at = text.find(key);
    if (at == std::string::npos)
        return 0;
    std::vector<int> refs = References(text.substr(at + std::strlen(key), 40));
    return refs.empty() ? 0 : refs.front();
}

bool TQtDocument::Read(std::string_view pdf) {
    // Reads the one-section cross-reference table Qt's writer ends its document with: the number
    // after the last startxref is the table's offset.
    const size_t sx = pdf.rfind("startxref");
    if (sx == std::string_view::npos)
        return false;
    const size_t xref =
        size_t(std::strtoull(std::string(pdf.substr(sx + 9, 24)).c_str(), nullptr, 10));
    if (xref >= pdf.size() || pdf.substr(xref, 4) != "xref")
        return false;
    // "xref\n0 N\n" and N lines of 20 bytes.
    size_t at = pdf.find('\n', xref) + 1;
    const size_t lineEnd = pdf.find('\n', at);
    int count = 0;
    // Only a section starting at object 0 is read; its count gives N.
    if (std::sscanf(std::string(pdf.substr(at, lineEnd - at)).c_str(), "0 %d", &count) != 1)
        return false;
    at = lineEnd + 1;
    std::vector<std::pair<size_t, int>> places; // offset, number
    // Each entry is 20 bytes: a 10-digit offset, a generation, and n at byte 17 for an object in
    // use; free entries are skipped.
    for (int n = 0; n < count; ++n, at += 20) {
        if (at + 20 > pdf.size())
            return false;
        if (pdf[at + 17] == 'n')
            places.emplace_back(
                size_t(std::strtoull(std::string(pdf.substr(at, 10)).c_str(), nullptr, 10)), n);
    }
    // The trailer lies between the last entry and startxref.
    const std::string trailer(pdf.substr(at, sx - at));
    Root = RefAfter(trailer, "/Root");
    // Sorted by offset, each object runs to the next object's start, the last one to the table.
    std::sort(places.begin(), places.end());
    for (size_t i = 0; i < places.size(); ++i) {
        const size_t begin = places[i].first;
        const size_t end = i + 1 < places.size() ? places[i + 1].first : xref;
        if (begin >= end || end > pdf.size())
            return false;
        std::string_view body = pdf.substr(begin, end - begin);
        // The body is what lies between the first "obj" and the last "endobj".
        const size_t head = body.find("obj");
        const size_t close = body.rfind("endobj");
        if (head == std::string_view::npos || close == std::string_view::npos || close < head)
            return false;
        body = body.substr(head + 3, close - head - 3);
        TObject o;
        // A stream is taken where the dictionary's closing >> is followed by a newline, stream and
        // a newline; the head keeps the dictionary through its >>, and the data runs to the last
        // endstream, less one newline.
        const size_t stream = body.find(">>\nstream\n");
        if (stream != std::string_view::npos) {
            const size_t data = stream + 10, dataEnd = body.rfind("endstream");
            if (dataEnd == std::string_view::npos || dataEnd < data)
                return false;
            o.Head = std::string(body.substr(0, stream + 2));
            o.Data = body.substr(data, dataEnd - data);
            if (!o.Data.empty() && o.Data.back() == '\n')
                o.Data.remove_suffix(1);
            o.Stream = true;
        } else {
            o.Head = std::string(body);
        }
        Objects[places[i].second] = std::move(o);
    }
    return Root != 0;
}

} // namespace

// A page of Qt's writer (its one-page document) as a form of this document: its content
// stream with every object its content and resources name, numbered anew.
int TPdfJobWriter::TImpl::ImportForm(const QByteArray &pdf, const QSizeF &size) {
    TQtDocument doc;
    if (!doc.Read(std::string_view(pdf.constData(), size_t(pdf.size()))))
        throw std::runtime_error("Cannot read the page Qt's PDF writer drew");
    auto head = [&](int n) -> const std::string & {
        auto it = doc.Objects.find(n);
        if (it == doc.Objects.end())
            throw std::runtime_error("Cannot read the page Qt's PDF writer drew");
        return it->second.Head;
    };
    // From the catalog to the page tree and its first kid, whose contents and resources must be
    // references and whose contents must be a stream.
    const int pages = RefAfter(head(doc.Root), "/Pages");
    const int page = RefAfter(head(pages), "/Kids");
    const int contents = RefAfter(head(page), "/Contents");
    const int resources = RefAfter(head(page), "/Resources");
    if (!contents || !resources || !doc.Objects.at(contents).Stream)
        throw std::runtime_error("Cannot read the page Qt's PDF writer drew");
    // Every object the content and its resources reach, in the order they are reached.
    std::map<int, int> number;
    // Contents and resources get the first two new numbers; every object their dictionaries name,
    // and those named in turn, follows in the order it is first reached. Stream data is not
    // searched for references.
    std::vector<int> order{contents, resources};
    number[contents] = NextObject++;
    number[resources] = NextObject++;
    for (size_t i = 0; i < order.size(); ++i)
        for (int ref : References(head(order[i])))
            if (number.emplace(ref, NextObject).second) {
                ++NextObject;
                order.push_back(ref);
            }
    auto renumber = [&](int n) { return number.at(n); };
    for (int old : order) {
        const TQtDocument::TObject &o = doc.Objects.at(old);
        Object(number[old]);
        std::string dictionary = Renumbered(o.Head, renumber);
        // The content stream becomes a form XObject: its type, the page size as bounding box and
        // its resources go right after the dictionary's opening <<.
        if (old == contents) {
            const size_t open = dictionary.find("<<");
            std::string form = " /Type /XObject /Subtype /Form /BBox [0 0 ";
            Num(form, size.width());
            Num(form, size.height());
            form += "] /Resources ";
            Int(form, number[resources]);
            form += " 0 R";
            dictionary.insert(open == std::string::npos ? 0 : open + 2, form);
        }
        Out += dictionary;
        if (o.Stream) {
            Out += "\nstream\n";
            Out += o.Data;
            Out += "\nendstream";
        }
        Out += "\nendobj\n";
    }
    // The form's object, which the caller's page draws.
    return number[contents];
}

TPdfJobWriter::TPdfJobWriter(int resolution) : impl_(std::make_unique<TImpl>(resolution)) {}

TPdfJobWriter::~TPdfJobWriter() = default;

int TPdfJobWriter::Resolution() const {
    return impl_->Resolution;
}

TQtCanvas &TPdfJobWriter::Measure() {
    return *impl_->Measure;
}

// ---- the document, written page by page -----------------------------------------------

// Objects: 1 catalog, 2 page tree, 3 information; then, as they come, two for each page
// (after its fonts' and pictures' numbers), five for each font, one for each picture, and
// a form and its resources for each page of Qt's writer.
void TPdfJobWriter::TImpl::Object(int object) {
    // Out is handed to the sink only at an object's start, once it holds 256 KiB; offsets count
    // the bytes taken, so they stay offsets into the whole document.
    if (Taker && Out.size() >= kSinkBytes) {
        Taker(Out);
        Flushed += Out.size();
        Out.clear();
    }
    // Offsets grows to the object's number; numbers not yet written stay 0.
    if (Offsets.size() <= size_t(object))
        Offsets.resize(size_t(object) + 1, 0);
    Offsets[size_t(object)] = Flushed + Out.size();
    Int(Out, object);
    Out += " 0 obj\n";
}

void TPdfJobWriter::TImpl::CompressedStream(int object, const std::string &z,
                                            const std::string &extra) {
    Object(object);
    Out += "<< /Length ";
    // /Length is the compressed size; extra adds keys to the dictionary, as /Length1 for a font
    // program.
    Int(Out, (long long)z.size());
    Out += " /Filter /FlateDecode";
    Out += extra;
    Out += " >>\nstream\n";
    Out += z;
    Out += "\nendstream\nendobj\n";
}

void TPdfJobWriter::TImpl::Stream(int object, const std::string &data, const std::string &extra) {
    // Compressed at the document's level.
    CompressedStream(object, Compressed(data, Level), extra);
}

void TPdfJobWriter::TImpl::PageObject(const QPageLayout &layout, const std::vector<int> &fonts,
                                      const std::vector<std::pair<std::string, int>> &xobjects,
                                      const std::string &content) {
    // The page and its content stream are numbered now, after the numbers its fonts and pictures
    // took.
    const int page = NextObject++, contents = NextObject++;
    PageObjects.push_back(page);
    QSizeF size = layout.fullRectPoints().size();
    Object(page);
    Out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    Num(Out, size.width());
    Num(Out, size.height());
    Out += "] /Resources << /ProcSet [/PDF /Text /ImageB /ImageC] /Font << ";
    // Each font is named /F with its object number, the name Runs writes in Tf.
    for (int f : fonts) {
        Out += "/F";
        Int(Out, DocFonts[size_t(f)].Object);
        Out += ' ';
        Int(Out, DocFonts[size_t(f)].Object);
        Out += " 0 R ";
    }
    // Pictures and forms under the names the content uses, /Im or /Fm with their object number.
    Out += ">> /XObject << ";
    for (const auto &[name, o] : xobjects) {
        Out += '/';
        Out += name;
        Out += ' ';
        Int(Out, o);
        Out += " 0 R ";
    }
    Out += ">> >> /Contents ";
    Int(Out, contents);
    Out += " 0 R >>\nendobj\n";
    Stream(contents, content, "");
}

void TPdfJobWriter::TImpl::ImageStream(const TImage &image, int o) {
    Object(o);
    Out += "<< /Type /XObject /Subtype /Image /Width ";
    Int(Out, image.Width);
    Out += " /Height ";
    Int(Out, image.Height);
    Out += " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    // JPEG data goes as it is under DCTDecode; samples are zlib data read by FlateDecode.
    Out += image.Jpeg ? " /Filter /DCTDecode /Length " : " /Filter /FlateDecode /Length ";
    Int(Out, (long long)image.Stream.size());
    Out += " >>\nstream\n";
    Out += image.Stream;
    Out += "\nendstream\nendobj\n";
}

void TPdfJobWriter::TImpl::FontObjects(TDocFont &font) {
    TFace &face = *font.Face;
    const int o = font.Object;
    // The program for the document's glyphs; this also extends Order by components, so the width
    // array below covers them.
    const TFace::TProgram &program = face.CompressedProgram(font.Order, Level);
    const double s = face.Scale();
    std::string &out = Out;
    Object(o);
    out += "<< /Type /Font /Subtype /Type0 /BaseFont /" + face.Name +
           " /Encoding /Identity-H /DescendantFonts [";
    Int(out, o + 1);
    out += " 0 R] /ToUnicode ";
    Int(out, o + 4);
    out += " 0 R >>\nendobj\n";
    Object(o + 1);
    out += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + face.Name +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
           " /FontDescriptor ";
    Int(out, o + 2);
    // Identity maps each CID to the program's glyph of that number; the widths start at CID 0 and
    // follow in order.
    out += " 0 R /CIDToGIDMap /Identity /DW 0 /W [0 [";
    for (uint32_t gid : font.Order) {
        // Widths in thousandths of the em: an advance of 1229 units at 2048 to the em gives 600.
        Int(out, std::lround(face.Advance(gid) * s));
        out += ' ';
    }
    out += "]] >>\nendobj\n";
    Object(o + 2);
    out += "<< /Type /FontDescriptor /FontName /" + face.Name + " /Flags 4 /FontBBox [";
    for (int k = 0; k < 4; ++k) {
        // head's xMin, yMin, xMax and yMax at bytes 36 to 43.
        Int(out, std::lround(S16(face.Head, 36 + 2 * k) * s));
        out += ' ';
    }
    // hhea's ascender and descender, scaled to thousandths of the em.
    const double ascent = S16(face.Hhea, 4) * s, descent = S16(face.Hhea, 6) * s;
    // The cap height from an OS/2 table of version 2 or later (byte 88), else the ascent.
    const double cap =
        U16(face.Os2, 0) >= 2 && face.Os2.size() >= 90 ? S16(face.Os2, 88) * s : ascent;
    out += "] /ItalicAngle ";
    // The italic angle is a 16.16 fixed number: integer part at byte 4, fraction at 6; a short
    // post table gives 0.
    Num(out, face.Post.size() >= 8 ? S16(face.Post, 4) + U16(face.Post, 6) / 65536.0 : 0);
    out += "/Ascent ";
    Num(out, std::round(ascent));
    out += "/Descent ";
    Num(out, std::round(descent));
    out += "/CapHeight ";
    Num(out, std::round(cap));
    out += "/StemV 80 /FontFile2 ";
    Int(out, o + 3);
    out += " 0 R >>\nendobj\n";
    std::string length1 = " /Length1 ";
    Int(length1, (long long)program.Length);
    // Length1 is the program's size before compression.
    CompressedStream(o + 3, program.Bytes, length1);
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 "
                       ">> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <ffff>\nendcodespacerange\n";
    // The ToUnicode map in blocks of at most 100 entries, each a CID and its text in UTF-16.
    auto it = font.Chars.begin();
    while (it != font.Chars.end()) {
        size_t n = std::min<size_t>(100, size_t(std::distance(it, font.Chars.end())));
        Int(cmap, (long long)n);
        cmap += " beginbfchar\n";
        for (size_t k = 0; k < n; ++k, ++it) {
            cmap += '<';
            Hex16(cmap, it->first);
            cmap += "> <";
            for (QChar ch : it->second)
                Hex16(cmap, ch.unicode());
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    Stream(o + 4, cmap, "");
}

void TPdfJobWriter::Begin(const std::string &title, int level,
                          std::function<void(const std::string &)> sink) {
    // The run's caches (faces, font entries, shapes, shared pictures) stay; only the document's
    // state is reset.
    TImpl &d = *impl_;
    d.Taker = std::move(sink);
    d.DocFonts.clear();
    d.DocImages.clear();
    d.PageObjects.clear();
    // Objects 1 to 3 are reserved: catalog and page tree are written by End, the information
    // dictionary now.
    d.Offsets.assign(4, 0);
    d.NextObject = 4;
    d.Level = level;
    d.Out.clear();
    d.Flushed = 0;
    d.Open = true;
    d.Out += "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    d.Object(3);
    d.Out += "<< /Title ";
    d.Out += PdfText(QString::fromStdString(title));
    d.Out += " /Creator (Pressel) /Producer (Pressel) /CreationDate (D:";
    // The creation date in UTC.
    d.Out += QDateTime::currentDateTimeUtc().toString("yyyyMMddhhmmss").toStdString();
    d.Out += "Z) >>\nendobj\n";
}

bool TPdfJobWriter::AddPage(const TJobRecord &job, const TJobPage &page) {
    TImpl &d = *impl_;
    // What the page would add to the document, taken back when the page is left to Qt.
    const int nextObject = d.NextObject;
    const size_t docFonts = d.DocFonts.size(), docImages = d.DocImages.size();
    std::string content;
    std::vector<int> fonts, images;
    // A failed page gives back the object numbers, document fonts and pictures it took and writes
    // nothing.
    if (!d.Page(job, page, content, fonts, images)) {
        d.NextObject = nextObject;
        d.DocFonts.resize(docFonts);
        d.DocImages.resize(docImages);
        return false;
    }
    // Its new pictures go out now; a shared one is named again by later pages.
    for (size_t i = docImages; i < d.DocImages.size(); ++i)
        d.ImageStream(*d.DocImages[i].first, d.DocImages[i].second);
    // Only pictures still in the run's cache of eight stay in DocImages; a bitmap that is not
    // shared gets a new object when drawn again.
    d.DocImages.erase(std::remove_if(d.DocImages.begin() + std::ptrdiff_t(docImages),
                                     d.DocImages.end(),
                                     [&](const auto &i) {
                                         return std::find(d.Images.begin(), d.Images.end(),
                                                          i.first) == d.Images.end();
                                     }),
                      d.DocImages.end());
    std::vector<std::pair<std::string, int>> xobjects;
    // The names match the content's /Im operands.
    for (int o : images)
        xobjects.emplace_back("Im" + std::to_string(o), o);
    d.PageObject(page.Layout, fonts, xobjects, content);
    return true;
}

void TPdfJobWriter::AddForeignPage(const QByteArray &pdf, const QPageLayout &layout) {
    TImpl &d = *impl_;
    // The form fills the page: its bounding box is the page's size and the content draws it at the
    // origin.
    const int form = d.ImportForm(pdf, layout.fullRectPoints().size());
    d.PageObject(layout, {}, {{"Fm" + std::to_string(form), form}},
                 "/Fm" + std::to_string(form) + " Do\n");
}

std::string TPdfJobWriter::TakeBytes() {
    TImpl &d = *impl_;
    // Flushed counts the bytes taken, so later offsets stay absolute.
    d.Flushed += d.Out.size();
    std::string out;
    out.swap(d.Out);
    return out;
}

size_t TPdfJobWriter::PendingBytes() const {
    return impl_->Out.size();
}

int TPdfJobWriter::PagesWritten() const {
    return int(impl_->PageObjects.size());
}

void TPdfJobWriter::End() {
    TImpl &d = *impl_;
    // Fonts go last, when every page has added its glyphs.
    for (auto &font : d.DocFonts)
        d.FontObjects(font);
    d.Object(1);
    d.Out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    d.Object(2);
    d.Out += "<< /Type /Pages /Count ";
    Int(d.Out, (long long)d.PageObjects.size());
    d.Out += " /Kids [";
    for (int o : d.PageObjects) {
        Int(d.Out, o);
        d.Out += " 0 R ";
    }
    d.Out += "] >>\nendobj\n";
    d.DocImages.clear(); // the run keeps only the shared pictures
    d.DocFonts.clear();
    d.PageObjects.clear();
    // The table's offset, written after startxref.
    const size_t xref = d.Flushed + d.Out.size();
    d.Out += "xref\n0 ";
    Int(d.Out, d.NextObject);
    d.Out += "\n0000000000 65535 f \n";
    d.Offsets.resize(size_t(d.NextObject), 0);
    for (int o = 1; o < d.NextObject; ++o) {
        char line[24];
        // Each entry is exactly 20 bytes: ten digits, a space, five digits, a space, n, a space
        // and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", d.Offsets[size_t(o)]);
        d.Out += line;
        // The table is handed to the sink in pieces too.
        if (d.Taker && d.Out.size() >= TImpl::kSinkBytes) {
            d.Taker(d.Out);
            d.Flushed += d.Out.size();
            d.Out.clear();
        }
    }
    d.Out += "trailer\n<< /Size ";
    Int(d.Out, d.NextObject);
    d.Out += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    Int(d.Out, (long long)xref);
    d.Out += "\n%%EOF\n";
    d.Open = false;
    d.Taker = nullptr; // the rest is the caller's to take
}

bool TPdfJobWriter::Write(const TJobRecord &job, const std::string &title, std::string &out) {
    // An empty job yields no document.
    if (job.Pages.empty())
        return false;
    // The fastest level: a job is written once and read once, by a spooler nearby.
    Begin(title, 1, {});
    // With no sink the whole document stays in Out until TakeBytes.
    for (const TJobPage &page : job.Pages)
        if (!AddPage(job, page)) {
            // A page only Qt's writer can draw fails the whole job, and the bytes written so far
            // are dropped.
            impl_->Open = false;
            impl_->Out.clear();
            return false;
        }
    End();
    out = TakeBytes();
    return true;
}

} // namespace pressel
