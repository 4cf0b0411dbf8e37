#include "kpeditors/FieldLinks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace pressel;

namespace {

TStringList Lines(std::initializer_list<const char *> lines) {
    TStringList l;
    for (const char *s : lines)
        l.Add(s);
    return l;
}

// "depth:text@line" for every node, for compact comparisons.
std::vector<std::string> Shape(const std::vector<TLinkTreeNode> &nodes) {
    std::vector<std::string> out;
    for (const TLinkTreeNode &n : nodes)
        out.push_back(std::to_string(n.Depth) + ":" + n.Text + "@" + std::to_string(n.Line));
    return out;
}

} // namespace

TEST(LinkTree, TreeOrderFileGivesOneNodePerLine) {
    TStringList l = Lines(
        {"name", "Customer", "Customer/Street", "Customer/City", "Invoice", "Invoice/Number"});
    auto nodes = BuildLinkTree(l);
    EXPECT_EQ(Shape(nodes), (std::vector<std::string>{"0:ROOT@0", "1:Customer@1", "2:Street@2",
                                                      "2:City@3", "1:Invoice@4", "2:Number@5"}));
    EXPECT_TRUE(nodes[0].HasChildren);
    EXPECT_TRUE(nodes[1].HasChildren);
    EXPECT_FALSE(nodes[3].HasChildren);
    EXPECT_EQ(nodes[3].Parent, 1);
    EXPECT_EQ(nodes[5].Parent, 4);
    // Clicking City offers line 3.
    EXPECT_EQ(l.Lines[nodes[3].Line], "Customer/City");
}

TEST(LinkTree, HeadersRepeatsAndBackslashes) {
    // A component "name" in any case never shows; a repeated line gives a node without
    // text; "\" separates like "/".
    auto nodes = BuildLinkTree(Lines({"NAME", "A", "A\\B", "A\\B", "A/Name"}));
    EXPECT_EQ(Shape(nodes),
              (std::vector<std::string>{"0:ROOT@0", "1:A@1", "2:B@2", "2:@3", "1:@4"}));
    // A path that is not below its predecessor shows its remaining components together.
    nodes = BuildLinkTree(Lines({"name", "A/B/C"}));
    EXPECT_EQ(Shape(nodes), (std::vector<std::string>{"0:ROOT@0", "1:A/B/C@1"}));
}

TEST(LinkTree, BrokenOrderIsReadAsFarAsItMakesSense) {
    // Line 2 would sit four levels deep below a node of level 1: it is hung one level below
    // it, every line keeps its node, and a file without a header keeps its lines matched.
    auto nodes = BuildLinkTree(Lines({"A/B/C", "A/B/C/D", "", "Z"}));
    EXPECT_EQ(Shape(nodes),
              (std::vector<std::string>{"0:ROOT@0", "1:A/B/C@0", "2:D@1", "1:@2", "1:Z@3"}));
    EXPECT_EQ(nodes[2].Parent, 1);
    EXPECT_EQ(NodeOfLine(nodes, 1), 2);
    EXPECT_EQ(BuildLinkTree(TStringList()).size(), 1u);
}

TEST(LinkTree, SearchAndLookUpIgnoreCase) {
    TStringList l = Lines({"name", "A", "A/B", "A/C"});
    auto nodes = BuildLinkTree(l);
    EXPECT_EQ(Shape(nodes), (std::vector<std::string>{"0:ROOT@0", "1:A@1", "2:B@2", "2:C@3"}));
    // "c" from the root: line 3 ("A/C"); "a" from the root: line 0 ("name"), the root.
    EXPECT_EQ(NodeOfLine(nodes, SearchLinkLines(l, 0, "c")), 3);
    EXPECT_EQ(NodeOfLine(nodes, SearchLinkLines(l, 0, "a")), 0);
    EXPECT_EQ(SearchLinkLines(l, 2, "A/"), 2);
    EXPECT_EQ(SearchLinkLines(l, 4, "A"), -1);
    EXPECT_EQ(LinesEqualTo(l, "a/c"), std::vector<int>{3});
    EXPECT_TRUE(LinesEqualTo(l, "A/").empty());
}

TEST(LinkFile, MissingFileLeavesLinesAndWrittenFileReadsBack) {
    auto dir = std::filesystem::temp_directory_path() / "pressel_linkfile_test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "fields.dat").string();
    std::filesystem::remove(path);
    TStringList l = Lines({"kept"});
    EXPECT_FALSE(ReadLinkLines(path, l));
    EXPECT_EQ(l.Lines, std::vector<std::string>{"kept"});
    {
        std::ofstream out(path, std::ios::binary);
        out << "name\nA\r\nA/B"; // mixed line ends, no final break
    }
    ASSERT_TRUE(ReadLinkLines(path, l));
    EXPECT_EQ(l.Lines, (std::vector<std::string>{"name", "A", "A/B"}));
    WriteLinkLines(path, l);
    TStringList back;
    ASSERT_TRUE(ReadLinkLines(path, back));
    EXPECT_EQ(back.Lines, l.Lines);
    std::filesystem::remove_all(dir);
}
