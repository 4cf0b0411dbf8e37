// Writes the seed corpus of the fuzz targets: small valid inputs of every reader, made with
// the same generators the tests use. Usage: fuzz_make_seeds OUT_DIR REPO_ROOT
#include "canvas/Bitmap.h"
#include "picture/GifEncode.h"
#include "picture/Picture.h"
#include "korvanstream/TextForm.h"
#include "kpconvert/MetafileWriters.h"
#include "kpconvert/QznWriter.h"
#include "text/StringList.h"

#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <string>

using namespace pressel;
using namespace pressel::testing;
namespace fs = std::filesystem;

namespace {

// Root of the seed tree, set once by main from its first argument; Put writes below it, so it has
// to be set before the first Put.
fs::path out;

// Each fuzz target gets a directory of its own under out, named as the target, and each seed is
// one file in it; create_directories does nothing when the directory is already there.
void Put(const std::string &target, const std::string &name, const std::string &bytes) {
    fs::create_directories(out / target);
    WriteFileAtomic((out / target / name).string(), bytes);
}

// Two upper-case hex digits per byte, high half first: the byte 0x3C gives '3' from c >> 4 and 'C'
// from c & 15; an empty input gives an empty string.
std::string Hex(const std::string &bytes) {
    static const char *d = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : bytes) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

// An 8 by 4 RGB image compressed by libjpeg into a buffer that jpeg_mem_dest allocates and
// jpeg_finish_compress fills; with progressive set, jpeg_simple_progression makes a multi-scan
// progressive file instead of a baseline one.
std::string Jpeg(bool progressive) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = 8;
    c.image_height = 4;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    unsigned char row[8 * 3];
    for (int i = 0; i < 24; ++i)
        row[i] = static_cast<unsigned char>(i * 10);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The bytes are copied out before the compressor is destroyed, and the buffer jpeg_mem_dest
    // allocated is then released with free.
    std::string s(reinterpret_cast<char *>(buf), size);
    jpeg_destroy_compress(&c);
    free(buf);
    return s;
}

// An 8-bit bitmap with a 2-colour palette, plain or run-length coded.
std::string Bmp8(bool rle) {
    std::string bits = rle ? std::string("\x02\x01\x00\x00\x01\x00\x00\x01", 8)
                           : std::string("\x01\x00\x00\x00", 4);
    std::string dib;
    PutLe(dib, 40, 4);
    PutLe(dib, 2, 4);
    PutLe(dib, 1, 4);
    PutLe(dib, 1, 2);
    PutLe(dib, 8, 2);
    PutLe(dib, rle ? 1 : 0, 4);
    PutLe(dib, bits.size(), 4);
    for (int i = 0; i < 4; ++i)
        PutLe(dib, i < 2 ? 2 : 0, 4);
    dib += std::string("\x00\x00\xFF\x00\xFF\xFF\xFF\x00", 8);
    // The 14-byte file header, which both the size and the pixel offset count: the info header and
    // palette make 40 + 8 = 48 bytes, so the pixels start at 62 and the plain file is 66 bytes
    // long, 70 with the run-length bits.
    std::string f = "BM";
    PutLe(f, 14 + dib.size() + bits.size(), 4);
    PutLe(f, 0, 4);
    PutLe(f, 14 + dib.size(), 4);
    return f + dib + bits;
}

