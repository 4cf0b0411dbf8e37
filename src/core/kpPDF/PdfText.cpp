/*
 * Provides the building blocks for PDF text: numbers, colours, literal strings, hex UTF-16
 * strings, splitting text into single-byte and multi-byte runs by the code page, date strings with
 * a zone suffix, and zlib compression of stream data.
 */
#include "kpPDF/PdfText.h"

#include "text/CodePage.h"
#include "text/DateTimeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <zlib.h>

namespace pressel {

std::string PdfReal(double v) {
    // Non-finite values and magnitudes of 1e15 or more are written as "0".
    if (!std::isfinite(v) || std::fabs(v) >= 1e15)
        return "0";
    char buf[64];
    // The value is written in fixed notation with three decimals, so 0.75 gives "0.750".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    if (r.ec != std::errc())
        return "0";
    std::string s(buf, r.ptr);
    if (s == "-0.000") // a tiny negative rounds to zero; readers need no sign on it
        s = "0.000";
    return s;
}

std::string PdfColor(TColor color, std::string_view op) {
    uint32_t c = static_cast<uint32_t>(color);
    // The low byte is red, the next green and the next blue.
    unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    bool upper = !op.empty() && op[0] >= 'A' && op[0] <= 'Z';
    // An equal red, green and blue writes the one-operand grey form, keeping the operator's case:
    // 0x808080 with "RG" gives "0.502 G".
    if (r == g && g == b)
        return PdfReal(r / 255.0) + (upper ? " G" : " g");
    std::string s = PdfReal(r / 255.0) + " " + PdfReal(g / 255.0) + " " + PdfReal(b / 255.0);
    s += ' ';
    s += op;
    return s;
}

std::string PdfString(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    s += '(';
    for (char c : text) {
        switch (c) {
        // Backslash and both parentheses must be escaped to keep the string delimited. CR, LF and
        // tab are written as escapes, and all other bytes go through as they are.
        case '\\':
            s += "\\\\";
            break;
        case '(':
            s += "\\(";
            break;
        case ')':
            s += "\\)";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            s += c;
        }
    }
    s += ')';
    return s;
}

std::vector<TPdfTextRun> PdfTextRuns(std::string_view text, const CodePage &cp) {
    std::vector<TPdfTextRun> runs;
    size_t start = 0;
    bool wide = false;
    for (size_t i = 0; i < text.size();) {
        size_t n = cp.CharLen(text, i);
        // A length of 0 counts as one single-byte character so that the loop always advances.
        if (n == 0)
            n = 1;
        bool w = n > 1;
        // A run closes wherever the width class changes. "ab", a two-byte character, then "c" give
        // three runs: single, wide, single. Empty text gives no runs.
        if (i > 0 && w != wide) {
            runs.push_back({wide, text.substr(start, i - start)});
            start = i;
        }
        wide = w;
        i += n;
    }
    if (start < text.size())
        runs.push_back({wide, text.substr(start)});
    return runs;
}

bool PdfHasWideText(std::string_view text, const CodePage &cp) {
    for (size_t i = 0; i < text.size();) {
        size_t n = cp.CharLen(text, i);
        if (n > 1)
            return true;
        i += n ? n : 1;
    }
    return false;
}

namespace {

// The code point of the UTF-8 sequence at s[i]; i moves past it. Malformed input gives
// U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view s, size_t &i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0; // 0: not a lead byte
    // 0xC0, 0xC1 and bytes from 0xF5 up are never lead bytes, so they, like stray continuation
    // bytes, keep n at 0.
    if (c < 0x80)
        n = 1;
    else if (c >= 0xC2 && c < 0xE0)
        n = 2;
    else if (c >= 0xE0 && c < 0xF0)
        n = 3;
    else if (c >= 0xF0 && c < 0xF5)
        n = 4;
    if (n == 1) {
        ++i;
        return c;
    }
    if (n == 0 || s.size() - i < n) {
        ++i;
        return 0xFFFD;
    }
    // This keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
    // four. E4 B8 AD decodes to U+4E2D.
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (d & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, values beyond U+10FFFF and surrogates become U+FFFD.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += n;
    return cp;
}

void AppendUnit(std::string &s, unsigned unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Each unit is written as four upper-case hex digits.
    for (int shift = 12; shift >= 0; shift -= 4)
        s += kHex[(unit >> shift) & 0xF];
}

} // namespace

std::string PdfHexUtf16(std::string_view utf8) {
    std::string s;
    s.reserve(utf8.size() * 3 + 2);
    s += '<';
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, i);
        // Code points above the BMP become a surrogate pair: U+1F600 gives D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUnit(s, 0xD800 + static_cast<unsigned>(cp >> 10));
            AppendUnit(s, 0xDC00 + static_cast<unsigned>(cp & 0x3FF));
        } else {
            AppendUnit(s, static_cast<unsigned>(cp));
        }
    }
    s += '>';
    return s;
}

