// The value rules of data fields as free functions over plain inputs: how each field
// format turns numbers, dates, check marks and typed text into the shown text Data and
// back, the defaults a change of format brings, and the evaluation of one computed
// field's expression over the other fields.
//
// Wiring into TKPField (kind = static_cast<TFieldKind>(Format), ls = TLocaleSettings::Current()):
//   AsBoolean read            FieldAsBoolean(Data)
//   AsBoolean write (v)       group step for v, then Data := FieldBooleanData(v)
//   AsFloat read              FieldAsFloat(kind, Data)
//   AsFloat write (x)         Data := FieldFloatData(kind, x, DisplayFormat, ShowZero)
//   AsInteger read / write    FieldAsInteger(kind, Data) / Data := FieldIntegerData(n, ShowZero)
//   AsDateTime read / write   FieldAsDateTime(Data) / Data := FieldDateTimeData(d, DisplayFormat)
//   AsString read             Data
//   AsString write (s)        if (auto d = FieldStringData(kind, s, DisplayFormat, ShowZero))
//                                 Data := *d;
//   percent editor commit     same with FieldPercentEditorData(text, DisplayFormat, ShowZero)
//   FieldReference            FieldReference(FieldName)
//   Format setter             FieldFormatDefaults(kind) gives DisplayFormat, EditMask and
//                             whether to apply the check box look
//
// Wiring into TKPEngine::CalculateExpressions:
//   names := AsciiLower(FieldName) of every field in field order; stop when no field has
//   an Expression. BeginUpdate (EndUpdate also on the way out of an exception). For each
//   field F with a non-empty Expression:
//     auto v = EvaluateFieldExpression(F.Expression, F.FieldName, names,
//         [&](const std::string &n) { TKPField *r = FieldByName(n);
//                                     return FieldNumberText(kindOf(r), r->Data); });
//     if (v) F.AsFloat = *v;
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kpParser/ExpressionError.h"
#include "text/LocaleSettings.h"

namespace pressel {

// Field formats in the order of their stored ordinal.
enum class TFieldKind : uint8_t {
    Text,
    Integer,
    Float,
    Percent,
    Date,
    Checkbox,
    Combobox,
    Combolist,
    Memo,
};

// True when Data is "true" in any letter case.
bool FieldAsBoolean(std::string_view data);
// "True" or "False".
std::string FieldBooleanData(bool value);

// Data reduced to its digits, "-" and the decimal separator, read as a number; 0 when
// that fails. For percent fields a result above 0 is taken as percent units (12.5 ->
// 0.125).
long double FieldAsFloat(TFieldKind kind, std::string_view data,
                         const TLocaleSettings &ls = TLocaleSettings::Current());
// FieldAsFloat rounded to the nearest integer (halves to even); 0 outside 32 bits.
int32_t FieldAsInteger(TFieldKind kind, std::string_view data,
                       const TLocaleSettings &ls = TLocaleSettings::Current());
// Data read as a date-time; 0 when it is not one.
double FieldAsDateTime(std::string_view data,
                       const TLocaleSettings &ls = TLocaleSettings::Current());

// The Data of a number: empty for 0 without showZero; percent fields show x * 100;
// formatted with the display pattern (an empty one gives the general form).
std::string FieldFloatData(TFieldKind kind, long double x, std::string_view displayFormat,
                           bool showZero, const TLocaleSettings &ls = TLocaleSettings::Current());
// The decimal digits of n, or empty for 0 without showZero.
std::string FieldIntegerData(int32_t n, bool showZero);
// d formatted with the display pattern, or empty for day 0.
std::string FieldDateTimeData(double d, std::string_view displayFormat,
                              const TLocaleSettings &ls = TLocaleSettings::Current());

// The new Data when text is assigned to a field of the given format, or nothing when
// Data stays as it is (a number or date that cannot be read). Integer fields take 0 for
// unreadable text. Blank text (for date fields also text of nothing but separators, what
// an emptied masked editor holds) clears number and date fields.
std::optional<std::string> FieldStringData(TFieldKind kind, std::string_view text,
                                           std::string_view displayFormat, bool showZero,
                                           const TLocaleSettings &ls = TLocaleSettings::Current());
// A percent editor's text is in percent units: read, divided by 100 and stored as a
// fraction; nothing when it is not a number (blank text clears the field).
std::optional<std::string>
FieldPercentEditorData(std::string_view text, std::string_view displayFormat, bool showZero,
                       const TLocaleSettings &ls = TLocaleSettings::Current());

// What a change of Format brings outside loading. Number fields get "#.00" in every
// locale: the pattern's "." is where the locale's separator is written.
struct TFieldFormatDefaults {
    std::string DisplayFormat;
    std::optional<std::string> EditMask; // set when the format decides the edit mask
    bool CheckboxLook = false;           // PenStyle psSolid, PenWidth 2, Autosize true
};
TFieldFormatDefaults FieldFormatDefaults(TFieldKind kind,
                                         const TLocaleSettings &ls = TLocaleSettings::Current());

// "<" + name + ">": how expressions and design views refer to a field.
std::string FieldReference(std::string_view fieldName);

// The text a reference to a field is replaced by in an expression: "0" for an empty
// Data, else the field's number in the general form, always with "." as the decimal
// point (the only one expressions know) and in parentheses when negative (so that
// "a-b" stays valid for a negative b).
std::string FieldNumberText(TFieldKind kind, std::string_view data,
                            const TLocaleSettings &ls = TLocaleSettings::Current());

// Evaluates one computed field's expression: lower-cases it, replaces every "<n>" for
// each n of lowerNames (in their order) that occurs by numberTextOf(n), and parses the
// result. Returns the value, or nothing after a calculation error or a bad number
// literal. A syntax error raises EKPExpressionError
// "Expression error <code> in "<fieldName>" <expression>".
std::optional<long double> EvaluateFieldExpression(
    std::string_view expression, std::string_view fieldName,
    const std::vector<std::string> &lowerNames,
    const std::function<std::string(const std::string &lowerName)> &numberTextOf);

} // namespace pressel
