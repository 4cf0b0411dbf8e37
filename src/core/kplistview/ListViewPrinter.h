// The list view printer: prints the rows of a report-style list (a caption and sub-item
// texts per row under column headers) by laying them out as a generated form of header
// texts, cell texts, a shaded header band and optional grid lines, page after page, and
// letting the engine print or preview that form. The list is plain data, so any front end
// (a widget, a text file) can hand it over.
#pragma once
#include "canvas/Canvas.h"
#include "kpclasses/KPTypes.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pressel {

class TKPEngine;
class TKPText;
class TPrinterBackend;

// A column of the list: caption, width in pixels, alignment of its texts.
struct TListColumn {
    std::string Caption; // in the system code page, as every text below
    int32_t Width = 50;
    TkpAlignment Alignment = kpLeft;
};

// A row: the text of the first column and the texts of the next columns.
struct TListItem {
    std::string Caption;
    std::vector<std::string> SubItems;
};

// What the list shows: columns, rows, whether grid lines are drawn, and its font.
struct TListView {
    std::vector<TListColumn> Columns;
    std::vector<TListItem> Items;
    bool GridLines = false;
    TCanvasFont Font;
};

class TkpListViewPrinter;
// Lets the owner restyle every generated text: item is the row of a cell (none for header,
// title, page and date texts), column the column of a cell or header (none otherwise).
using TCreateTextEvent = std::function<void(TkpListViewPrinter &sender, const TListItem *item,
                                            const TListColumn *column, TKPText &text)>;

class TkpListViewPrinter {
public:
    int32_t Horizontal = 40;         // left page margin, form pixels
    int32_t Vertical = 40;           // top page margin
    int32_t Margin = 4;              // space around each cell text
    std::string Title;               // form name, preview caption, the bold title on every page
    const TListView *View = nullptr; // not owned
    TKPEngine *Engine = nullptr;     // not owned: its form is replaced by the generated one
    TCreateTextEvent OnCreateText;

    // The paper code (DMPAPER numbers: 5 Legal, 8 A3, 9 A4, 11 A5, others Letter) and
    // orientation of the printer; without them the installed printer backend is asked.
    std::optional<int32_t> PrinterPaper;
    std::optional<TkpOrientation> PrinterOrientation;
    // The moment the "Created" line names; the current time when unset.
    std::optional<std::tm> CreationTime;

    // Lays the list out as the engine's form: EKPError "Cannot print an unsigned list"
    // without a list, "Cannot print to an unsigned engine" without an engine, the general
    // error "Error initializing printer" when the printer's settings cannot be read.
    bool BuildForm();
    // BuildForm, then the engine prints every page on the installed printer backend.
    bool Print();
    // BuildForm, then the engine's preview, captioned with the title and without page tabs.
    bool Preview();

    // A printer and an engine of its own for one list: preview or print, then both go.
    static void PrintListView(const TListView &view, const std::string &title, bool preview);

private:
    void CheckEngine() const;
    void ReadPrinter(TkpPaperSize &paper, TkpOrientation &orientation) const;
    void RaiseCreateText(const TListItem *item, const TListColumn *column, TKPText &text);
};

// The paper size of a printer paper code, as the list printer maps it.
TkpPaperSize ListPaperForCode(int32_t paperCode);

} // namespace pressel
