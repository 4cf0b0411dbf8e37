// The edit masks of fields ("mask;save literals;blank", the form stores the text as it
// is) turned into the input mask syntax of the line editor the windows use, and the
// value a masked editor gives back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pressel {

struct TMaskItem {
    bool Literal = false;
    char Char = 0; // the literal, or the mask character
};

struct TEditMask {
    std::vector<TMaskItem> Items; // one per position of the edited text
    bool SaveLiterals = true;
    char Blank = '_';
    bool Empty() const { return Items.empty(); }
};

// Mask characters: L letter, l optional letter, A letter or digit, a optional, C any
// character, c optional, 0 digit, 9 optional digit, # optional digit or sign, > upper
// case, < lower case, <> no conversion, ! leading blanks (ignored), \x literal x, _ a
// blank; anything else is a literal. The separator ";" ends the mask.
TEditMask ParseEditMask(std::string_view editMask);

// The mask as the line editor's input mask: "" for no mask, else the positions with
// their kinds (A letter, N letter or digit, X any, 9 digit, each lower-case when
// optional, # digit or sign), literals escaped where needed, ";" and the blank character.
std::string ToInputMask(std::string_view editMask);

// The value of a masked editor from the text it shows (UTF-8, one character a mask
// position, unfilled positions showing the blank character): unfilled positions become
// blanks, literals are dropped when the mask does not save them. Without a mask the
// text is returned unchanged.
std::string MaskedEditValue(std::string_view editMask, std::string_view shownUtf8);

} // namespace pressel
