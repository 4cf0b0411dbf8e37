// The text form of the component stream, produced from the binary form and turned
// back into it; both directions are loss-free for everything the system writes. Numbers
// are written in the general form of text/FormatFloat.h with "." as decimal separator.
#pragma once
#include "korvanstream/ReadWarnings.h"

#include <string>
#include <string_view>

namespace pressel {

std::string ObjectBinaryToText(std::string_view binary);
// lines, when given, receives where each component and property of the binary stream
// came from in the text.
std::string ObjectTextToBinary(std::string_view text, TStreamLines *lines = nullptr);

} // namespace pressel
