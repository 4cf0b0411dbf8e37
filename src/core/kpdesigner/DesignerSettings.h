// The designer's settings: where its files live, designer.dat read into the window's
// state and written back in its fixed order, and the history of the last eight forms.
#pragma once
#include "kpclasses/KPTypes.h"
#include "text/ProgramFolder.h"
#include "text/StringList.h"

#include <array>
#include <functional>
#include <string>

namespace pressel {

// A toggle is off only for the exact value "N"; an absent name leaves it on.
bool SettingIsOff(const TStringList &settings, const std::string &name);

// The view toggles in the order of the settings file (the last one, whether page
// backgrounds print, came after the others).
enum TDesignerToggle {
    dtMainToolbar,
    dtObjectToolbar,
    dtAlignToolbar,
    dtStatusbar,
    dtButtonCaptions,
    dtSideToolbars,
    dtBottomTabs,
    dtCentered,
    dtRulers,
    dtMargins,
    dtForm,
    dtFields,
    dtBackgrounds,
    dtPrintBackground,
    dtToggleCount
};
const char *ToggleSettingName(TDesignerToggle toggle);

// The zoom choices; the code is the settings value ("PW", "PH", "200" ... "50").
enum TDesignerZoom { dzPW, dzPH, dz200, dz150, dz100, dz75, dz50, dzCount };
const char *ZoomCode(TDesignerZoom zoom);
// dzCount when code is none of the codes (compared with exact case).
TDesignerZoom ZoomFromCode(const std::string &code);
// The percentage of a fixed zoom, 0 for the two fitting ones.
int ZoomPercent(TDesignerZoom zoom);

const char *UnitsCode(TkpRulerUnits units); // "IN", "CM", "PX", "MM"

// The eight most recent forms; entry 0 is the most recent, an empty entry is hidden.
class THistoryList {
public:
    static constexpr int kSize = 8;
    std::array<std::string, kSize> Entries;

    // "CLEAR" empties every entry; "REFRESH" only drops entries of missing files; any other
    // value is entered: an equal entry moves to the top, else the entry at the bottom
    // makes room at the top and takes the value. Then every entry whose file does not exist
    // is emptied. Returns true when the value was entered (it is then the current file).
    bool Update(const std::string &value,
                const std::function<bool(const std::string &)> &fileExists);
    int VisibleCount() const;
};

// The state of the window that designer.dat keeps.
struct TDesignerState {
    bool Maximize = false;
    std::array<bool, dtToggleCount> Toggles;
    TkpRulerUnits Units = kpInches;
    TDesignerZoom Zoom = dz100;
    // A zoom level that the zoom keys or the wheel reached and no zoom choice names (125,
    // 300 ...); 0 while a zoom choice holds. Its settings value is the percentage.
    int ZoomLevel = 0;
    THistoryList History;

    // The zoom as ApplyZoom takes it and the settings keep it: "PW", "PH" or a percentage.
    std::string ZoomText() const;
    // A level from the zoom keys or the wheel: a percentage that a zoom choice names
    // selects that choice, any other level is kept as ZoomLevel.
    void SetZoomPercent(int percent);
    // True for the two zooms that follow the window's size.
    bool FitsWindow() const { return ZoomLevel == 0 && (Zoom == dzPW || Zoom == dzPH); }

    TDesignerState() { Toggles.fill(true); }
    // Takes every name the settings hold; values other than the known ones leave the
    // initial state.
    void Read(const TStringList &settings);
    // Writes the names written at exit, in the order of the file; names the list does not
    // yet hold are appended in that order, other lines stay as they are.
    void Write(TStringList &settings) const;
};

// designer.dat: UTF-8 lines ended by CR LF. A missing or unreadable file (or one larger than
// 4 MB) gives an empty list, and problem, when given, why a file that exists was not read;
// lines without "=" are kept as they are and ignored.
TStringList LoadSettingsFile(const std::string &path, std::string *problem = nullptr);
// Creates the folder when needed; throws the stream error of the failed write.
void SaveSettingsFile(const TStringList &settings, const std::string &path);

} // namespace pressel
