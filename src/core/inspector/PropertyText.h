// The text of a property value as the object inspector shows it, and an edited text read
// back into a value of the property's type. Everything here walks the descriptor tables:
// no property is named.
#pragma once
#include "korvanstream/TypeInfo.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pressel {

// The type name the inspector reports for a property ("Integer", "TColor", "String",
// "TFontStyles", "TPicture", ...).
std::string PropTypeName(const TPropInfo &prop);

// A colour as its name ("clRed") where it has one, else as "$" and eight hexadecimal digits.
std::string ColorToText(int32_t color);
// A colour name (letter case ignored) or a number (decimal, or hexadecimal after "$" or
// "0x"). Raises EConvertError "'TEXT' is not a valid integer value" for anything else.
int32_t TextToColor(const std::string &text);

// A set's members as "[fsBold,fsItalic]" and back (names, letter case ignored; unknown
// names raise EConvertError "Invalid property value").
std::string SetToText(const TTypeInfo &setType, int64_t bits);
int64_t TextToSet(const TTypeInfo &setType, const std::string &text);

// The names an enumeration row offers, lowest value first ("False", "True" for Boolean).
std::vector<std::string> EnumChoices(const TPropInfo &prop);

// A row's value text: numbers, enumeration names, colour names, strings as they stand;
// set and class properties as "(" + type name + ")".
std::string PropValueText(const TPersistent *object, const TPropInfo &prop);

// A value read from an edited text, ready to be set on every object.
using TPropValue = std::variant<int64_t, long double, std::string>;

// Reads text as a value of the property's type. Raises EConvertError with the message the
// user sees (the text in the document code page, as every engine message) when the text does not
// fit: "'TEXT' is not a valid integer value",
// "'TEXT' is not a valid floating point value", "Invalid property value" (an unknown
// enumeration name), "Value must be between MIN and MAX" (a number out of the type's
// range). Set and class properties are not read from text (EConvertError).
TPropValue ParsePropValue(const TPropInfo &prop, const std::string &text);
// Sets the value through the property's setter.
void SetPropValue(TPersistent *object, const TPropInfo &prop, const TPropValue &value);

// True for the kinds whose value is written from an edited text.
bool IsTextWritable(const TPropInfo &prop);

} // namespace pressel