// An icon of one 2 by 2 image, 32 bits with an AND mask.
std::string Icon() {
    // The image header gives a height of 4, twice the 2 rows, as icon images count their colour
    // rows and mask rows together; its six last fields stay zero.
    std::string dib;
    PutLe(dib, 40, 4);
    PutLe(dib, 2, 4);
    PutLe(dib, 4, 4);
    PutLe(dib, 1, 2);
    PutLe(dib, 32, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(dib, 0, 4);
    for (int i = 0; i < 4; ++i)
        PutLe(dib, 0xFF102030u + i, 4);
    dib += std::string(8, '\0'); // mask rows, 4 bytes each
    // The directory header and its one 16-byte entry make 6 + 16 = 22 bytes, the offset written
    // last: the image follows them at once, 40 + 16 + 8 = 64 bytes long.
    std::string f;
    PutLe(f, 0, 2);
    PutLe(f, 1, 2);
    PutLe(f, 1, 2);
    f += std::string("\x02\x02\x00\x00", 4);
    PutLe(f, 1, 2);
    PutLe(f, 32, 2);
    PutLe(f, dib.size(), 4);
    PutLe(f, 22, 4);
    return f + dib;
}

std::string Gif() {
    TBitmap32 b(3, 2);
    b.SetPixel(1, 1, 0xFF0000FFu);
    return EncodeGif(b);
}

// One metafile with a pen, a brush, filled shapes, lines, a polyline, a font, text and a raw
// record, so the player and the importer meet many kinds of record in one seed.
std::string Emf() {
    EmfBuilder b;
    b.Pen(0, 2, 0xFF).Brush(0, 0xFF00).Rectangle(5, 5, 50, 40).Ellipse(10, 10, 30, 30);
    b.MoveTo(0, 0).LineTo(90, 90).Polyline({{1, 2}, {30, 40}, {60, 10}}, false);
    b.Font("Arial", -12).Rec(37, {1}).TextColor(0xFF).Text(20, 20, "<Name>");
    b.Text(20, 60, "Total", true).RoundRect(40, 40, 80, 70, 5, 5);
    return b.Build();
}

// The same drawing with or without the placeable header in front, so both forms of Windows
// metafile reach the readers; each Rec is a function number and its parameters.
std::string Wmf(bool placeable) {
    WmfBuilder w;
    if (placeable)
        w.Placeable(0, 0, 1000, 800, 1440);
    w.Rec(0x020C, {800, 1000}).Rec(0x020B, {0, 0});     // window extent and origin
    w.Rec(0x02FA, {0, 1, 0, 0xFF, 0}).Rec(0x012D, {0}); // pen, select
    w.Rec(0x041B, {500, 600, 100, 100}).Rec(0x0418, {700, 900, 600, 500}); // rect, ellipse
    w.Rec(0x0214, {10, 10}).Rec(0x0213, {700, 900});                       // move, line
    w.Bytes(0x0521, std::string("\x05\x00Hello\x00\x20\x00\x30\x00", 11)); // text out
    return w.Build();
}

// One page holding a frame, a text, a line, two fields and a barcode; the Amount field's
// expression refers to Count, the other field.
const char *kForm =
    "object TKPForm\r\n"
    "  FormName = 'Seed'\r\n"
    "  object TKPPage\r\n"
    "    PageName = 'One'\r\n"
    "    PaperSize = kpA4\r\n"
    "    object TKPFrame\r\n      Left = 40\r\n      Top = 30\r\n      Width = 300\r\n"
    "      Height = 100\r\n      PenWidth = 2\r\n    end\r\n"
    "    object TKPText\r\n      Text = 'Invoice'\r\n      Left = 60\r\n      Top = 42\r\n"
    "      FontHeight = -24\r\n      FontStyle = [fsBold]\r\n    end\r\n"
    "    object TKPLine\r\n      X1 = 50\r\n      Y1 = 206\r\n      X2 = 743\r\n"
    "      Y2 = 206\r\n    end\r\n"
    "    object TKPField\r\n      FieldName = 'Amount'\r\n      Format = kpFloat\r\n"
    "      Expression = 'Count*2.5'\r\n      Left = 60\r\n      Top = 100\r\n    end\r\n"
    "    object TKPField\r\n      FieldName = 'Count'\r\n      Format = kpInteger\r\n"
    "      Data = '4'\r\n    end\r\n"
    "    object TKPBarCode\r\n      Left = 10\r\n      Top = 300\r\n    end\r\n";

// With a picture, a TKPLogo is added whose Picture.Data holds the encoded picture as hex in
// braces; either way two end lines then close the page and the form, which kForm leaves open.
std::string Form(bool withPicture) {
    std::string t = kForm;
    if (withPicture) {
        TPicture p;
        p.SetGraphic(kGraphicBitmap, TinyBmp());
        t += "    object TKPLogo\r\n      Left = 5\r\n      Top = 5\r\n      Picture.Data = {\r\n"
             "        " +
             Hex(p.EncodeData()) + "}\r\n    end\r\n";
    }
    return t + "  end\r\nend\r\n";
}

} // namespace

