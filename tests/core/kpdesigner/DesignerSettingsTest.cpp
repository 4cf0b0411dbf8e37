/*
 * Checks the designer's settings and its supporting pieces: reading and writing TDesignerState to
 * a name=value TStringList, settings file loading and saving, the program folder chosen from the
 * environment, the recent-files history and the desktop file association. State is read from a
 * list, changed, then written back, and the tests check that names keep their order and that
 * unknown lines survive a rewrite. History updates take an existence check, so the tests pass
 * either AllExist or a lambda. The environment and file system tests change process-wide variables
 * and temporary folders.
 */
#include "kpdesigner/DesignerSettings.h"
#include "kpdesigner/Association.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

using namespace pressel;

namespace {

// Reports every path as existing, so History.Update never drops an entry for being missing.
bool AllExist(const std::string &) {
    return true;
}

} // namespace

TEST(DesignerSettings, FirstStartWritesEveryNameInFileOrder) {
    TDesignerState s;
    TStringList empty;
    s.Read(empty);
    // An empty list leaves every toggle on, inches and 100% zoom.
    for (bool on : s.Toggles)
        EXPECT_TRUE(on);
    EXPECT_EQ(s.Units, kpInches);
    EXPECT_EQ(s.Zoom, dz100);
    s.History.Update("/forms/a.kpb", AllExist);
    TStringList out;
    s.Write(out);
    // maximize is written as N even though every entry in Toggles is true, and only the one
    // history slot that holds a path is written.
    std::vector<std::string> want = {"maximize=N",     "maintoolbar=Y", "objecttoolbar=Y",
                                     "aligntoolbar=Y", "statusbar=Y",   "buttoncaptions=Y",
                                     "sidetoolbars=Y", "bottomtabs=Y",  "centered=Y",
                                     "rulers=Y",       "margins=Y",     "form=Y",
                                     "fields=Y",       "backgrounds=Y", "printbackground=Y",
                                     "units=IN",       "zoom=100",      "history0=/forms/a.kpb"};
    EXPECT_EQ(out.Lines, want);
}

TEST(DesignerSettings, ValuesAreCaseSensitiveNamesAreNot) {
    TStringList in;
    // Names match regardless of case, but values must be exact: "n", "cm" and "pw" are ignored and
    // leave the defaults. A line with no name, or with no equals sign, is skipped.
    in.Lines = {"maintoolbar=n",     "STATUSBAR=N",      "garbage line", "=",
                "rulers=N",          "units=cm",         "zoom=pw",      "register=N",
                "designer_name=Job", "printbackground=N"};
    TDesignerState s;
    s.Read(in);
    EXPECT_FALSE(s.Toggles[dtPrintBackground]);
    EXPECT_TRUE(s.Toggles[dtMainToolbar]);
    EXPECT_FALSE(s.Toggles[dtStatusbar]);
    EXPECT_FALSE(s.Toggles[dtRulers]);
    EXPECT_EQ(s.Units, kpInches); // "cm" is not "CM"
    EXPECT_EQ(s.Zoom, dz100);     // "pw" is not "PW"
    in.SetValue("units", "PX");
    in.SetValue("zoom", "PH");
    s.Read(in);
    EXPECT_EQ(s.Units, kpPixels);
    EXPECT_EQ(s.Zoom, dzPH);
    // Names this window does not know and garbage lines stay where they are.
    s.Write(in);
    EXPECT_EQ(in.Lines[2], "garbage line");
    EXPECT_EQ(in.Value("register"), "N");
    EXPECT_EQ(in.Value("designer_name"), "Job");
    EXPECT_EQ(in.Lines[1], "statusbar=N"); // rewritten in place
}

