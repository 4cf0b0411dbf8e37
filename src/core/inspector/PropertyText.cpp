/*
 * Converts between property values and the text the inspector shows, by walking each property's
 * type descriptor. PropValueText reads through the getter and formats the value by kind.
 * ParsePropValue reads an edited text back into a TPropValue variant and raises EConvertError when
 * the text does not fit. SetPropValue then writes that variant through the matching setter, so a
 * text can be checked once before any object is changed. Colours and sets have their own
 * converters, between names and numbers and between bracketed name lists and bits.
 */
#include "inspector/PropertyText.h"

#include "base/Errors.h"
#include "korvanstream/Component.h"
#include "text/CodePage.h"
#include "text/FormatFloat.h"
#include "text/TextHelpers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace pressel {

namespace {

// Being noreturn lets callers use it in place of a throw. The message quotes the text as typed,
// before trimming.
[[noreturn]] void NotInteger(const std::string &text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void NotFloat(const std::string &text) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

// A decimal number with an optional sign, or a hexadecimal one after "$" or "0x".
std::optional<int64_t> ReadInteger(std::string_view s) {
    s = TrimBlanks(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The sign is taken before the prefix, so "-$1F" reads as -31, while "$-1F" fails on the '-'.
    if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // No digits left (as in "+" or "$") gives no value, and more than 18 characters after the
    // prefix are refused outright.
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + d;
    }
    return negative ? -v : v;
}

// Gives the limits of the signed and unsigned byte and word ordinal types; any other ordinal type
// is checked against the signed 32-bit range.
void OrdRange(TOrdType t, int64_t &lo, int64_t &hi) {
    switch (t) {
    case otSByte:
        lo = -128, hi = 127;
        break;
    case otUByte:
        lo = 0, hi = 255;
        break;
    case otSWord:
        lo = -32768, hi = 32767;
        break;
    case otUWord:
        lo = 0, hi = 65535;
        break;
    default:
        lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    }
}

// The number of significant digits used for formatting: 7 for single, 15 for double and 18 for any
// other float type.
int PrecisionOf(const TTypeInfo &t) {
    switch (t.FloatType) {
    case ftSingle:
        return 7;
    case ftDouble:
        return 15;
    default:
        return 18;
    }
}

} // namespace

std::string PropTypeName(const TPropInfo &prop) {
    return prop.Type ? prop.Type->Name : std::string();
}

std::string ColorToText(int32_t color) {
    // A value with a registered colour name is shown by that name. Other values show the eight hex
    // digits of their unsigned bit pattern, so -1 shows as "$FFFFFFFF".
    if (const char *name = types::Color.IntToIdent(color))
        return name;
    char b[16];
    std::snprintf(b, sizeof b, "$%08X", static_cast<uint32_t>(color));
    return b;
}

int32_t TextToColor(const std::string &text) {
    int32_t v;
    // Names are tried first, then numbers. The accepted range runs from the int32 minimum to the
    // uint32 maximum, so "$FF000000" is allowed; the cast through uint32 keeps its bit pattern as
    // a negative int32.
    if (types::Color.IdentToInt(std::string(TrimBlanks(text)), v))
        return v;
    std::optional<int64_t> n = ReadInteger(text);
    if (!n || *n < std::numeric_limits<int32_t>::min() ||
        *n > int64_t(std::numeric_limits<uint32_t>::max()))
        NotInteger(text);
    return static_cast<int32_t>(static_cast<uint32_t>(*n));
}

std::string SetToText(const TTypeInfo &setType, int64_t bits) {
    // Bit i stands for names[i], and only the first 64 names can have a bit. For example, bits 5
    // (binary 101) with names fsBold, fsItalic, fsUnderline give "[fsBold,fsUnderline]".
    std::string r = "[";
    const auto &names = setType.ElemType->Names;
    for (size_t i = 0; i < names.size() && i < 64; ++i)
        if (bits & (int64_t(1) << i)) {
            if (r.size() > 1)
                r += ',';
            r += names[i];
        }
    return r + "]";
}

int64_t TextToSet(const TTypeInfo &setType, const std::string &text) {
    std::string_view s = TrimBlanks(text);
    // The brackets are optional: "fsBold, fsItalic" reads the same as "[fsBold,fsItalic]". Empty
    // text or "[]" gives 0.
    if (!s.empty() && s.front() == '[')
        s.remove_prefix(1);
    if (!s.empty() && s.back() == ']')
        s.remove_suffix(1);
    int64_t bits = 0;
    // Each comma-separated name is trimmed and looked up. An empty item, as in "a,,b", fails as an
    // unknown name. Repeating a name sets the same bit only once.
    while (!TrimBlanks(s).empty()) {
        size_t comma = s.find(',');
        std::string name(TrimBlanks(s.substr(0, comma)));
        int i = setType.ElemType->EnumIndex(name);
        if (i < 0)
            throw EConvertError("Invalid property value");
        bits |= int64_t(1) << i;
        if (comma == std::string_view::npos)
            break;
        s.remove_prefix(comma + 1);
    }
    return bits;
}

std::vector<std::string> EnumChoices(const TPropInfo &prop) {
    // Properties that are not enumerations, or that have no type descriptor, offer no choices.
    return prop.Kind == tkEnumeration && prop.Type ? prop.Type->Names : std::vector<std::string>{};
}

std::string PropValueText(const TPersistent *object, const TPropInfo &prop) {
    switch (prop.Kind) {
    case tkInteger: {
        const int64_t v = prop.GetOrd(object);
        // Colour-typed integers use the colour converter. Other integer types may still map a
        // value to an identifier, and only when both fail is the value printed in decimal.
        if (prop.Type == &types::Color)
            return ColorToText(static_cast<int32_t>(v));
        if (const char *id = prop.Type->IntToIdent(static_cast<int32_t>(v)))
            return id;
        return std::to_string(v);
    }
    case tkChar:
        return std::string(1, static_cast<char>(prop.GetOrd(object)));
    case tkEnumeration: {
        const int64_t v = prop.GetOrd(object);
        const auto &names = prop.Type->Names;
        // An ordinal outside the name list is shown as its number rather than indexing past the
        // end of the list.
        return v >= 0 && static_cast<size_t>(v) < names.size() ? names[v] : std::to_string(v);
    }
    case tkFloat:
        return FormatGeneral(prop.GetFloat(object), '.', PrecisionOf(*prop.Type));
    case tkString:
    case tkLString:
        return prop.GetStr(object);
    case tkSet:
    case tkClass:
        // Sets and classes show only their type name in parentheses; IsTextWritable excludes them,
        // so they are never written from text.
        return "(" + PropTypeName(prop) + ")";
    case tkMethod:
        // Method properties show empty text.
        break;
    }
    return {};
}

bool IsTextWritable(const TPropInfo &prop) {
    switch (prop.Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkLString:
        return true;
    default:
        return false;
    }
}

TPropValue ParsePropValue(const TPropInfo &prop, const std::string &text) {
    switch (prop.Kind) {
    case tkInteger: {
        if (prop.Type == &types::Color)
            return int64_t(TextToColor(text));
        int32_t id;
        // The type's identifiers are tried before digits, so an integer type that names its values
        // can be edited by name.
        if (prop.Type->IdentToInt(std::string(TrimBlanks(text)), id))
            return int64_t(id);
        std::optional<int64_t> v = ReadInteger(text);
        // First comes the 32-bit check with the "not a valid integer" message, then the ordinal
        // type's narrower range with the "between" message. For example, 300 for an unsigned byte
        // gives "Value must be between 0 and 255".
        if (!v || *v < std::numeric_limits<int32_t>::min() ||
            *v > std::numeric_limits<int32_t>::max())
            NotInteger(text);
        int64_t lo, hi;
        OrdRange(prop.Type->OrdType, lo, hi);
        if (*v < lo || *v > hi)
            throw EConvertError("Value must be between " + std::to_string(lo) + " and " +
                                std::to_string(hi));
        return *v;
    }
    case tkChar:
        // The text must be exactly one byte, so empty text and multi-byte characters are rejected.
        if (text.size() != 1)
            throw EConvertError("Invalid property value");
        return int64_t(static_cast<unsigned char>(text[0]));
    case tkEnumeration: {
        const int i = prop.Type->EnumIndex(std::string(TrimBlanks(text)));
        if (i < 0)
            throw EConvertError("Invalid property value");
        return int64_t(i);
    }
    case tkFloat: {
        const std::string s(TrimBlanks(text));
        if (s.empty())
            NotFloat(text);
        // The text form of numbers uses "." whatever the locale; "," is taken as well.
        std::string c = s;
        // Commas become points, so "1,5" reads as 1.5. A text with both, such as "1,000.5", then
        // has two points and fails.
        for (char &ch : c)
            if (ch == ',')
                ch = '.';
        // A leading '+' is skipped before from_chars, which does not take it. c cannot be empty
        // here, because s was checked above.
        const char *first = c.c_str() + (c[0] == '+' ? 1 : 0), *last = c.c_str() + c.size();
        double d = 0;
        auto [end, ec] = std::from_chars(first, last, d);
        // The whole text must be consumed, and infinities and NaN are rejected.
        if (ec != std::errc() || end != last || !std::isfinite(d))
            NotFloat(text);
        const long double v = d;
        // Single-precision properties are limited to float's maximum, so "1e39" fails for them
        // while a double property takes it.
        const long double limit = prop.Type->FloatType == ftSingle
                                      ? std::numeric_limits<float>::max()
                                      : std::numeric_limits<double>::max();
        if (std::fabs(v) > limit)
            NotFloat(text);
        // Returned as long double, so SetPropValue picks SetFloat.
        return v;
    }
    case tkString:
    case tkLString:
        return text;
    default:
        throw EConvertError("Invalid property value");
    }
}

void SetPropValue(TPersistent *object, const TPropInfo &prop, const TPropValue &value) {
    // The variant's alternative picks the setter: int64 for every ordinal kind, long double for
    // floats and string for the rest.
    if (const auto *i = std::get_if<int64_t>(&value))
        prop.SetOrd(object, *i);
    else if (const auto *f = std::get_if<long double>(&value))
        prop.SetFloat(object, *f);
    else
        prop.SetStr(object, std::get<std::string>(value));
}

} // namespace pressel
