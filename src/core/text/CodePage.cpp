/*
 * Describes a code page by its iconv name and a kind, and converts between it and UTF-8 through
 * iconv. The kind decides how many bytes a character takes. A process-wide slot holds the system
 * code page. It is made from the environment on first use and replaced by SetSystem. CharLen gives
 * character lengths, and IsCharStart, FloorBoundary, the case helpers and SameTextIgnoreCase all
 * walk texts through it. Conversions reuse a per-thread cache of open iconv descriptors.
 */
#include "text/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace pressel {

namespace {

// A function-local static, so the slot exists on first call whatever the order of static
// initialisation. System fills it lazily.
std::unique_ptr<CodePage> &SystemSlot() {
    static std::unique_ptr<CodePage> cp;
    return cp;
}

// An open conversion from the thread's few kept ones, in its initial state: opening one costs
// more than converting a short text.
iconv_t OpenConversion(const char *to, const char *from) {
    struct Kept {
        std::string To, From;
        iconv_t Cd;
    };
    struct Conversions {
        std::vector<Kept> List;
        ~Conversions() {
            for (Kept &k : List)
                iconv_close(k.Cd);
        }
    };
    // thread_local because an iconv descriptor carries shift state and is used by one thread at a
    // time. Each thread's list is closed by ~Conversions when the thread ends.
    thread_local Conversions kept;
    for (Kept &k : kept.List)
        if (k.To == to && k.From == from) {
            // Resets the shift state left by the previous text, so a kept descriptor behaves like
            // a freshly opened one.
            iconv(k.Cd, nullptr, nullptr, nullptr, nullptr);
            return k.Cd;
        }
    iconv_t cd = iconv_open(to, from);
    // A failed open is returned as it is and not kept, so a later call tries to open it again.
    if (cd == (iconv_t)-1)
        return cd;
    // At most eight are kept. The oldest, at the front, is closed and dropped to make room; for
    // example, a ninth distinct pair evicts the first one opened.
    if (kept.List.size() >= 8) {
        iconv_close(kept.List.front().Cd);
        kept.List.erase(kept.List.begin());
    }
    kept.List.push_back({to, from, cd});
    return cd;
}

// The multi-byte code pages keep ASCII bytes as they are (the single-byte ones named by
// number need not, and Shift-JIS has its own backslash): such texts need no conversion.
bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts in through iconv, growing the output on E2BIG and writing bad in place of each input it
// cannot convert. badSkip is how many input bytes to step past after a failure, or 0 to step past
// one whole UTF-8 character judged by its lead byte.
std::string Convert(const char *to, const char *from, std::string_view in, const char *bad,
                    size_t badSkip) {
    iconv_t cd = OpenConversion(to, from);
    if (cd == (iconv_t)-1)
        throw std::runtime_error(std::string("Code page conversion not available: ") + from +
                                 " to " + to);
    std::string out;
    // Starts at four output bytes per input byte plus slack; for example, 10 input bytes get 56.
    // The E2BIG branch doubles the buffer when that is short.
    out.resize(in.size() * 4 + 16);
    char *inp = const_cast<char *>(in.data());
    size_t inLeft = in.size();
    char *outp = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // A non-error return means all input was consumed.
        if (r != (size_t)-1)
            break;
        if (errno == E2BIG) {
            size_t used = outp - out.data();
            // Resizing may move the buffer, so outp is rebuilt from the count of bytes already
            // written.
            out.resize(out.size() * 2);
            outp = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: replace and skip the offending input.
        size_t used = outp - out.data();
        std::string_view rep(bad);
        // One doubling adds at least 16 bytes, which is more than the replacement strings passed
        // here: three bytes and one byte.
        if (outLeft < rep.size()) {
            out.resize(out.size() * 2);
            outp = out.data() + used;
            outLeft = out.size() - used;
        }
        for (char c : rep) {
            *outp++ = c;
            --outLeft;
        }
        // Capped by what remains, so inp never passes the end of the input.
        size_t skip = std::min(badSkip, inLeft);
        if (badSkip == 0) {
            // Skip one whole UTF-8 character.
            unsigned char c = static_cast<unsigned char>(*inp);
            // The lead byte gives the length. For example, 0xE4 gives 3, and a stray continuation
            // byte from 0x80 to 0xBF gives 1.
            skip = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            skip = std::min(skip, inLeft);
        }
        inp += skip;
        inLeft -= skip;
    }
    out.resize(outp - out.data());
    return out;
}

} // namespace