TEST(DesignerSettings, MillimetresAndSteppedZoomLevels) {
    struct Case {
        const char *units, *zoom;
        TkpRulerUnits wantUnits;
        TDesignerZoom wantZoom;
        int wantLevel;
        const char *written; // the zoom written back
    } cases[] = {
        {"MM", "125", kpMillimeters, dz100, 125, "125"},
        {"MM", "400", kpMillimeters, dz100, 400, "400"},
        {"CM", "150", kpCentimeters, dz150, 0, "150"}, // a level that a choice names
        {"mm", "120", kpInches, dz100, 0, "100"},      // not a level: the initial zoom
        {"MM", "0125", kpMillimeters, dz100, 0, "100"},
        {"MM", "800", kpMillimeters, dz100, 0, "100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        TStringList in;
        in.Lines = {std::string("units=") + c.units, std::string("zoom=") + c.zoom};
        TDesignerState s;
        s.Read(in);
        EXPECT_EQ(s.Units, c.wantUnits);
        EXPECT_EQ(s.Zoom, c.wantZoom);
        EXPECT_EQ(s.ZoomLevel, c.wantLevel);
        EXPECT_FALSE(s.FitsWindow());
        TStringList out;
        s.Write(out);
        EXPECT_EQ(out.Value("zoom"), c.written);
        EXPECT_EQ(out.Value("units"), UnitsCode(c.wantUnits));
    }
    // A fitted zoom left for a level, and back to a choice.
    TDesignerState s;
    s.Zoom = dzPW;
    EXPECT_TRUE(s.FitsWindow());
    // A percent that no choice names leaves the fitted zoom and becomes a level, while 75 selects
    // the dz75 choice.
    s.SetZoomPercent(67);
    EXPECT_FALSE(s.FitsWindow());
    EXPECT_EQ(s.ZoomText(), "67");
    s.SetZoomPercent(75);
    EXPECT_EQ(s.Zoom, dz75);
    EXPECT_EQ(s.ZoomText(), "75");
}

TEST(DesignerSettings, MissingOrUnreadableFileGivesEmptyList) {
    EXPECT_EQ(LoadSettingsFile("/nonexistent/designer.dat").Count(), 0);
    auto dir = std::filesystem::temp_directory_path() / "pressel-settings-test";
    std::filesystem::create_directories(dir);
    // A missing file and a folder both give an empty list rather than an error.
    EXPECT_EQ(LoadSettingsFile(dir.string()).Count(), 0); // a folder, not a file
    TStringList l;
    l.Lines = {"history0=/tmp/ä ö/x y.kpb", "zoom=75"};
    // Saving creates the missing sub folder, and paths with spaces and non-ASCII letters read back
    // unchanged.
    SaveSettingsFile(l, (dir / "sub" / "designer.dat").string());
    TStringList back = LoadSettingsFile((dir / "sub" / "designer.dat").string());
    EXPECT_EQ(back.Lines, l.Lines);
    std::filesystem::remove_all(dir);
}

TEST(DesignerSettings, ProgramFolderFollowsTheEnvironment) {
    const char *old = std::getenv("PRESSEL_HOME");
    std::string saved = old ? old : "";
    setenv("PRESSEL_HOME", "/p/home", 1);
    // PRESSEL_HOME wins when set; without it the folder is XDG_CONFIG_HOME plus /pressel. Only
    // PRESSEL_HOME is restored, so XDG_CONFIG_HOME stays changed for the process.
    EXPECT_EQ(ProgramFile("designer.dat"), "/p/home/designer.dat");
    unsetenv("PRESSEL_HOME");
    setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    EXPECT_EQ(ProgramFolder(), "/x/cfg/pressel");
    if (old)
        setenv("PRESSEL_HOME", saved.c_str(), 1);
}

TEST(History, OrderNinthFileAndMoves) {
    THistoryList h;
    // There are eight slots with the newest in slot 0.
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(h.Update("/f" + std::to_string(i) + ".kpb", AllExist));
    EXPECT_EQ(h.Entries[0], "/f8.kpb");
    EXPECT_EQ(h.Entries[7], "/f1.kpb");
    h.Update("/f9.kpb", AllExist); // the ninth drops the oldest
    EXPECT_EQ(h.Entries[0], "/f9.kpb");
    EXPECT_EQ(h.Entries[7], "/f2.kpb");
    h.Update("/f5.kpb", AllExist); // already there: moves up, no duplicate
    EXPECT_EQ(h.Entries[0], "/f5.kpb");
    EXPECT_EQ(h.Entries[1], "/f9.kpb");
    EXPECT_EQ(h.Entries[7], "/f2.kpb");
    std::set<std::string> distinct(h.Entries.begin(), h.Entries.end());
    EXPECT_EQ(distinct.size(), 8u);
    // Letter case tells files apart.
    h.Update("/F5.kpb", AllExist);
    EXPECT_EQ(h.Entries[0], "/F5.kpb");
    EXPECT_EQ(h.Entries[1], "/f5.kpb");
}

TEST(History, NewFileTakesTheBottomPlaceEvenWithGapsAbove) {
    THistoryList h;
    h.Entries = {"/a", "", "/c", "", "", "", "", "/h"};
    // The new path goes to slot 0 and everything shifts down by one with its gaps kept, so /h in
    // the last slot falls off rather than a gap being filled.
    h.Update("/new", AllExist);
    std::array<std::string, 8> want = {"/new", "/a", "", "/c", "", "", "", ""};
    EXPECT_EQ(h.Entries, want);
}

TEST(History, MissingFilesDropOutAndClearEmpties) {
    THistoryList h;
    h.Entries = {"/keep", "/gone", "", "", "", "", "", ""};
    auto exists = [](const std::string &p) { return p != "/gone"; };
    // REFRESH empties the slot of a missing file in place and returns false; CLEAR empties every
    // slot, and VisibleCount counts only non-empty slots.
    EXPECT_FALSE(h.Update("REFRESH", exists));
    EXPECT_EQ(h.Entries[0], "/keep");
    EXPECT_EQ(h.Entries[1], "");
    EXPECT_EQ(h.VisibleCount(), 1);
    h.Update("CLEAR", exists);
    EXPECT_EQ(h.VisibleCount(), 0);
}

TEST(History, PathWithLineBreakIsNotWritten) {
    TDesignerState s;
    s.History.Entries[0] = "/a\nb.kpb";
    s.History.Entries[1] = "/ok.kpb";
    TStringList out;
    s.Write(out);
    // The slot holding a line break is left out, and the others keep their own index rather than
    // being renumbered.
    EXPECT_EQ(out.IndexOfName("history0"), -1);
    EXPECT_EQ(out.Value("history1"), "/ok.kpb");
}

TEST(Association, FilesWrittenOnceAndExecQuoted) {
    auto dir = std::filesystem::temp_directory_path() / "pressel-assoc-test";
    std::filesystem::remove_all(dir);
    // The first call writes both files and reports Changed. The second finds them the same and
    // reports no change. The Exec path is quoted because it holds a space.
    TAssociationResult r = WriteAssociation(dir.string(), "/opt/my apps/pressel");
    EXPECT_TRUE(r.Changed);
    EXPECT_TRUE(std::filesystem::exists(dir / "applications" / "pressel.desktop"));
    EXPECT_TRUE(std::filesystem::exists(dir / "mime" / "packages" / "pressel.xml"));
    EXPECT_NE(DesktopEntryText("/opt/my apps/pressel").find("Exec=\"/opt/my apps/pressel\" %f"),
              std::string::npos);
    EXPECT_FALSE(WriteAssociation(dir.string(), "/opt/my apps/pressel").Changed);
    EXPECT_NE(MimePackageText().find("<glob pattern=\"*.kpx\"/>"), std::string::npos);
    // A data folder that cannot be written is no failure.
    EXPECT_FALSE(WriteAssociation("/proc/forbidden", "/x").Changed);
    std::filesystem::remove_all(dir);
}
