/*
 * Renders a node tree as indented plain text or as JSON, one entry per published property that is
 * not an event, each value read through its descriptor's accessors. DescribeText and DescribeJson
 * start the recursive Text or Json walk at level 0. Both walks call Value to turn one property
 * into text. JsonString escapes every string placed in JSON, and TextQuote quotes strings in the
 * plain form.
 */
#include "korvanstream/Describe.h"

#include "picture/Picture.h"
#include "text/CodePage.h"
#include "text/FormatFloat.h"

#include <cstdio>

namespace pressel {

namespace {

std::string JsonString(const std::string &utf8) {
    std::string r = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"':
            r += "\\\"";
            break;
        case '\\':
            r += "\\\\";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\t':
            r += "\\t";
            break;
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                r += b;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r + "\"";
}

// A property value: JSON text when json, else plain text.
std::string Value(TPersistent *node, const TPropInfo &p, bool json) {
    switch (p.Kind) {
    case tkInteger:
    case tkChar: {
        // Integer and char values that the type can name through IntToIdent are shown by that
        // identifier; all other values are shown as decimal numbers.
        int64_t v = p.GetOrd(node);
        if (const char *id = p.Type->IntToIdent(static_cast<int32_t>(v)))
            return json ? JsonString(id) : std::string(id);
        return std::to_string(v);
    }
    case tkEnumeration: {
        int64_t v = p.GetOrd(node);
        // Boolean is an enumeration, but it is printed as the bare JSON literals true and false in
        // both forms.
        if (p.Type == &types::Boolean)
            return v ? "true" : "false";
        // An ordinal outside the type's name list, negative or too large, falls back to its number
        // instead of indexing past Names.
        std::string name = v >= 0 && static_cast<size_t>(v) < p.Type->Names.size()
                               ? p.Type->Names[v]
                               : std::to_string(v);
        return json ? JsonString(name) : name;
    }
    case tkSet: {
        int64_t bits = p.GetOrd(node);
        std::string r = "[";
        bool first = true;
        const auto &names = p.Type->ElemType->Names;
        // Bit i stands for element name i, and only the first 64 names can be tested in an
        // int64_t. For example, bits 5 with names A, B, C gives "[A, C]".
        for (size_t i = 0; i < names.size() && i < 64; ++i)
            if (bits & (int64_t(1) << i)) {
                if (!first)
                    r += ", ";
                r += json ? JsonString(names[i]) : names[i];
                first = false;
            }
        return r + "]";
    }
    case tkFloat:
        return FormatGeneral(p.GetFloat(node), '.');
    case tkString:
    case tkLString: {
        // String properties hold code-page bytes and are converted to UTF-8 before any quoting, so
        // both forms carry UTF-8.
        std::string u = CodePage::System().ToUtf8(p.GetStr(node));
        return json ? JsonString(u) : TextQuote(u);
    }
    case tkClass: {
        // Only picture properties have a class-kind getter here. A descriptor without GetPicture,
        // or an empty picture, is shown as null in JSON and as (none) in text.
        TPicture *pic = p.GetPicture ? p.GetPicture(node) : nullptr;
        if (!pic || pic->Empty())
            return json ? "null" : "(none)";
        if (json)
            return "{\"class\": " + JsonString(pic->GraphicClass()) +
                   ", \"width\": " + std::to_string(pic->Width()) +
                   ", \"height\": " + std::to_string(pic->Height()) + "}";
        return pic->GraphicClass() + " " + std::to_string(pic->Width()) + "x" +
               std::to_string(pic->Height());
    }
    case tkMethod:
        break;
    }
    // Events and any kind not handled above give null in JSON and an empty value in text.
    return json ? "null" : "";
}

void Text(TKorvanStream *node, int level, std::string &out) {
    // Each level indents by two spaces, and a node's properties sit two more spaces in, under its
    // class name.
    std::string indent(static_cast<size_t>(level) * 2, ' ');
    out += indent + node->ClassName() + "\n";
    for (const auto &p : node->Props()) {
        if (p.Kind == tkMethod)
            continue;
        out += indent + "  " + p.Name + " = " + Value(node, p, false) + "\n";
    }
    for (int i = 0; i < node->ChildCount(); ++i)
        Text(node->Child(i), level + 1, out);
}

void Json(TKorvanStream *node, int level, std::string &out) {
    std::string in(static_cast<size_t>(level) * 2, ' ');
    // The node's properties and its children are written on one line. Each child then starts on
    // its own line, indented two spaces past this node.
    out += "{\"class\": " + JsonString(node->ClassName()) + ", \"props\": {";
    bool first = true;
    for (const auto &p : node->Props()) {
        if (p.Kind == tkMethod)
            continue;
        out += first ? "" : ", ";
        out += JsonString(p.Name) + ": " + Value(node, p, true);
        first = false;
    }
    out += "}, \"children\": [";
    for (int i = 0; i < node->ChildCount(); ++i) {
        out += i ? ",\n" : "\n";
        out += in + "  ";
        Json(node->Child(i), level + 1, out);
    }
    // The closing bracket moves to its own line, at this node's indent, only when at least one
    // child was written; a node without children ends with "[]}".
    if (node->ChildCount())
        out += "\n" + in;
    out += "]}";
}

} // namespace

// For example, it's becomes 'it''s'. Only apostrophes, CR and LF are changed; every other byte is
// copied as it is.
std::string TextQuote(const std::string &s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += "''";
        else if (c == '\r')
            r += "\\r";
        else if (c == '\n')
            r += "\\n";
        else
            r += c;
    }
    return r + "'";
}

std::string DescribeText(TKorvanStream *root) {
    std::string out;
    Text(root, 0, out);
    return out;
}

std::string DescribeJson(TKorvanStream *root) {
    std::string out;
    Json(root, 0, out);
    // The whole document ends with one newline; nested objects end without one.
    return out + "\n";
}

} // namespace pressel
