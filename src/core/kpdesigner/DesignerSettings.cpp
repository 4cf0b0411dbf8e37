/*
 * Maps designer.dat's name=value lines to TDesignerState and back. Read takes each toggle, the
 * units, the zoom and the history entries from the list, and Write sets them again in one fixed
 * order through SetValue. The zoom is held either as a TDesignerZoom choice or, while ZoomLevel is
 * nonzero, as a bare percentage. ZoomText and SetZoomPercent convert between the two, so the
 * settings value is a code such as "PW" or a number. THistoryList keeps the recent forms and takes
 * a callback that tests whether a file exists. LoadSettingsFile and SaveSettingsFile move the
 * whole list to and from disk.
 */
#include "kpdesigner/DesignerSettings.h"

#include "kpcontrols/ZoomSteps.h"
#include "text/SmallFile.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace pressel {

// An absent name counts as on, so a file without the newer names, such as printbackground, keeps
// every toggle shown. Only the exact value "N" turns a toggle off; "n" or "no" leave it on.
bool SettingIsOff(const TStringList &settings, const std::string &name) {
    return settings.IndexOfName(name) >= 0 && settings.Value(name) == "N";
}

// The array is indexed by the enum and must stay in the order of TDesignerToggle; toggle must be
// below dtToggleCount.
const char *ToggleSettingName(TDesignerToggle toggle) {
    static const char *const names[dtToggleCount] = {
        "maintoolbar",  "objecttoolbar", "aligntoolbar", "statusbar",      "buttoncaptions",
        "sidetoolbars", "bottomtabs",    "centered",     "rulers",         "margins",
        "form",         "fields",        "backgrounds",  "printbackground"};
    return names[toggle];
}

// Any value outside the seven choices, dzCount included, gives "100".
const char *ZoomCode(TDesignerZoom zoom) {
    static const char *const codes[dzCount] = {"PW", "PH", "200", "150", "100", "75", "50"};
    return zoom >= 0 && zoom < dzCount ? codes[zoom] : "100";
}

// A numeric code such as "125" matches no choice and returns dzCount; Read then tries it as a zoom
// level.
TDesignerZoom ZoomFromCode(const std::string &code) {
    for (int z = 0; z < dzCount; ++z)
        if (code == ZoomCode(static_cast<TDesignerZoom>(z)))
            return static_cast<TDesignerZoom>(z);
    return dzCount;
}

int ZoomPercent(TDesignerZoom zoom) {
    static const int percents[dzCount] = {0, 0, 200, 150, 100, 75, 50};
    return zoom >= 0 && zoom < dzCount ? percents[zoom] : 100;
}

const char *UnitsCode(TkpRulerUnits units) {
    switch (units) {
    case kpCentimeters:
        return "CM";
    case kpPixels:
        return "PX";
    case kpMillimeters:
        return "MM";
    default:
        return "IN";
    }
}

// ZoomLevel takes precedence: with ZoomLevel 125 the text is "125", and with ZoomLevel 0 and Zoom
// dz75 it is "75".
std::string TDesignerState::ZoomText() const {
    return ZoomLevel > 0 ? std::to_string(ZoomLevel) : std::string(ZoomCode(Zoom));
}

// Example: 150 matches dz150 and clears ZoomLevel. 125 matches no choice, so Zoom stays as it was
// and ZoomLevel becomes 125. PW and PH have percentage 0, so a percent of 0 selects dzPW.
void TDesignerState::SetZoomPercent(int percent) {
    for (int z = 0; z < dzCount; ++z)
        if (ZoomPercent(static_cast<TDesignerZoom>(z)) == percent) {
            Zoom = static_cast<TDesignerZoom>(z);
            ZoomLevel = 0;
            return;
        }
    ZoomLevel = percent;
}

