// Describes a node tree with every published property but events (Tag included), read
// through the accessors: as indented text or as JSON, strings converted to UTF-8.
#pragma once
#include "korvanstream/Component.h"

#include <string>

namespace pressel {

std::string DescribeText(TKorvanStream *root);
std::string DescribeJson(TKorvanStream *root);
// A string between apostrophes, apostrophes doubled, line breaks shown as \r and \n.
std::string TextQuote(const std::string &s);

} // namespace pressel
