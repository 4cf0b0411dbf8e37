// The link targets of field links, "fields.dat" next to the program: one entry a line,
// used as a flat list or as a tree of paths ("Customer/City"), and the search in them.
#pragma once
#include "text/StringList.h"

#include <string>
#include <string_view>
#include <vector>

namespace pressel {

// The full name of fields.dat in the program folder.
std::string LinkFileName();

// Reads the lines of a link file into lines (CR LF, CR or LF ends). A missing file leaves
// lines untouched and returns false; a file that exists but cannot be read raises the
// error of the file system.
bool ReadLinkLines(const std::string &path, TStringList &lines);
// Writes the lines with CR LF ends, completely or not at all; makes the folder if need be.
void WriteLinkLines(const std::string &path, const TStringList &lines);

// One node of the link tree in display order (depth first). Node 0 is "ROOT".
struct TLinkTreeNode {
    int Depth = 0;
    std::string Text;
    int Line = 0; // the line of the file that the node stands for (root: 0)
    bool HasChildren = false;
    int Parent = -1; // index of the parent node, -1 for the root
};

// The tree of the link lines: every line is a path split at "/" and "\"; a component equal
// to the one at the same place in the line before adds a level without a node, a component
// "name" (any case) is a header and never shows. A line whose level would jump more than
// one below the node before it is hung one level below that node, so every line still
// gets its node and the tree is read as far as it makes sense.
std::vector<TLinkTreeNode> BuildLinkTree(const TStringList &lines);

// The node that stands for line: the node of that line, else the node of the nearest
// line before it that has one, else the root (0).
int NodeOfLine(const std::vector<TLinkTreeNode> &nodes, int line);

// Lines equal to link without regard to letter case, in file order.
std::vector<int> LinesEqualTo(const TStringList &lines, std::string_view link);

// The first line from start on that contains text without regard to letter case, or -1.
int SearchLinkLines(const TStringList &lines, int start, std::string_view text);

} // namespace pressel
