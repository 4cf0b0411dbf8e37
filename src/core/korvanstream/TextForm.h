// The text form of the component stream, produced from the binary form and turned
// back into it; both directions are loss-free for everything the system writes. Numbers
// are written in the general form of text/FormatFloat.h with "." as decimal separator.
#pragma once
#include <string>
#include <string_view>

namespace pressel {

std::string ObjectBinaryToText(std::string_view binary);
std::string ObjectTextToBinary(std::string_view text);

} // namespace pressel