bool THistoryList::Update(const std::string &value,
                          const std::function<bool(const std::string &)> &fileExists) {
    bool entered = false;
    if (value == "CLEAR") {
        for (auto &e : Entries)
            e.clear();
    } else if (value != "REFRESH") {
        entered = true;
        // Entries are compared exactly, letter case included.
        int found = -1;
        for (int i = 0; i < kSize; ++i)
            if (Entries[i] == value)
                found = i;
        // Shifting down from the found slot moves the match to the top without keeping a second
        // copy. With no match, shifting from the last slot drops the oldest entry. Example:
        // entries A, B, C and value C give found=2; C is overwritten by B, B by A, and slot 0 gets
        // C, giving C, A, B.
        int from = found >= 0 ? found : kSize - 1;
        for (int i = from; i > 0; --i)
            Entries[i] = std::move(Entries[i - 1]);
        Entries[0] = value;
    }
    // This pass runs for every value, CLEAR and REFRESH included. A value just entered is emptied
    // again when fileExists rejects it, and entered is still true then.
    for (auto &e : Entries)
        if (!e.empty() && !fileExists(e))
            e.clear();
    return entered;
}

int THistoryList::VisibleCount() const {
    int n = 0;
    for (const auto &e : Entries)
        n += e.empty() ? 0 : 1;
    return n;
}

void TDesignerState::Read(const TStringList &settings) {
    // Maximize is true only for the exact value "Y"; any other value, absence included, makes it
    // false.
    Maximize = settings.Value("maximize") == "Y";
    for (int t = 0; t < dtToggleCount; ++t)
        Toggles[t] = !SettingIsOff(settings, ToggleSettingName(static_cast<TDesignerToggle>(t)));
    // Units and zoom keep their current values when the setting is absent or unknown. History
    // entries are always assigned from Value.
    const std::string units = settings.Value("units");
    if (units == "IN")
        Units = kpInches;
    else if (units == "CM")
        Units = kpCentimeters;
    else if (units == "PX")
        Units = kpPixels;
    else if (units == "MM")
        Units = kpMillimeters;
    const std::string zoom = settings.Value("zoom");
    if (TDesignerZoom z = ZoomFromCode(zoom); z != dzCount) {
        Zoom = z;
        ZoomLevel = 0;
    } else {
        // Only a percentage listed in kZoomLevels is taken. SetZoomPercent turns a level equal to
        // a choice's percentage into that choice.
        for (int level : kZoomLevels)
            if (zoom == std::to_string(level))
                SetZoomPercent(level);
    }
    for (int i = 0; i < THistoryList::kSize; ++i)
        History.Entries[i] = settings.Value("history" + std::to_string(i));
}

void TDesignerState::Write(TStringList &settings) const {
    // The SetValue calls run in the order of the file, so names the list lacks are appended in
    // that order.
    settings.SetValue("maximize", Maximize ? "Y" : "N");
    for (int t = 0; t < dtToggleCount; ++t)
        settings.SetValue(ToggleSettingName(static_cast<TDesignerToggle>(t)),
                          Toggles[t] ? "Y" : "N");
    settings.SetValue("units", UnitsCode(Units));
    settings.SetValue("zoom", ZoomText());
    // A path with a line break cannot be a line of the file: it is left out.
    for (int i = 0; i < THistoryList::kSize; ++i) {
        const std::string &e = History.Entries[i];
        bool oneLine = e.find_first_of("\r\n") == std::string::npos;
        settings.SetValue("history" + std::to_string(i), oneLine ? e : std::string());
    }
}

// A failure while reading or splitting clears the list, so no partial content reaches the state.
// problem is filled only when stat finds the file, so a file that does not exist gives an empty
// list and leaves problem untouched.
TStringList LoadSettingsFile(const std::string &path, std::string *problem) {
    TStringList list;
    try {
        list.SetText(ReadSmallFile(path));
    } catch (const std::exception &e) {
        list.Clear();
        struct stat st;
        if (problem && ::stat(path.c_str(), &st) == 0)
            *problem = e.what();
    }
    return list;
}

void SaveSettingsFile(const TStringList &settings, const std::string &path) {
    std::error_code ec;
    // A folder that cannot be made is ignored here; SaveToFile then fails on the write and reports
    // that error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    settings.SaveToFile(path);
}

} // namespace pressel
