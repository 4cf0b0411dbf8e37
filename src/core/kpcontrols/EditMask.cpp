/*
 * Parses a field's mask text into one item per edited position, then uses that parse twice.
 * ToInputMask rewrites the raw mask character by character into the line editor's syntax.
 * MaskedEditValue walks the parsed items in step with the shown text to rebuild the value. Both
 * re-split the text with SplitMask, so escapes and separators are read the same way in each.
 */
#include "kpcontrols/EditMask.h"

#include <cstring>

namespace pressel {

namespace {

// Splits "mask;flag;blank" at unescaped separators.
std::vector<std::string> SplitMask(std::string_view s) {
    // Starts with one empty part, so an empty text still yields a mask part. An escape is copied
    // with its backslash, which keeps an escaped ";" inside the mask. Once there are three parts
    // no ";" splits any more, so "a;1;x;y" gives the parts "a", "1" and "x;y".
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            parts.back() += s.substr(i, 2);
            ++i;
        } else if (s[i] == ';' && parts.size() < 3) {
            parts.emplace_back();
        } else {
            parts.back() += s[i];
        }
    }
    return parts;
}

size_t Utf8Len(unsigned char c) {
    // The length of a UTF-8 sequence from its lead byte; a continuation or invalid byte counts as
    // one, so the walk always advances.
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

} // namespace

TEditMask ParseEditMask(std::string_view editMask) {
    TEditMask m;
    std::vector<std::string> parts = SplitMask(editMask);
    const std::string &mask = parts[0];
    // Only a flag starting with 0 drops literals; a missing or empty flag keeps them.
    if (parts.size() > 1 && !parts[1].empty() && parts[1][0] == '0')
        m.SaveLiterals = false;
    if (parts.size() > 2 && !parts[2].empty())
        m.Blank = parts[2][0];
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i];
        switch (c) {
        case '\\':
            // A lone backslash at the end adds no position.
            if (i + 1 < mask.size())
                m.Items.push_back({true, mask[++i]});
            break;
        case '!':
            break;
        case '>':
        case '<':
            // The pair "<>" is consumed here as one mark.
            if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>')
                ++i; // case marks take no position
            break;
        case '_':
            m.Items.push_back({true, ' '});
            break;
        case 'L':
        case 'l':
        case 'A':
        case 'a':
        case 'C':
        case 'c':
        case '0':
        case '9':
        case '#':
            m.Items.push_back({false, c});
            break;
        default:
            m.Items.push_back({true, c});
            break;
        }
    }
    return m;
}

std::string ToInputMask(std::string_view editMask) {
    std::vector<std::string> parts = SplitMask(editMask);
    const std::string &mask = parts[0];
    TEditMask m = ParseEditMask(editMask);
    // A mask of marks only, such as "!>", has no positions and gives no input mask.
    if (m.Empty())
        return {};
    static const char *const kQtSpecial = "AaNnXx90DdHhBb#><![]{}\\;";
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i], q = 0;
        switch (c) {
        case 'L':
            q = 'A';
            break;
        case 'l':
            q = 'a';
            break;
        case 'A':
            q = 'N';
            break;
        case 'a':
            q = 'n';
            break;
        case 'C':
            q = 'X';
            break;
        case 'c':
            q = 'x';
            break;
        // The digit kinds swap: a required digit here is 9 in the target syntax and an optional
        // one is 0.
        case '0':
            q = '9';
            break;
        case '9':
            q = '0';
            break;
        case '#':
            q = '#';
            break;
        case '>':
            q = '>';
            break;
        case '!':
            continue;
        case '_':
            out += ' ';
            continue;
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == '>') {
                out += '!';
                ++i;
            } else {
                out += '<';
            }
            continue;
        // An escaped character joins the default path, so it is escaped again only if the target
        // syntax treats it as special.
        case '\\':
            if (i + 1 >= mask.size())
                continue;
            c = mask[++i];
            [[fallthrough]];
        default:
            if (std::strchr(kQtSpecial, c))
                out += '\\';
            out += c;
            continue;
        }
        out += q;
    }
    out += ';';
    // A ";" blank is written as a space, as is a NUL one.
    out += m.Blank == ';' || m.Blank == 0 ? ' ' : m.Blank;
    return out;
}

std::string MaskedEditValue(std::string_view editMask, std::string_view shown) {
    TEditMask m = ParseEditMask(editMask);
    if (m.Empty())
        return std::string(shown);
    // The same substitution as ToInputMask, so the blank compared here is the one the editor was
    // given.
    const char blank = m.Blank == ';' || m.Blank == 0 ? ' ' : m.Blank;
    std::string out;
    size_t pos = 0;
    // Items and shown characters advance together; shown text shorter than the mask ends the value
    // early, and shown characters past the last item are ignored.
    for (const TMaskItem &item : m.Items) {
        if (pos >= shown.size())
            break;
        size_t n = Utf8Len(static_cast<unsigned char>(shown[pos]));
        std::string_view ch = shown.substr(pos, n);
        pos += n;
        if (item.Literal) {
            if (m.SaveLiterals)
                out += ch;
        } else {
            // Only a single-byte character can match the blank. Example: mask "000-00;0;_" showing
            // "12_-4_" gives "12 ", drops "-", adds "4 ", and trimming leaves "12 4".
            out += (ch.size() == 1 && ch[0] == blank) ? std::string(" ") : std::string(ch);
        }
    }
    // Trailing unfilled positions give nothing.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace pressel