std::string PdfZoneSuffix(int biasMinutes, bool known) {
    if (!known)
        return std::string();
    // PDF readers take only an upper-case Z as "universal time".
    if (biasMinutes == 0)
        return "Z";
    // The bias counts minutes west, so -60 gives "+01'00'" and 300 gives "-05'00'".
    int a = biasMinutes < 0 ? -biasMinutes : biasMinutes;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%.2d'%.2d'", biasMinutes < 0 ? '+' : '-', (a / 60) % 100,
                  a % 60);
    return buf;
}

std::string SystemZoneSuffix() {
    // tzset refreshes the zone from the environment before timezone is read.
    tzset();
    // glibc's `timezone` is seconds west of UTC for standard time: the same sign as a bias.
    return PdfZoneSuffix(static_cast<int>(timezone / 60));
}

double NowDateTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    double d = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(0);
    // A leap second of 60 is clamped to 59, and value_or(0) uses zero wherever encoding yields no
    // value.
    int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return d + EncodeTime(tm.tm_hour, tm.tm_min, sec, 0).value_or(0);
}

std::string PdfDateString(double dateTime, std::string_view zoneSuffix) {
    TDateTimeParts p;
    // A value of 0 or a date that cannot be decoded uses the current local time instead. The
    // result reads, for example, "(D:20240102030405+01'00')".
    if (dateTime == 0 || !DecodeDateTime(dateTime, p))
        DecodeDateTime(NowDateTime(), p);
    char buf[64];
    std::snprintf(buf, sizeof buf, "(D:%04d%02d%02d%02d%02d%02d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    std::string s = buf;
    s += zoneSuffix;
    s += ')';
    return s;
}

std::string PdfDeflate(std::string_view data) {
    constexpr size_t kBlock = 98304;
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("Compression failed");
    std::string out;
    // The buffer starts at zlib's worst-case bound so that one pass normally suffices, and it is
    // doubled whenever it fills.
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    size_t pos = 0;
    int rc = Z_OK;
    do {
        size_t n = std::min(kBlock, data.size() - pos);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + pos));
        z.avail_in = static_cast<uInt>(n);
        pos += n;
        // Only the last block is finished. Empty input reaches Z_FINISH at once and still yields a
        // complete zlib stream, which is the form /FlateDecode reads.
        int flush = pos == data.size() ? Z_FINISH : Z_NO_FLUSH;
        while (z.avail_in > 0 || flush == Z_FINISH) {
            if (z.avail_out == 0) {
                size_t used = out.size();
                out.resize(used * 2);
                z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
                z.avail_out = static_cast<uInt>(out.size() - used);
            }
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_END)
                break;
            // Z_BUF_ERROR only means no progress could be made yet, so the loop continues. Every
            // other error frees the stream and throws.
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                deflateEnd(&z);
                throw std::runtime_error("Compression failed");
            }
        }
    } while (rc != Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace pressel
