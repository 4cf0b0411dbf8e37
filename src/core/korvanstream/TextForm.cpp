/*
 * Converts component streams between the binary form (the "TPF0" signature, then one root object
 * record) and the text form of object ... end blocks. BinaryToText walks the binary records
 * recursively and writes indented text with CRLF line ends. TextToBinary tokenizes the text and
 * emits records through a TComponentWriter into its own stream, writing some value types (wide
 * strings, single, date and currency) as raw bytes directly. Both sides refuse to nest objects,
 * lists and collections deeper than kMaxStreamDepth. ObjectBinaryToText and ObjectTextToBinary
 * each run one converter over one input.
 */
#include "korvanstream/TextForm.h"

#include "base/Errors.h"
#include "korvanstream/ComponentStream.h"
#include "text/CodePage.h"
#include "text/FormatFloat.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pressel {

// ---- binary to text ---------------------------------------------------------------------

namespace {

class BinaryToText {
public:
    // The input is copied into a stream that this converter owns, so the caller's buffer need not
    // outlive it.
    explicit BinaryToText(std::string_view b) : s_(std::string(b)) {
        // Binary values double in size as hexadecimal digits; grow the text once.
        out_.reserve(b.size() * 5 / 2 + 4096);
    }

    std::string Run() {
        // An input shorter than the four signature bytes fails here, before any record is read.
        if (s_.Remaining() < 4 || std::memcmp(s_.Data().data(), "TPF0", 4) != 0)
            throw EStreamError("Invalid stream format");
        s_.Seek(4);
        ConvertObject(0);
        return std::move(out_);
    }

private:
    // Two spaces per level. Objects, nested lists, binary lines and long strings each raise level_
    // while their contents are written.
    void Indent() { out_.append(static_cast<size_t>(level_) * 2, ' '); }
    void NewLine() {
        out_ += "\r\n";
        Indent();
    }
    std::string ReadShortStr() {
        uint8_t n = s_.ReadByte();
        return std::string(s_.ReadView(n));
    }
    // The type byte has already been read by the caller. The width follows it as a signed value in
    // host byte order, and any non-integer type is a format error.
    int64_t ReadIntOf(TValueType t) {
        switch (t) {
        case vaInt8: {
            int8_t x;
            s_.Read(&x, 1);
            return x;
        }
        case vaInt16: {
            int16_t x;
            s_.Read(&x, 2);
            return x;
        }
        case vaInt32: {
            int32_t x;
            s_.Read(&x, 4);
            return x;
        }
        case vaInt64: {
            int64_t x;
            s_.Read(&x, 8);
            return x;
        }
        default:
            throw EStreamError("Invalid stream format");
        }
    }
    TValueType ReadType() {
        uint8_t b = s_.ReadByte();
        // Every byte above vaInt64 is rejected, so the switches below only ever see known types.
        if (b > vaInt64)
            throw EStreamError("Invalid stream format");
        return static_cast<TValueType>(b);
    }

    void ConvertObject(int depth) {
        if (depth > kMaxStreamDepth)
            throw EStreamError("Stream read error");
        Indent();
        uint8_t b = s_.PeekByte();
        int flags = 0;
        int64_t pos = 0;
        // A byte whose high nibble is F is a flag prefix, not the length of a class name. Bit 1
        // means inherited, bit 4 inline, and bit 2 says a position integer follows. For example,
        // 0xF3 is inherited with a position.
        if ((b & 0xF0) == 0xF0) {
            s_.ReadByte();
            flags = b & 0x0F;
            if (flags & 2)
                pos = ReadIntOf(ReadType());
        }
        // When both the inherited and inline bits are set, inherited is the one written.
        if (flags & 1)
            out_ += "inherited ";
        else if (flags & 4)
            out_ += "inline ";
        else
            out_ += "object ";
        std::string cls = ReadShortStr();
        std::string name = ReadShortStr();
        // A record with an empty name is written as its class alone, for example "object TKPText".
        // A named record is written as "Label1: TKPText".
        if (!name.empty()) {
            out_ += name;
            out_ += ": ";
        }
        out_ += cls;
        if (flags & 2) {
            out_ += " [";
            out_ += std::to_string(pos);
            out_ += ']';
        }
        out_ += "\r\n";
        ++level_;
        // A zero byte, which would be the length of an empty name, ends the properties; a second
        // zero byte ends the children. Properties keep this object's depth, and children go one
        // level deeper.
        while (s_.PeekByte() != 0)
            ConvertProperty(depth);
        s_.ReadByte();
        while (s_.PeekByte() != 0)
            ConvertObject(depth + 1);
        s_.ReadByte();
        --level_;
        Indent();
        out_ += "end\r\n";
    }

