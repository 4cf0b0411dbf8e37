/*
 * Decides which encoding outside text is in and converts it into the document code page without
 * replacing anything silently. Detection splits a sample into lines, classes each with a strict
 * UTF-8 validator, and picks UTF-8, mixed, GB18030 or the document code page from the counts.
 * TDataConverter keeps one iconv descriptor for a run of texts. For mixed data it hands each
 * record to a UTF-8 or a document-code-page child. A failure stops conversion and fills
 * TConvertFailure, which ReadTextFile turns into a file-and-line message.
 */
#include "text/DataEncoding.h"

#include "base/Errors.h"
#include "text/CodePage.h"
#include "text/StringList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <stdexcept>

namespace pressel {

namespace {

// Length of the valid UTF-8 sequence at s[i] (1 for ASCII), 0 when the bytes there are not
// one, or -1 when a valid beginning is cut off by the end of s.
int Utf8SequenceAt(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    int len;
    // Narrowing the second byte's range rejects what a plain continuation test would pass. For
    // example, E0 80 80, an overlong form, fails because E0 needs A0 to BF next.
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    // C0 and C1 are left out because they only start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (int k = 1; k < len; ++k) {
        // The bytes so far were valid, so running out here reports -1 (cut off) rather than 0.
        if (i + k >= s.size())
            return -1;
        unsigned char b = static_cast<unsigned char>(s[i + k]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
            return 0;
    }
    return len;
}

// For example, bytes 81 40 become the text \x81\x40.
std::string HexBytes(std::string_view bytes) {
    std::string r;
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        r += buf;
    }
    return r;
}

// U+XXXX of the first character of a UTF-8 text.
std::string CodePointOf(std::string_view u) {
    // Decodes without validating. Describe puts valid UTF-8 in Character whenever InvalidInput is
    // false. For example, E4 B8 AD gives 4 from the lead byte's low bits, then 0x4E2D, printed as
    // U+4E2D.
    if (u.empty())
        return "";
    unsigned char c = static_cast<unsigned char>(u[0]);
    int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    uint32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len && k < static_cast<int>(u.size()); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(u[k]) & 0x3F);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

// A four-byte GB18030 character somewhere in s, walking GBK's one- and two-byte structure.
bool HasGb18030FourByte(std::string_view s) {
    // A lead byte followed by a digit, a lead byte and a digit is a four-byte form. Any other lead
    // byte starts a two-byte character and both bytes are skipped, so a trail byte is never taken
    // for a lead.
    auto in = [&](size_t i, unsigned lo, unsigned hi) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        return i < s.size() && c >= lo && c <= hi;
    };
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x81 || static_cast<unsigned char>(s[i]) > 0xFE) {
            ++i;
            continue;
        }
        if (i + 3 < s.size() && in(i + 1, 0x30, 0x39) && in(i + 2, 0x81, 0xFE) &&
            in(i + 3, 0x30, 0x39))
            return true;
        i += 2;
    }
    return false;
}

enum TLineKind { lkAscii, lkUtf8, lkOther };

// What a line is: plain ASCII, valid UTF-8 with a multi-byte sequence, or not valid UTF-8.
// cutOffIsValid: a sequence cut off by the end of the line counts as valid (a sample's end).
TLineKind LineKindOf(std::string_view line, bool cutOffIsValid) {
    bool multiByte = false;
    for (size_t i = 0; i < line.size();) {
        int len = Utf8SequenceAt(line, i);
        if (len < 0)
            return cutOffIsValid ? (multiByte ? lkUtf8 : lkAscii) : lkOther;
        if (len == 0)
            return lkOther;
        multiByte |= len > 1;
        i += static_cast<size_t>(len);
    }
    return multiByte ? lkUtf8 : lkAscii;
}

// deMixed gives a descriptive text for messages, not a name iconv accepts. The constructor returns
// for deMixed before it opens anything.
std::string IconvNameOf(TDataEncoding e) {
    switch (e) {
    case deGbk:
        return "GBK";
    case deGb18030:
        return "GB18030";
    case deUtf8:
        return "UTF-8";
    case deMixed:
        return "UTF-8 and " + CodePage::System().IconvName() + ", record by record";
    case deDocument:
        break;
    }
    return CodePage::System().IconvName();
}

} // namespace

// Matched after ASCII lower-casing, so "UTF-8" and "Utf8" both parse. No name yields deDocument
// without Auto.
std::optional<TDataEncodingChoice> ParseDataEncoding(std::string_view name) {
    std::string n = AsciiLower(name);
    if (n == "auto")
        return TDataEncodingChoice{true, deDocument};
    if (n == "gbk" || n == "cp936" || n == "936")
        return TDataEncodingChoice{false, deGbk};
    if (n == "gb18030" || n == "54936")
        return TDataEncodingChoice{false, deGb18030};
    if (n == "utf-8" || n == "utf8" || n == "65001")
        return TDataEncodingChoice{false, deUtf8};
    return std::nullopt;
}

