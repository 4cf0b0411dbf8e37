// Test support: plays an enhanced metafile's records into a list of readable drawing
// lines (each with the pen, brush, font and colours in force), checking on the way that
// objects are created before use and never deleted while a current or saved state
// selects them.
#pragma once
#include "metafile/EmfRecords.h"
#include "metafile/EmfText.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pressel::test {

// Result of TraceMetafile. Lines gets one entry per drawing, clipping, save or restore record.
// Texts gets one entry per text record, in the order the records come.
struct MetafileTrace {
    std::vector<std::string> Lines; // drawing operations
    std::vector<std::string> Texts; // the strings of text records, UTF-8
    // The highest number of created and not yet deleted objects, checked after every record that
    // passes Safe().
    int MaxLiveObjects = 0;
    // Becomes false once any record fails Safe(). Such a record is skipped entirely, so it adds no
    // line and changes no state.
    bool AllSafe = true;
};

// Keeps only the low 24 bits, so a value of 0x01FF0000 prints as "FF0000" and extra high bits
// never widen the text.
inline std::string Hex6(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", v & 0xFFFFFF);
    return b;
}

// Walks the records once, keeping the objects by handle and the selections in force. Each kind of
// record is read at fixed byte offsets that lie past the 8-byte record header. Expectations fail
// when a handle is used before it is created, or deleted while selected.
inline MetafileTrace TraceMetafile(std::string_view emf) {
    // Handle 0 stands for nothing selected and is shown as "default". TextColor and Align hold the
    // raw values from the last set record.
    struct Dc {
        uint32_t Pen = 0, Brush = 0, Font = 0;
        uint32_t TextColor = 0, Align = 0;
    };
    MetafileTrace t;
    // Maps a handle to its description text. SELECTOBJECT learns the kind of object from the
    // prefix of this text.
    std::map<uint32_t, std::string> objects;
    Dc dc;
    std::vector<Dc> saved;
    // An unknown handle records a failure and yields "?". Since "?" starts with no kind name, a
    // SELECTOBJECT on such a handle leaves every selection unchanged.
    auto use = [&](uint32_t h) -> std::string {
        if (h == 0)
            return "default";
        auto it = objects.find(h);
        if (it == objects.end()) {
            ADD_FAILURE() << "object " << h << " used before it was made";
            return "?";
        }
        return it->second;
    };
    // Four signed 32-bit values from byte offset at onward, joined by commas, for example
    // "0,0,817,1057".
    auto box = [](const TEmfRecord &r, size_t at) {
        return std::to_string(*r.I32(at)) + "," + std::to_string(*r.I32(at + 4)) + "," +
               std::to_string(*r.I32(at + 8)) + "," + std::to_string(*r.I32(at + 12));
    };
    auto shape = [&](const std::string &what) {
        return what + " pen=" + use(dc.Pen) + " brush=" + use(dc.Brush);
    };
    const CodePage &cp = CodePage::System();
    TEmfReader reader(emf);
    EXPECT_TRUE(reader.Valid());
    for (const TEmfRecord &r : reader) {
        if (!r.Safe()) {
            t.AllSafe = false;
            continue;
        }
        switch (r.Type()) {
        case U_EMR_CREATEPEN:
            objects[*r.U32(8)] = "pen(" + std::to_string(*r.U32(12)) + "/" +
                                 std::to_string(*r.I32(16)) + "/" + Hex6(*r.U32(24)) + ")";
            break;
        case U_EMR_CREATEBRUSHINDIRECT:
            objects[*r.U32(8)] = "brush(" + std::to_string(*r.U32(12)) + "/" + Hex6(*r.U32(16)) +
                                 "/" + std::to_string(*r.U32(20)) + ")";
            break;
        case U_EMR_EXTCREATEFONTINDIRECTW: {
            size_t n = 0;
            // The face name is a fixed field of 32 UTF-16LE units. The loop counts units up to the
            // first zero pair, so "Arial" padded with zeros gives n = 5.
            auto face = r.Span(40, 32, 2);
            while (n < 32 && ((*face)[2 * n] || (*face)[2 * n + 1]))
                ++n;
            objects[*r.U32(8)] = "font(" + Utf16LeToUtf8(*face, n) + "/" +
                                 std::to_string(*r.I32(12)) + "/esc" + std::to_string(*r.I32(20)) +
                                 "/w" + std::to_string(*r.I32(28)) + "/i" +
                                 std::to_string(*r.U8(32)) + ")";
            break;
        }
        case U_EMR_SELECTOBJECT: {
            uint32_t h = *r.U32(8);
            std::string o = use(h);
            // rfind(..., 0) is a prefix test. The kind of object decides which selection the
            // handle replaces.
            if (o.rfind("pen", 0) == 0)
                dc.Pen = h;
            else if (o.rfind("brush", 0) == 0)
                dc.Brush = h;
            else if (o.rfind("font", 0) == 0)
                dc.Font = h;
            break;
        }
        case U_EMR_DELETEOBJECT: {
            uint32_t h = *r.U32(8);
            EXPECT_TRUE(objects.count(h)) << "deleting unknown object " << h;
            // Looks at the current state and at every saved state, because a later RESTOREDC would
            // bring back a handle deleted here.
            bool selected = dc.Pen == h || dc.Brush == h || dc.Font == h;
            for (const Dc &s : saved)
                selected = selected || s.Pen == h || s.Brush == h || s.Font == h;
            EXPECT_FALSE(selected) << "object " << h << " deleted while selected";
            objects.erase(h);
            break;
        }
        case U_EMR_SETTEXTCOLOR:
            dc.TextColor = *r.U32(8);
            break;
        case U_EMR_SETTEXTALIGN:
            dc.Align = *r.U32(8);
            break;
        case U_EMR_SAVEDC:
            saved.push_back(dc);
            t.Lines.push_back("save");
            break;
        case U_EMR_RESTOREDC:
            // Takes back only the most recent save and never reads the record's own argument. With
            // nothing saved, the state is kept but "restore" is still recorded.
            if (!saved.empty()) {
                dc = saved.back();
                saved.pop_back();
            }
            t.Lines.push_back("restore");
            break;
        case U_EMR_INTERSECTCLIPRECT:
            t.Lines.push_back("clip " + box(r, 8));
            break;
        case U_EMR_RECTANGLE:
            t.Lines.push_back(shape("rect " + box(r, 8)));
            break;
        case U_EMR_ELLIPSE:
            t.Lines.push_back(shape("ellipse " + box(r, 8)));
            break;
        case U_EMR_ROUNDRECT:
            t.Lines.push_back(shape("roundrect " + box(r, 8) + " corner " +
                                    std::to_string(*r.I32(24)) + "," + std::to_string(*r.I32(28))));
            break;
        case U_EMR_MOVETOEX:
            t.Lines.push_back("moveto " + std::to_string(*r.I32(8)) + "," +
                              std::to_string(*r.I32(12)));
            break;
        case U_EMR_LINETO:
            t.Lines.push_back("lineto " + std::to_string(*r.I32(8)) + "," +
                              std::to_string(*r.I32(12)) + " pen=" + use(dc.Pen));
            break;
        case U_EMR_POLYLINE16: {
            std::string s = "polyline";
            // The point count is at offset 24 and the points start at offset 28, each point being
            // two 16-bit values, so point k is at 28 + 4k.
            for (uint32_t k = 0; k < *r.U32(24); ++k)
                s += " " + std::to_string(*r.I16(28 + 4 * k)) + "," +
                     std::to_string(*r.I16(30 + 4 * k));
            t.Lines.push_back(s + " pen=" + use(dc.Pen));
            break;
        }
        case U_EMR_EXTTEXTOUTW:
        case U_EMR_EXTTEXTOUTA: {
            bool wide = r.Type() == U_EMR_EXTTEXTOUTW;
            uint32_t n = *r.U32(44), options = *r.U32(52);
            std::string text;
            std::vector<int32_t> dx; // one per character
            // An offset of 0 means the record has no advance list, and dx stays empty.
            auto offDx = *r.U32(72);
            if (wide) {
                text = Utf16LeToUtf8(*r.Span(*r.U32(48), n, 2), n);
                for (uint32_t k = 0; offDx && k < n; ++k)
                    dx.push_back(*r.I32(offDx + 4 * k));
            } else {
                std::string bytes(*r.Span(*r.U32(48), n, 1));
                text = cp.ToUtf8(bytes);
                // The ANSI advances come one per byte. The advances of the bytes that form one
                // character are summed, so the list has one entry per character, as in the wide
                // case. A two-byte character with advances 6 and 0 gives a single entry of 6.
                for (size_t k = 0; offDx && k < n;) {
                    size_t len = cp.CharLen(bytes, k);
                    int32_t sum = 0;
                    for (size_t j = k; j < k + len; ++j)
                        sum += *r.I32(offDx + 4 * j);
                    dx.push_back(sum);
                    k += len;
                }
            }
            std::string d;
            for (int32_t v : dx)
                d += (d.empty() ? "" : ",") + std::to_string(v);
            t.Texts.push_back(text);
            t.Lines.push_back("text " + std::to_string(*r.I32(36)) + "," +
                              std::to_string(*r.I32(40)) + " '" + text + "' dx=" + d +
                              ((options & U_ETO_CLIPPED) ? " clipped " + box(r, 56) : "") +
                              " font=" + use(dc.Font) + " color=" + Hex6(dc.TextColor) +
                              " align=" + std::to_string(dc.Align));
            break;
        }
        case U_EMR_STRETCHDIBITS:
            t.Lines.push_back("dib " + std::to_string(*r.I32(24)) + "," +
                              std::to_string(*r.I32(28)) + " " + std::to_string(*r.I32(72)) + "x" +
                              std::to_string(*r.I32(76)) + " from " + std::to_string(*r.I32(40)) +
                              "x" + std::to_string(*r.I32(44)) + " bits " +
                              std::to_string(*r.U16(*r.U32(48) + 14)));
            break;
        default:
            break;
        }
        // Runs after each kept record, so an object created and deleted between two checks still
        // counts while it lives.
        t.MaxLiveObjects = std::max<int>(t.MaxLiveObjects, int(objects.size()));
    }
    return t;
}

// Lines of a trace that start with the given word.
inline std::vector<std::string> LinesOf(const MetafileTrace &t, const std::string &word) {
    std::vector<std::string> r;
    for (const auto &l : t.Lines)
        if (l.rfind(word + " ", 0) == 0 || l == word)
            r.push_back(l);
    return r;
}

} // namespace pressel::test