    void ConvertProperty(int depth) {
        std::string name = ReadShortStr();
        Indent();
        out_ += name;
        out_ += " = ";
        ConvertValue(depth);
        out_ += "\r\n";
    }

    // Splits a string into quoted runs and #codes, starting a new line, joined by " +", whenever
    // 64 bytes have been written since the last break. Apostrophes and control bytes are always
    // written as #codes, never doubled inside quotes. For example, 100 letters give a new line, a
    // run of 64 letters, " +", then a line of 36.
    void ConvertString(const std::string &s) {
        constexpr size_t kLineLength = 64;
        size_t L = s.size();
        if (L == 0) {
            out_ += "''";
            return;
        }
        const CodePage &cp = CodePage::System();
        // start marks the byte offsets where a character of the system code page begins, plus the
        // end. The cut below moves back to one of these offsets.
        std::vector<bool> start(L + 1, false);
        for (size_t i = 0; i < L; i += cp.CharLen(s, i))
            start[i] = true;
        start[L] = true;
        ++level_;
        // A string that cannot fit on one line starts on its own line, one level deeper than the
        // property.
        if (L > kLineLength)
            NewLine();
        // i is the next byte to write, and k is the offset where the current line of the string
        // began.
        size_t i = 0, k = 0;
        while (i < L) {
            bool lineBreak = false;
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= ' ' && c != '\'') {
                size_t j = i;
                do {
                    ++i;
                } while (i < L && static_cast<unsigned char>(s[i]) >= ' ' && s[i] != '\'' &&
                         i - k < kLineLength);
                // The run stopped because the line is full, not because it met a special byte, so
                // a break follows it.
                if (i - k >= kLineLength) {
                    lineBreak = true;
                    // Never separate the bytes of a double-byte character.
                    while (i > j + 1 && !start[i])
                        --i;
                }
                out_ += '\'';
                out_.append(s, j, i - j);
                out_ += '\'';
            } else {
                out_ += '#';
                out_ += std::to_string(c);
                ++i;
                if (i - k >= kLineLength)
                    lineBreak = true;
            }
            // No " +" follows the last piece, even when that piece filled its line.
            if (lineBreak && i < L) {
                out_ += " +";
                NewLine();
                k = i;
            }
        }
        --level_;
    }

    // Writes the bytes as uppercase hexadecimal, 32 bytes (64 digits) per line. A value shorter
    // than 32 bytes stays inline, as in {0A1B}. A longer one puts every line on its own row, one
    // level deeper; for example, 40 bytes give one row of 32 and one of 8. The closing brace
    // follows the last digits.
    void ConvertBinary(const std::string_view bytes) {
        static const char *hex = "0123456789ABCDEF";
        out_ += '{';
        ++level_;
        bool multi = bytes.size() >= 32;
        size_t i = 0;
        while (i < bytes.size()) {
            if (multi)
                NewLine();
            size_t n = std::min<size_t>(32, bytes.size() - i);
            for (size_t k = 0; k < n; ++k) {
                unsigned char c = static_cast<unsigned char>(bytes[i + k]);
                out_ += hex[c >> 4];
                out_ += hex[c & 15];
            }
            i += n;
        }
        --level_;
        out_ += '}';
    }