// An empty name means 936. A positive all-digit name is a code page number: six numbers map to a
// named iconv encoding and kind, and any other becomes "CP<n>" single-byte. Any other name goes to
// iconv as given. Its upper-cased form picks the kind, and sets the number only for the UTF-8, GBK
// and GB18030 families; the rest keep 0.
CodePage::CodePage(const std::string &name) {
    std::string s = name.empty() ? "936" : name;
    char *end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    // end at the terminator means every character was a digit, as in "65001". "utf-8" stops at 'u'
    // and takes the named branch.
    if (end && *end == 0 && n > 0) {
        number_ = static_cast<int>(n);
        switch (number_) {
        case 936:
            iconv_ = "GBK";
            kind_ = Gbk;
            break;
        case 54936:
            iconv_ = "GB18030";
            kind_ = Gb18030;
            break;
        case 65001:
            iconv_ = "UTF-8";
            kind_ = Utf8;
            break;
        case 932:
            iconv_ = "CP932";
            kind_ = Sjis;
            break;
        case 949:
            iconv_ = "CP949";
            kind_ = Korean;
            break;
        case 950:
            iconv_ = "BIG5";
            kind_ = Big5;
            break;
        default:
            iconv_ = "CP" + std::to_string(number_);
            kind_ = SingleByte;
            break;
        }
    } else {
        number_ = 0;
        iconv_ = s;
        std::string u = s;
        for (char &c : u)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        if (u == "UTF-8" || u == "UTF8") {
            kind_ = Utf8;
            number_ = 65001;
        } else if (u == "GBK" || u == "CP936" || u == "GB2312") {
            kind_ = Gbk;
            number_ = 936;
        } else if (u == "GB18030") {
            kind_ = Gb18030;
            number_ = 54936;
        } else if (u == "BIG5" || u == "CP950")
            kind_ = Big5;
        else if (u == "CP932" || u == "SHIFT_JIS" || u == "SJIS")
            kind_ = Sjis;
        else if (u == "CP949" || u == "EUC-KR")
            kind_ = Korean;
        else
            kind_ = SingleByte;
    }
    // Opened only to prove that iconv knows the name, so an unknown name throws here rather than
    // at its first conversion.
    iconv_t cd = iconv_open("UTF-8", iconv_.c_str());
    if (cd == (iconv_t)-1)
        throw std::runtime_error("Unknown code page: " + name);
    iconv_close(cd);
}

// An invalid PRESSEL_CODEPAGE makes the constructor throw before the slot is assigned, so the slot
// stays empty and the next call tries again.
const CodePage &CodePage::System() {
    auto &slot = SystemSlot();
    if (!slot) {
        const char *env = std::getenv("PRESSEL_CODEPAGE");
        slot = std::make_unique<CodePage>(env && *env ? env : "936");
    }
    return *slot;
}

// The new code page is built before the assignment, so an unknown name throws and keeps the old
// one. After a replace the previous object is destroyed, so a reference kept from System() must
// not be used.
void CodePage::SetSystem(const std::string &name) {
    SystemSlot() = std::make_unique<CodePage>(name);
}

// The lead byte decides the length for each kind. The GBK, Big5 and Korean families take 0x81 to
// 0xFE as lead bytes, and Shift-JIS uses its two lead ranges. For UTF-8 the lead byte is read
// first, then the count stops at the first byte that is not a continuation.
size_t CodePage::CharLen(std::string_view s, size_t pos) const {
    if (pos >= s.size())
        return 0;
    unsigned char c = static_cast<unsigned char>(s[pos]);
    size_t left = s.size() - pos;
    size_t n = 1;
    switch (kind_) {
    case SingleByte:
        n = 1;
        break;
    case Gbk:
    case Big5:
    case Korean:
        n = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        break;
    case Gb18030:
        if (c >= 0x81 && c <= 0xFE) {
            n = 2;
            // A four-byte form is considered only when four bytes remain. Otherwise a digit second
            // byte still gives 2; for example, 81 30 at the end of a text gives 2.
            if (left >= 4) {
                unsigned char d = static_cast<unsigned char>(s[pos + 1]);
                if (d >= 0x30 && d <= 0x39)
                    n = 4;
            }
        }
        break;
    case Sjis:
        n = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
        break;
    case Utf8:
        // Stray continuation bytes and bytes from 0xF8 up count as one byte. E4 41 also gives 1,
        // because the loop stops at 41.
        n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
        for (size_t k = 1; k < n && k < left; ++k) {
            unsigned char d = static_cast<unsigned char>(s[pos + k]);
            if ((d & 0xC0) != 0x80) {
                n = k;
                break;
            }
        }
        break;
    }
    // Clamped to the bytes left; for example, a GBK lead byte as the very last byte gives 1.
    return n > left ? left : n;
}

