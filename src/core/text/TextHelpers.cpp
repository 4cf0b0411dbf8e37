/*
 * Parses trimmed name=value lines and decimal 32-bit integers, with no locale handling or base
 * prefixes. TryStrToInt32 builds the value in 64 bits and rejects any stray character, and
 * StrToInt32 turns that failure into an EConvertError that quotes the input.
 */
#include "text/TextHelpers.h"

#include "base/Errors.h"
#include "text/CodePage.h"

#include <limits>

namespace pressel {

namespace {

// Every control byte and the space count as blank.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::optional<int32_t> TryStrToInt32(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // An empty string or a lone sign is not a number.
    if (i == s.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // The bound allows one past INT32_MAX so that "-2147483648" parses; "2147483648" passes
        // this check and is rejected once the sign is applied.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

int32_t StrToInt32(std::string_view s) {
    if (auto v = TryStrToInt32(s))
        return *v;
    throw EConvertError("'" + CodePage::System().ToUtf8(s) + "' is not a valid integer value");
}

bool ParseNameValueLine(std::string_view line, std::string &name, std::string &value) {
    size_t eq = line.find('=');
    // A line that starts with '=' has no name and is rejected, but " =x" is accepted with a name
    // that trims to empty.
    if (eq == std::string_view::npos || eq == 0)
        return false;
    name = TrimBlanks(line.substr(0, eq));
    value = TrimBlanks(line.substr(eq + 1));
    return true;
}

} // namespace pressel