std::string DataEncodingName(TDataEncoding e) {
    return IconvNameOf(e);
}

size_t Utf8BomLength(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Lines end at "\r", "\n" or "\r\n", and the pair counts as one break. A break at the very end
// adds no empty line, and an empty sample has zero lines. Only the final unterminated line may end
// in a cut-off sequence.
TEncodingCensus EncodingCensus(std::string_view sample) {
    TEncodingCensus census;
    for (size_t pos = 0; pos < sample.size();) {
        size_t end = sample.find_first_of("\r\n", pos);
        bool last = end == std::string_view::npos;
        if (last)
            end = sample.size();
        ++census.Lines;
        switch (LineKindOf(sample.substr(pos, end - pos), last)) {
        case lkAscii:
            ++census.Ascii;
            break;
        case lkUtf8:
            ++census.Utf8;
            break;
        case lkOther:
            ++census.Other;
            break;
        }
        if (last)
            break;
        // For example, in "a\r\nb" the first line ends at 1 and the next starts at 3.
        pos = end +
              (sample[end] == '\r' && end + 1 < sample.size() && sample[end + 1] == '\n' ? 2 : 1);
    }
    return census;
}

// The order matters. Mixed is tested first, so Utf8=2 and Other=1 gives deMixed, not UTF-8. A
// byte-order mark alone makes all-ASCII text UTF-8. GB18030 is not chosen when the document code
// page already is GB18030, because deDocument then reads it as it is.
TDataEncoding DetectDataEncoding(std::string_view sample) {
    TEncodingCensus census = EncodingCensus(sample);
    if (census.Utf8 > 0 && census.Other > 0)
        return deMixed;
    if (census.Other == 0 && (census.Utf8 > 0 || Utf8BomLength(sample)))
        return deUtf8;
    if (HasGb18030FourByte(sample) && CodePage::System().IconvName() != "GB18030")
        return deGb18030;
    return deDocument;
}

bool IsUtf8Record(std::string_view record) {
    // Strict, since a record is whole: a sequence cut off at its end makes it not UTF-8.
    return Utf8BomLength(record) > 0 || LineKindOf(record, false) == lkUtf8;
}

TDataEncoding ResolveDataEncoding(const TDataEncodingChoice &choice, std::string_view sample) {
    return choice.Auto ? DetectDataEncoding(sample) : choice.Encoding;
}

std::string TConvertFailure::Describe(const std::string &from, const std::string &to) const {
    if (InvalidInput)
        return "the bytes " + HexBytes(Character) + " at byte " + std::to_string(Offset + 1) +
               " are not valid " + from;
    return "the character \"" + Character + "\" (" + CodePointOf(Character) + ") at byte " +
           std::to_string(Offset + 1) + " has no place in code page " + to;
}

// There are three set-ups. deMixed builds two child converters and opens nothing itself. Data
// already in the document code page (deDocument, or the same iconv name) opens only check_, from
// that code page to UTF-8, to validate bytes. Anything else opens cd_ into the document code page.
TDataConverter::TDataConverter(TDataEncoding from) : from_(from) {
    fromName_ = IconvNameOf(from);
    toName_ = CodePage::System().IconvName();
    if (from == deMixed) {
        utf8Part_ = std::make_unique<TDataConverter>(deUtf8);
        otherPart_ = std::make_unique<TDataConverter>(deDocument);
        return;
    }
    const bool identity = from == deDocument || fromName_ == toName_;
    const std::string &source = identity ? toName_ : fromName_;
    const std::string target = identity ? "UTF-8" : toName_;
    iconv_t cd = iconv_open(target.c_str(), source.c_str());
    if (cd == (iconv_t)-1)
        throw std::runtime_error("Code page conversion not available: " + source + " to " + target);
    (identity ? check_ : cd_) = cd;
}

// The deMixed children close their own descriptors when their unique_ptrs destroy them.
TDataConverter::~TDataConverter() {
    if (cd_)
        iconv_close(static_cast<iconv_t>(cd_));
    if (check_)
        iconv_close(static_cast<iconv_t>(check_));
}

std::string TDataConverter::Direction() const {
    return fromName_ + " to " + toName_;
}

// at is where iconv stopped. To tell bad input from an unmappable character, that one character is
// converted to UTF-8 on its own. If that works, the input was fine and the target lacks the
// character. EINVAL, a sequence cut off by the end of the text, always counts as invalid input.
void TDataConverter::Describe(std::string_view in, size_t at, int err, TConvertFailure *failure) {
    if (!failure)
        return;
    failure->Offset = at;
    failure->Encoding = fromName_;
    // Whether the input is at fault: does the character alone convert to UTF-8?
    std::string_view rest = in.substr(at);
    bool valid = false;
    std::string character;
    if (from_ == deUtf8) {
        int l = Utf8SequenceAt(rest, 0);
        valid = l > 0;
        character = rest.substr(0, valid ? static_cast<size_t>(l) : 1);
    } else {
        // A CodePage built from the data's iconv name gives the character's length; for GBK a lead
        // byte such as 0x81 takes two bytes, at least one byte in any case.
        CodePage source(fromName_);
        std::string_view bytes = rest.substr(0, std::max<size_t>(source.CharLen(rest, 0), 1));
        std::string u = source.ToUtf8(bytes);
        // ToUtf8 does not report failure; it puts U+FFFD in for bad bytes, so finding it marks the
        // bytes invalid.
        valid = !u.empty() && u.find("\xEF\xBF\xBD") == std::string::npos;
        character = valid ? u : std::string(bytes);
    }
    failure->InvalidInput = !valid || err == EINVAL;
    failure->Character = character;
}

// The text as it is, once iconv has read it whole as the document code page.
std::optional<std::string> TDataConverter::Check(std::string_view in, TConvertFailure *failure) {
    iconv_t cd = static_cast<iconv_t>(check_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The output is thrown away, because only iconv's verdict matters. E2BIG just means the
    // scratch buffer filled, so the loop goes on with the input left.
    char scratch[4096];
    char *inp = const_cast<char *>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char *outp = scratch;
        size_t outLeft = sizeof scratch;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != (size_t)-1 || errno == E2BIG)
            continue;
        const int err = errno;
        Describe(in, static_cast<size_t>(inp - in.data()), err, failure);
        // A failure while reading the document code page means bytes not valid in it, so
        // InvalidInput is forced even where Describe's single-character test passed.
        if (failure)
            failure->InvalidInput = true;
        return std::nullopt;
    }
    return std::string(in);
}