// Walks from the start because lead and trail bytes of the double-byte code pages overlap in
// value, so one byte cannot be judged alone. pos equal to s.size() counts as a start, and anything
// past it does not.
bool CodePage::IsCharStart(std::string_view s, size_t pos) const {
    size_t i = 0;
    while (i < pos && i < s.size())
        i += CharLen(s, i);
    return i == pos;
}

// Returns the start of the character holding pos. For example, GBK bytes 41 B0 A1 with pos 2 give
// 1.
size_t CodePage::FloorBoundary(std::string_view s, size_t pos) const {
    if (pos >= s.size())
        return s.size();
    size_t i = 0;
    while (i < s.size()) {
        size_t n = CharLen(s, i);
        if (i + n > pos)
            return i;
        i += n;
    }
    return i;
}

// ASCII passes through unchanged except in single-byte and Shift-JIS code pages. UTF-8 input still
// goes through iconv from UTF-8 to UTF-8, so malformed bytes become U+FFFD, one per bad byte since
// badSkip is 1.
std::string CodePage::ToUtf8(std::string_view s) const {
    if (kind_ != SingleByte && kind_ != Sjis && IsAscii(s))
        return std::string(s);
    if (kind_ == Utf8)
        return Convert("UTF-8", "UTF-8", s, "\xEF\xBF\xBD", 1);
    return Convert("UTF-8", iconv_.c_str(), s, "\xEF\xBF\xBD", 1);
}

// badSkip 0 steps past a whole UTF-8 character per failure, so one unmappable character yields a
// single '?'.
std::string CodePage::FromUtf8(std::string_view s) const {
    if (kind_ != SingleByte && kind_ != Sjis && IsAscii(s))
        return std::string(s);
    if (kind_ == Utf8)
        return Convert("UTF-8", "UTF-8", s, "\xEF\xBF\xBD", 0);
    return Convert(iconv_.c_str(), "UTF-8", s, "?", 0);
}

namespace {
// Changes the case of single-byte ASCII letters; trail bytes of double-byte
// characters stay as they are.
std::string MapAscii(std::string_view s, char from, char to, int delta) {
    // Walks by the system code page's CharLen, so a trail byte that falls in the letter range
    // inside a double-byte character is left alone. Inside the text CharLen is never 0; the n ? n
    // : 1 only guarantees progress.
    std::string r(s);
    const CodePage &cp = CodePage::System();
    for (size_t i = 0; i < r.size();) {
        size_t n = cp.CharLen(r, i);
        if (n == 1 && r[i] >= from && r[i] <= to)
            r[i] = static_cast<char>(r[i] + delta);
        i += n ? n : 1;
    }
    return r;
}
} // namespace

std::string AsciiLower(std::string_view s) {
    return MapAscii(s, 'A', 'Z', 32);
}
std::string AsciiUpper(std::string_view s) {
    return MapAscii(s, 'a', 'z', -32);
}

bool SameTextIgnoreCase(std::string_view a, std::string_view b) {
    // Folding keeps byte lengths, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    // As AsciiLower(a) == AsciiLower(b), without the copies: a byte is folded when it is a
    // single-byte character of its own text.
    const CodePage &cp = CodePage::System();
    size_t nextA = 0, nextB = 0; // where the next character of a, of b starts
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        bool singleA = true, singleB = true;
        // A pair of ASCII bytes that sits outside any multi-byte character takes the cheap path,
        // moving both next positions on by one. Otherwise each text asks CharLen only at its own
        // character starts, and bytes inside a multi-byte character are not folded.
        if (x >= 0x80 || y >= 0x80 || i < nextA || i < nextB) {
            if (i >= nextA) {
                size_t n = cp.CharLen(a, i);
                singleA = n <= 1;
                nextA = i + std::max<size_t>(n, 1);
            } else {
                singleA = false;
            }
            if (i >= nextB) {
                size_t n = cp.CharLen(b, i);
                singleB = n <= 1;
                nextB = i + std::max<size_t>(n, 1);
            } else {
                singleB = false;
            }
        } else {
            nextA = nextB = i + 1;
        }
        // In GBK, a = 81 'A' and b = 81 'a' differ: at i=1 both are trail bytes, so they stay
        // unfolded, and 'A' is not 'a'.
        if (singleA && x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (singleB && y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace pressel