    void ConvertValue(int depth) {
        if (depth > kMaxStreamDepth)
            throw EStreamError("Stream read error");
        TValueType t = ReadType();
        switch (t) {
        // Each item of a list starts on its own line one level deeper, and the closing parenthesis
        // follows the last item.
        case vaList:
            out_ += '(';
            ++level_;
            while (s_.PeekByte() != 0) {
                NewLine();
                ConvertValue(depth + 1);
            }
            s_.ReadByte();
            --level_;
            out_ += ')';
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            out_ += std::to_string(ReadIntOf(t));
            break;
        case vaExtended:
            out_ += FormatGeneral(ReadExtended(s_), '.');
            break;
        case vaSingle: {
            float x;
            s_.Read(&x, 4);
            // The suffixes s, d and c keep the stored type, so the text tokenizer can write the
            // same type back.
            out_ += FormatGeneral(x, '.') + "s";
            break;
        }
        case vaDate: {
            double x;
            s_.Read(&x, 8);
            out_ += FormatGeneral(x, '.') + "d";
            break;
        }
        case vaCurrency: {
            int64_t x;
            s_.Read(&x, 8);
            // Currency is stored as an integer scaled by 10000. For example, 12345 is printed as
            // 1.2345c.
            out_ += FormatGeneral(static_cast<long double>(x) / 10000, '.') + "c";
            break;
        }
        case vaString:
            ConvertString(ReadShortStr());
            break;
        case vaLString: {
            uint32_t n;
            s_.Read(&n, 4);
            ConvertString(std::string(s_.ReadView(n)));
            break;
        }
        case vaWString: {
            uint32_t n;
            s_.Read(&n, 4);
            // n counts 16-bit units. Comparing it with half of the bytes remaining rejects a
            // length too large for the data before n * 2 is used.
            if (n > s_.Remaining() / 2)
                throw EStreamError("Stream read error");
            std::string_view raw = s_.ReadView(size_t(n) * 2);
            if (n == 0) {
                out_ += "''";
                break;
            }
            // Wide strings: printable ASCII runs quoted, everything else as #code.
            bool inQuote = false;
            for (size_t i = 0; i + 1 < raw.size(); i += 2) {
                // Each unit is stored low byte first. Units outside printable ASCII, and
                // apostrophes, become #codes, and a surrogate pair comes out as two #codes. No
                // line splitting is done here.
                unsigned c = uint8_t(raw[i]) | (unsigned(uint8_t(raw[i + 1])) << 8);
                if (c >= 32 && c < 127 && c != '\'') {
                    if (!inQuote) {
                        out_ += '\'';
                        inQuote = true;
                    }
                    out_ += static_cast<char>(c);
                } else {
                    if (inQuote) {
                        out_ += '\'';
                        inQuote = false;
                    }
                    out_ += '#';
                    out_ += std::to_string(c);
                }
            }
            if (inQuote)
                out_ += '\'';
            break;
        }
        case vaIdent:
            out_ += ReadShortStr();
            break;
        case vaFalse:
            out_ += "False";
            break;
        case vaTrue:
            out_ += "True";
            break;
        case vaNil:
            out_ += "nil";
            break;
        // A null value and nil are both written as nil.
        case vaNull:
            out_ += "nil";
            break;
        case vaBinary: {
            uint32_t n;
            s_.Read(&n, 4);
            ConvertBinary(s_.ReadView(n));
            break;
        }
        case vaSet: {
            out_ += '[';
            bool first = true;
            for (;;) {
                // Set members are short strings, and the first empty one ends the set.
                std::string m = ReadShortStr();
                if (m.empty())
                    break;
                if (!first)
                    out_ += ", ";
                out_ += m;
                first = false;
            }
            out_ += ']';
            break;
        }
        case vaCollection:
            out_ += '<';
            ++level_;
            while (s_.PeekByte() != 0) {
                NewLine();
                out_ += "item";
                uint8_t k = s_.PeekByte();
                // Only an Int8, Int16 or Int32 type byte in front of an item is read as its index,
                // shown as "item [n]". Each item must then open a list of properties that ends
                // with a zero byte.
                if (k == vaInt8 || k == vaInt16 || k == vaInt32) {
                    out_ += " [";
                    out_ += std::to_string(ReadIntOf(ReadType()));
                    out_ += ']';
                }
                out_ += "\r\n";
                if (ReadType() != vaList)
                    throw EStreamError("Invalid stream format");
                ++level_;
                while (s_.PeekByte() != 0)
                    ConvertProperty(depth + 1);
                s_.ReadByte();
                --level_;
                Indent();
                out_ += "end";
            }
            s_.ReadByte();
            --level_;
            out_ += '>';
            break;
        }
    }

    TMemoryStream s_;
    std::string out_;
    int level_ = 0;
};

