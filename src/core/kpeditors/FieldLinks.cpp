// The link file as a list and as a tree.
#include "text/SmallFile.h"
#include "kpeditors/FieldLinks.h"

#include "kpdesigner/DesignerSettings.h"
#include "text/CodePage.h"

#include <filesystem>

#include <sys/stat.h>

namespace pressel {

namespace {

// Both separators split, and empty components are kept: "a//b" gives "a", "", "b", and an empty
// line gives one empty part.
std::vector<std::string_view> SplitPath(std::string_view line) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '/' || line[i] == '\\') {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The indented line of the tree text for one line of the file (see BuildLinkTree).
std::string TreeLine(std::string_view line, std::string_view previous, bool hasPrevious) {
    std::vector<std::string_view> cur = SplitPath(line);
    std::vector<std::string_view> prev;
    if (hasPrevious)
        prev = SplitPath(previous);
    std::string out;
    // Example: previous "Customer/Name" and line "Customer/City". "Customer" matches and gives a
    // tab; "City" gives a tab and its text, so the result is "\t\tCity". A differing component
    // equal to "name" in any case adds nothing, not even a tab, so "Name" alone gives "" and
    // BuildLinkTree skips the line.
    for (size_t j = 0; j < cur.size(); ++j) {
        if (j < prev.size() && prev[j] == cur[j])
            out += '\t';
        else if (!SameTextIgnoreCase(cur[j], "name")) {
            out += '\t';
            out += cur[j];
        }
    }
    return out;
}

bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle) {
    return AsciiLower(haystack).find(AsciiLower(needle)) != std::string::npos;
}

} // namespace

std::string LinkFileName() {
    return ProgramFile("fields.dat");
}

// stat tells a missing file (false, lines kept) from one that fails to read. The read goes into a
// temporary, so lines is replaced only after ReadSmallFile succeeds.
bool ReadLinkLines(const std::string &path, TStringList &lines) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    TStringList read;
    read.SetText(ReadSmallFile(path));
    lines = std::move(read);
    return true;
}

void WriteLinkLines(const std::string &path, const TStringList &lines) {
    std::error_code ignored; // a folder that cannot be made fails the write with its reason
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    WriteFileAtomic(path, lines.Text());
}

std::vector<TLinkTreeNode> BuildLinkTree(const TStringList &lines) {
    std::vector<TLinkTreeNode> nodes;
    nodes.push_back({0, "ROOT", 0, false, -1});
    std::vector<int> lastAtDepth{0}; // the latest node of every depth on the current path
    for (int k = 0; k < lines.Count(); ++k) {
        std::string tree = TreeLine(lines.Lines[k], k > 0 ? lines.Lines[k - 1] : "", k > 0);
        if (tree.empty())
            continue; // a header "name" has no node
        // Each leading tab is one level: one per matched component before the first shown one,
        // plus one for that component.
        size_t tabs = tree.find_first_not_of('\t');
        if (tabs == std::string::npos)
            tabs = tree.size();
        std::string text = tree.substr(tabs);
        // Further tabs stand for path separators; trailing ones for equal components.
        while (!text.empty() && text.back() == '\t')
            text.pop_back();
        for (char &c : text)
            if (c == '\t')
                c = '/';
        int depth = static_cast<int>(tabs);
        // Example: after a node at depth 1, a line with four leading tabs is clamped to depth 2.
        // This keeps lastAtDepth[depth - 1] in range, because lastAtDepth always holds one entry
        // per depth up to the last node's depth.
        int maxDepth = nodes.back().Depth + 1;
        if (depth > maxDepth)
            depth = maxDepth;
        TLinkTreeNode node{depth, std::move(text), k, false, lastAtDepth[depth - 1]};
        nodes[node.Parent].HasChildren = true;
        // Truncating to depth drops the deeper entries of the previous branch before the new node
        // becomes the latest at its depth.
        lastAtDepth.resize(depth);
        lastAtDepth.push_back(static_cast<int>(nodes.size()));
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// The loop relies on nodes being in line order and stops at the first node past line. For a header
// line without a node, it returns the node of the line before it.
int NodeOfLine(const std::vector<TLinkTreeNode> &nodes, int line) {
    int best = 0;
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (nodes[i].Line > line)
            break;
        best = static_cast<int>(i);
    }
    return best;
}

std::vector<int> LinesEqualTo(const TStringList &lines, std::string_view link) {
    std::vector<int> found;
    for (int k = 0; k < lines.Count(); ++k)
        if (SameTextIgnoreCase(lines.Lines[k], link))
            found.push_back(k);
    return found;
}

int SearchLinkLines(const TStringList &lines, int start, std::string_view text) {
    // A negative start is treated as 0. Both sides are lowercased for ASCII letters only, so other
    // letters must match exactly.
    for (int m = start < 0 ? 0 : start; m < lines.Count(); ++m)
        if (ContainsIgnoreCase(lines.Lines[m], text))
            return m;
    return -1;
}

} // namespace pressel