std::optional<std::string> TDataConverter::Convert(std::string_view in, TConvertFailure *failure) {
    if (from_ == deMixed) {
        TDataConverter &part = IsUtf8Record(in) ? *utf8Part_ : *otherPart_;
        // A fresh GB18030 converter, and so an iconv_open, is made for each such record.
        if (&part == otherPart_.get() && HasGb18030FourByte(in)) {
            // GB18030's four-byte characters are read as such, not as broken GBK.
            TDataConverter gb18030(deGb18030);
            return gb18030.Convert(in, failure);
        }
        return part.Convert(in, failure);
    }
    // With no cd_ the data is already in the document code page and is only validated through
    // Check.
    if (!cd_)
        return check_ ? Check(in, failure) : std::string(in);
    iconv_t cd = static_cast<iconv_t>(cd_);
    // Resets the shift state left by the previous text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Starts at twice the input plus 16 (100 bytes get 216), and doubles on E2BIG.
    std::string out(in.size() * 2 + 16, '\0');
    char *inp = const_cast<char *>(in.data());
    size_t inLeft = in.size();
    char *outp = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != (size_t)-1)
            break;
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(outp - out.data());
            out.resize(out.size() * 2);
            outp = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // Conversion stops at the first bad character: nothing is replaced, and the caller gets
        // nullopt and the failure.
        Describe(in, static_cast<size_t>(inp - in.data()), errno, failure);
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(outp - out.data()));
    return out;
}

std::string ReadTextFile(const std::string &path, const TDataEncodingChoice &choice) {
    std::string bytes = ReadFileBytes(path);
    // Only the first 65536 bytes decide the encoding.
    TDataEncoding enc = ResolveDataEncoding(choice, std::string_view(bytes).substr(0, 1 << 16));
    if (enc == deMixed)
        enc = deDocument; // a file read whole is in one encoding: the document code page

    std::string_view text(bytes);
    // The byte-order mark is dropped only when the text is read as UTF-8.
    if (enc == deUtf8)
        text.remove_prefix(Utf8BomLength(text));
    TDataConverter converter(enc);
    if (converter.Identity())
        return std::string(text);
    TConvertFailure f;
    auto converted = converter.Convert(text, &f);
    if (converted)
        return std::move(*converted);
    // Name the line and the offset within it.
    std::string_view before = text.substr(0, f.Offset);
    size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    size_t lineStart = before.find_last_of('\n');
    f.Offset -= lineStart == std::string_view::npos ? 0 : lineStart + 1;
    throw EFileError(path + ":" + std::to_string(line) + ": " +
                     f.Describe(DataEncodingName(enc), CodePage::System().IconvName()));
}

} // namespace pressel