// ---- text to binary ---------------------------------------------------------------------

enum TokenKind { tkEOF, tkSymbol, tkStr, tkWStr, tkInt, tkFloatTok, tkChar };

class TextToBinary {
public:
    // t_ only views the text, so the text must outlive the converter. w_ writes into out_.
    explicit TextToBinary(std::string_view t) : t_(t), w_(out_) {}

    std::string Run() {
        // Next reads the first token ahead of time. Each converter below expects the current token
        // to be its first one, and leaves the token that follows it as the current token.
        Next();
        w_.WriteSignature();
        ConvertObject(0);
        return std::move(out_.Data());
    }

private:
    [[noreturn]] void Error(const std::string &msg) {
        // line_ counts the newlines passed so far, so the message names the line that holds the
        // token being read.
        throw EStreamError(msg + " on line " + std::to_string(line_));
    }

    void SkipBlanks() {
        // Every byte up to and including the space counts as blank, so CR, tab and other control
        // bytes are all skipped.
        while (p_ < t_.size() && static_cast<unsigned char>(t_[p_]) <= ' ') {
            if (t_[p_] == '\n')
                ++line_;
            ++p_;
        }
    }

    static bool IsIdentStart(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

    void Next() {
        SkipBlanks();
        tokText_.clear();
        wide_.clear();
        if (p_ >= t_.size()) {
            tok_ = tkEOF;
            return;
        }
        char c = t_[p_];
        // Identifiers are plain ASCII letters, digits and underscores. A dotted property name
        // comes in as several tokens, and ConvertProperty joins them.
        if (IsIdentStart(c)) {
            size_t s = p_;
            while (p_ < t_.size() && IsIdentChar(t_[p_]))
                ++p_;
            tokText_ = std::string(t_.substr(s, p_ - s));
            tok_ = tkSymbol;
        } else if (c == '\'' || c == '#') {
            bool isWide = false;
            std::vector<uint32_t> codes; // byte values, or wide code units
            // Quoted parts and #codes with nothing between them form one token, for example
            // 'ab'#13#10'cd'. A blank between them ends the token.
            while (p_ < t_.size() && (t_[p_] == '\'' || t_[p_] == '#')) {
                if (t_[p_] == '#') {
                    ++p_;
                    uint32_t v = 0;
                    size_t s = p_;
                    while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') {
                        v = v * 10 + (t_[p_] - '0');
                        // Checked on every digit, so a long run of digits stops at the first value
                        // above 0xFFFF instead of overflowing.
                        if (v > 0xFFFF)
                            Error("Invalid string constant");
                        ++p_;
                    }
                    if (p_ == s)
                        Error("Invalid string constant");
                    if (v >= 256)
                        isWide = true;
                    // The high bit tells a #code apart from a quoted byte. A narrow token drops it
                    // with the & 0xFF below, and a wide token uses it to choose the conversion.
                    codes.push_back(v | 0x80000000u); // marks a #code
                } else {
                    ++p_;
                    for (;;) {
                        if (p_ >= t_.size() || t_[p_] == '\r' || t_[p_] == '\n')
                            Error("Invalid string constant");
                        if (t_[p_] == '\'') {
                            if (p_ + 1 < t_.size() && t_[p_ + 1] == '\'') {
                                codes.push_back('\'');
                                p_ += 2;
                                continue;
                            }
                            ++p_;
                            break;
                        }
                        codes.push_back(static_cast<unsigned char>(t_[p_]));
                        ++p_;
                    }
                }
            }
            if (!isWide) {
                for (uint32_t v : codes)
                    tokText_ += static_cast<char>(v & 0xFF);
                tok_ = tkStr;
            } else {
                // Quoted runs are bytes in the code page; #codes are UTF-16 units.
                std::string run;
                auto flush = [&] {
                    if (run.empty())
                        return;
                    std::string u8 = CodePage::System().ToUtf8(run);
                    AppendUtf8AsUtf16(u8);
                    run.clear();
                };
                for (uint32_t v : codes) {
                    if (v & 0x80000000u) {
                        flush();
                        wide_.push_back(static_cast<uint16_t>(v & 0xFFFF));
                    } else {
                        run += static_cast<char>(v);
                    }
                }
                flush();
                tok_ = tkWStr;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t s = p_;
            ++p_;
            while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9')
                ++p_;
            tok_ = tkInt;
            // The check that the byte is not zero is needed because strchr also finds the
            // terminating zero, which would make a '\0' byte in the text match.
            while (p_ < t_.size() && (std::strchr("0123456789.eE+-", t_[p_]) && t_[p_] != 0)) {
                ++p_;
                tok_ = tkFloatTok;
            }
            tokText_ = std::string(t_.substr(s, p_ - s));
            floatType_ = 0;
            // A c, d or s suffix makes even a whole number a float token; for example, 5s becomes
            // a single 5. The suffix is lowercased with | 0x20 and removed from the token text.
            if (p_ < t_.size() && std::strchr("cCdDsS", t_[p_]) && t_[p_] != 0) {
                tok_ = tkFloatTok;
                floatType_ = static_cast<char>(t_[p_] | 0x20);
                ++p_;
            }
        } else if (c == '$') {
            size_t s = ++p_;
            while (p_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[p_])))
                ++p_;
            std::string hexs(t_.substr(s, p_ - s));
            if (hexs.empty() || hexs.size() > 16)
                Error("Invalid property value");
            // Up to 16 hex digits are read as unsigned and then cast, so $FFFFFFFFFFFFFFFF becomes
            // -1. The value is stored in decimal so ParseInt reads it like any other integer.
            tokText_ = std::to_string(static_cast<int64_t>(std::stoull(hexs, nullptr, 16)));
            tok_ = tkInt;
        } else {
            tok_ = tkChar;
            tokText_ = std::string(1, c);
            ++p_;
        }
    }

    void AppendUtf8AsUtf16(const std::string &u8) {
        for (size_t i = 0; i < u8.size();) {
            unsigned char c = u8[i];
            uint32_t cp;
            // The sequence length comes from the lead byte alone. A sequence cut short at the end
            // of the input is dropped.
            size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (i + n > u8.size())
                break;
            if (n == 1)
                cp = c;
            else if (n == 2)
                cp = ((c & 31) << 6) | (u8[i + 1] & 63);
            else if (n == 3)
                cp = ((c & 15) << 12) | ((u8[i + 1] & 63) << 6) | (u8[i + 2] & 63);
            else
                cp = ((c & 7) << 18) | ((u8[i + 1] & 63) << 12) | ((u8[i + 2] & 63) << 6) |
                     (u8[i + 3] & 63);
            i += n;
            // Code points above the BMP become a surrogate pair. For example, U+1F600 minus
            // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                wide_.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
                wide_.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                wide_.push_back(static_cast<uint16_t>(cp));
            }
        }
    }

    bool SymbolIs(const char *s) const {
        // Keywords match in any case, so Object, END and Inherited are accepted.
        return tok_ == tkSymbol && SameTextIgnoreCase(tokText_, s);
    }
    bool CharIs(char c) const { return tok_ == tkChar && tokText_[0] == c; }
    void CheckChar(char c) {
        if (!CharIs(c))
            Error(std::string("'") + c + "' expected");
    }
    std::string CheckSymbol() {
        if (tok_ != tkSymbol)
            Error("Identifier expected");
        return tokText_;
    }

    void ConvertObject(int depth) {
        if (depth > kMaxStreamDepth)
            Error("Invalid property value");
        int flags = 0;
        if (SymbolIs("inherited"))
            flags = 1;
        else if (SymbolIs("inline"))
            flags = 4;
        else if (!SymbolIs("object"))
            Error("Identifier expected");
        Next();
        std::string name = CheckSymbol();
        std::string cls;
        Next();
        // "Name: Class" gives a named record. A lone symbol is the class, and the name is left
        // empty.
        if (CharIs(':')) {
            Next();
            cls = CheckSymbol();
            Next();
        } else {
            cls = name;
            name.clear();
        }
        int64_t pos = 0;
        if (CharIs('[')) {
            Next();
            if (tok_ != tkInt)
                Error("Invalid property value");
            pos = ParseInt();
            Next();
            CheckChar(']');
            Next();
            flags |= 2;
        }
        // The prefix byte is written only when a flag is set, which matches BinaryToText treating
        // any other first byte as the length of the class name.
        if (flags) {
            out_.WriteByte(static_cast<uint8_t>(0xF0 | flags));
            if (flags & 2)
                w_.WriteInteger(pos);
        }
        if (cls.size() > 255 || name.size() > 255)
            Error("Invalid property value");
        w_.WriteShortStr(cls);
        w_.WriteShortStr(name);
        // Properties run until end or the keyword of a nested object, so all properties must come
        // before the first child.
        while (!(SymbolIs("end") || SymbolIs("object") || SymbolIs("inherited") ||
                 SymbolIs("inline"))) {
            if (tok_ == tkEOF)
                Error("Identifier expected");
            ConvertProperty(depth);
        }
        out_.WriteByte(0);
        while (!SymbolIs("end")) {
            if (tok_ == tkEOF)
                Error("Identifier expected");
            ConvertObject(depth + 1);
        }
        out_.WriteByte(0);
        Next();
    }

    void ConvertProperty(int depth) {
        std::string name = CheckSymbol();
        Next();
        // Dotted paths such as Font.Name become one property name, limited to 255 bytes like every
        // short string.
        while (CharIs('.')) {
            Next();
            name += '.';
            name += CheckSymbol();
            Next();
        }
        if (name.size() > 255)
            Error("Invalid property value");
        w_.WritePropName(name);
        CheckChar('=');
        Next();
        ConvertValue(depth);
    }

    int64_t ParseInt() {
        int64_t v = 0;
        // The whole token must be a decimal number that fits in int64_t. A lone minus sign, or a
        // value out of range, is an error.
        auto r = std::from_chars(tokText_.data(), tokText_.data() + tokText_.size(), v);
        if (r.ec != std::errc() || r.ptr != tokText_.data() + tokText_.size())
            Error("Invalid property value");
        return v;
    }

    void ConvertValue(int depth) {
        if (depth > kMaxStreamDepth)
            Error("Invalid property value");
        switch (tok_) {
        case tkStr:
        case tkWStr: {
            // Pieces joined by "+"; any wide piece makes the whole string wide.
            struct Piece {
                bool wide;
                std::string narrow;
                std::vector<uint16_t> units;
            };
            std::vector<Piece> pieces;
            bool anyWide = false;
            for (;;) {
                if (tok_ == tkStr)
                    pieces.push_back({false, tokText_, {}});
                else if (tok_ == tkWStr) {
                    pieces.push_back({true, {}, wide_});
                    anyWide = true;
                } else
                    Error("Invalid string constant");
                Next();
                if (!CharIs('+'))
                    break;
                Next();
            }
            // Without wide pieces, the joined bytes are written as an ordinary string. Otherwise
            // each narrow piece goes through the code page and UTF-8 into UTF-16 units, and the
            // whole value is written as a wide string: a 32-bit unit count, then the units in host
            // byte order.
            if (!anyWide) {
                std::string s;
                for (auto &pc : pieces)
                    s += pc.narrow;
                w_.WriteString(s);
            } else {
                std::vector<uint16_t> w;
                for (auto &pc : pieces) {
                    if (pc.wide) {
                        w.insert(w.end(), pc.units.begin(), pc.units.end());
                        continue;
                    }
                    wide_.clear();
                    AppendUtf8AsUtf16(CodePage::System().ToUtf8(pc.narrow));
                    w.insert(w.end(), wide_.begin(), wide_.end());
                }
                out_.WriteByte(vaWString);
                uint32_t n = static_cast<uint32_t>(w.size());
                out_.Write(&n, 4);
                for (uint16_t u : w)
                    out_.Write(&u, 2);
            }
            return;
        }
        case tkSymbol:
            if (tokText_.size() > 255)
                Error("Invalid property value");
            w_.WriteIdent(tokText_);
            Next();
            return;
        case tkInt:
            w_.WriteInteger(ParseInt());
            Next();
            return;
        case tkFloatTok: {
            long double v = 0;
            auto r = std::from_chars(tokText_.data(), tokText_.data() + tokText_.size(), v);
            if (r.ec != std::errc() || r.ptr != tokText_.data() + tokText_.size())
                Error("Invalid property value");
            if (floatType_ == 's') {
                out_.WriteByte(vaSingle);
                float f = static_cast<float>(v);
                out_.Write(&f, 4);
            } else if (floatType_ == 'd') {
                out_.WriteByte(vaDate);
                double d = static_cast<double>(v);
                out_.Write(&d, 8);
            } else if (floatType_ == 'c') {
                out_.WriteByte(vaCurrency);
                // Currency is rounded to the nearest ten-thousandth. For example, 1.2345c is
                // stored as 12345.
                int64_t c = static_cast<int64_t>(std::llround(v * 10000));
                out_.Write(&c, 8);
            } else {
                w_.WriteFloat(v);
            }
            Next();
            return;
        }
        case tkChar:
            break;
        default:
            Error("Invalid property value");
        }
        char c = tokText_[0];
        if (c == '[') {
            Next();
            // Members are written as short strings, and a zero byte (an empty name) ends the set,
            // so an empty set [] is just the type byte and the zero.
            out_.WriteByte(vaSet);
            if (!CharIs(']')) {
                for (;;) {
                    std::string m = CheckSymbol();
                    if (m.size() > 255)
                        Error("Invalid property value");
                    w_.WriteShortStr(m);
                    Next();
                    if (CharIs(']'))
                        break;
                    CheckChar(',');
                    Next();
                }
            }
            out_.WriteByte(0);
            Next();
        } else if (c == '(') {
            Next();
            out_.WriteByte(vaList);
            while (!CharIs(')')) {
                if (tok_ == tkEOF)
                    Error("Invalid property value");
                ConvertValue(depth + 1);
            }
            out_.WriteByte(0);
            Next();
        } else if (c == '{') {
            // Hexadecimal digits up to "}", blanks allowed between them.
            std::string bytes;
            int nib = -1;
            for (;;) {
                if (p_ >= t_.size())
                    Error("Invalid binary value");
                char h = t_[p_++];
                if (h == '}')
                    break;
                if (h == '\n') {
                    ++line_;
                    continue;
                }
                if (static_cast<unsigned char>(h) <= ' ')
                    continue;
                int d;
                if (h >= '0' && h <= '9')
                    d = h - '0';
                else if (h >= 'A' && h <= 'F')
                    d = h - 'A' + 10;
                else if (h >= 'a' && h <= 'f')
                    d = h - 'a' + 10;
                else
                    Error("Invalid binary value");
                if (nib < 0)
                    nib = d;
                else {
                    bytes += static_cast<char>(nib * 16 + d);
                    nib = -1;
                }
            }
            // An odd number of digits leaves half a byte over and is rejected.
            if (nib >= 0)
                Error("Invalid binary value");
            w_.WriteBinary(bytes);
            Next();
        } else if (c == '<') {
            Next();
            out_.WriteByte(vaCollection);
            while (!CharIs('>')) {
                if (!SymbolIs("item"))
                    Error("Identifier expected");
                Next();
                // An item may start with [n]. Its index is written before the list of its
                // properties, which ends with a zero byte, and another zero byte ends the whole
                // collection.
                if (CharIs('[')) {
                    Next();
                    if (tok_ != tkInt)
                        Error("Invalid property value");
                    w_.WriteInteger(ParseInt());
                    Next();
                    CheckChar(']');
                    Next();
                }
                out_.WriteByte(vaList);
                while (!SymbolIs("end")) {
                    if (tok_ == tkEOF)
                        Error("Identifier expected");
                    ConvertProperty(depth + 1);
                }
                out_.WriteByte(0);
                Next();
            }
            out_.WriteByte(0);
            Next();
        } else {
            Error("Invalid property value");
        }
    }

    std::string_view t_;
    size_t p_ = 0;
    int line_ = 1;
    TokenKind tok_ = tkEOF;
    std::string tokText_;
    std::vector<uint16_t> wide_;
    // Zero for an unsuffixed number; otherwise c, d or s, lowercased.
    char floatType_ = 0;
    TMemoryStream out_;
    // Declared after out_, so out_ is already constructed when w_ binds to it.
    TComponentWriter w_;
};

} // namespace

std::string ObjectBinaryToText(std::string_view binary) {
    return BinaryToText(binary).Run();
}

std::string ObjectTextToBinary(std::string_view text) {
    return TextToBinary(text).Run();
}

} // namespace pressel
