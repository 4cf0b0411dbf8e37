// The locale settings the value-text tests run under: a "." locale, a "," locale and a
// year-first locale, set explicitly so no test depends on the machine.
#pragma once
#include "text/LocaleSettings.h"

namespace pressel::testlocales {

inline TLocaleSettings Dot() {
    return {'.', ',', '/', ':', "M/d/yyyy", "h:nn:ss"};
}
inline TLocaleSettings Comma() {
    return {',', '.', '.', ':', "dd.mm.yyyy", "hh:nn:ss"};
}
inline TLocaleSettings YearFirst() {
    return {'.', ' ', '-', ':', "yyyy-mm-dd", "hh:nn:ss"};
}

} // namespace pressel::testlocales
