// The text form of the component stream, produced from the binary form and turned
// back into it; both directions are loss-free for everything the system writes.
#pragma once
#include "korvanstream/ReadWarnings.h"

#include <string>
#include <string_view>

namespace pressel {

std::string ObjectBinaryToText(std::string_view binary);
// lines, when given, receives where each component and property of the binary stream
// came from in the text.
std::string ObjectTextToBinary(std::string_view text, TStreamLines *lines = nullptr);

// Floating-point text as the text form writes it: general format, at most 15
// significant digits, "." as decimal separator, exponent only for very large or
// very small values.
std::string FormatFloatGeneral(long double v, int precision = 15);

} // namespace pressel
