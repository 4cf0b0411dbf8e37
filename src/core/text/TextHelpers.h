// Small text helpers of the settings-like files (split templates, batch logs): trimming,
// decimal integers, name=value lines.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pressel {

// Removes blanks and control characters (bytes 0x00-0x20) at both ends. Bytes of
// double-byte characters are never below 0x40, so they are never trimmed.
std::string_view TrimBlanks(std::string_view s);

// A decimal integer with an optional sign that fits 32 bits, or nothing.
std::optional<int32_t> TryStrToInt32(std::string_view s);
// As TryStrToInt32, raising EConvertError "'TEXT' is not a valid integer value" otherwise.
int32_t StrToInt32(std::string_view s);

// False when the line has no "=" or starts with "="; otherwise name and value are the
// trimmed texts before and after the first "=".
bool ParseNameValueLine(std::string_view line, std::string &name, std::string &value);

} // namespace pressel