// Exactly two arguments, the seed directory and the repository root the showcase and invoice
// examples are read from; any other count prints the usage and ends with 2.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUT_DIR REPO_ROOT\n");
        return 2;
    }
    out = argv[1];
    fs::path root = argv[2];

    Put("text", "form.kpt", Form(false));
    Put("text", "picture.kpt", Form(true));
    Put("stream", "form.kpb", ObjectTextToBinary(Form(false)));
    Put("stream", "picture.kpb", ObjectTextToBinary(Form(true)));
    Put("output", "form.kpb", ObjectTextToBinary(Form(true)));
    Put("output", "showcase.kpb",
        ObjectTextToBinary(ReadFileBytes((root / "examples/showcase/showcase.kpt").string())));

    // One line for each field of the form fuzz_kpd builds, by the same names, so each value
    // reaches the setter of its field's kind.
    Put("kpd", "values.kpd",
        "Name=ACME Ltd\r\nAmount=12.50\r\nRate=7%\r\nDay=2026-12-16\r\nCount=4\r\n"
        "Memo=two\\nlines\r\nBox=True\r\nPick=b\r\n");

    std::string jpeg = Jpeg(false);
    Put("picture", "bmp24", "\x00" + TinyBmp());
    // Picture seeds begin with the byte fuzz_picture takes modulo 5 to pick a decoder: 0 BMP, 1
    // JPEG, 2 GIF, 3 icon, 4 a picture value.
    Put("picture", "bmp8", std::string(1, '\0') + Bmp8(false));
    Put("picture", "bmprle8", std::string(1, '\0') + Bmp8(true));
    Put("picture", "jpeg", "\x01" + jpeg);
    Put("picture", "jpegprog", "\x01" + Jpeg(true));
    Put("picture", "gif", "\x02" + Gif());
    Put("picture", "icon", "\x03" + Icon());
    // A picture value is what TPicture::EncodeData makes of the graphic, the input the default
    // branch of fuzz_picture decodes.
    TPicture jp;
    jp.SetGraphic(kGraphicJpeg, jpeg);
    Put("picture", "value_jpeg", "\x04" + jp.EncodeData());
    TPicture ic;
    ic.SetGraphic(kGraphicIcon, Icon());
    Put("picture", "value_icon", "\x04" + ic.EncodeData());

    for (const char *t : {"metafile", "metafile_import"}) {
        Put(t, "drawing.emf", Emf());
        Put(t, "plain.wmf", Wmf(false));
        Put(t, "placeable.wmf", Wmf(true));
    }

    QznFile q;
    q.Add(QznRectangle(1, 10, 10, 100, 50, 0, 0, 0xFFFFFF, 0, 1, 0));
    q.Add(QznEllipse(2, 20, 20, 40, 40, 0, 1, 0, 0xFF, 1));
    q.Add(QznLine(3, 0, 0, 100, 0, 0.0f, 0, 0, 1));
    q.Add(QznText(4, 5, 5, 80, 20, "Hello"));
    q.Add(QznField(5, 5, 40, 80, 20, "Amount", 2));
    q.Add(QznImage(70, 6, 1, TinyBmp()));
    Put("qzn", "form.qzn", q.Data());

    // The split target cuts its input at the first NUL, so each seed is template, NUL byte, data;
    // the invoice data is cut to its first 600 bytes.
    std::string sft = ReadFileBytes((root / "examples/invoice/invoice.sft").string());
    std::string data = ReadFileBytes((root / "examples/invoice/invoice.txt").string());
    Put("split", "separator", sft + std::string(1, '\0') + data.substr(0, 600));
    // A template written in place, splitting by length with two start and length pairs; its data
    // mixes CRLF and LF line ends and ends with xy, shorter than the minimum of 4.
    Put("split", "length",
        "RecordsPerPage = 2\r\nSplitType = stLength\r\nMinLineLength = 4\r\n"
        "SplitStart = 0\r\nSplitLength = 3\r\nSplitStart = 3\r\nSplitLength = 5\r\nObjectIndex = "
        "A=0\r\n"
        "ObjectIndex = B=1\r\n" +
            std::string(1, '\0') + "abcdefgh\r\n12345678\nxy\r\n");

    // The handler of fuzz_expr gives each name of up to 3 characters its length minus 1.5: a is
    // -0.5, bb 0.5 and ccc 1.5.
    Put("expr", "sum", "1+2*3-4/5");
    Put("expr", "funcs", "sqrt(abs(-16))+sin(0)*cos(x)^2 mod 3");
    Put("expr", "vars", "(a+bb)*ccc/(1e3-2.5e-2)");
    return 0;
}
