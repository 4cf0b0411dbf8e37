// The properties window with 100 selected objects on a page of 200 (texts and fields):
// the selection shown as a filled inspector (rows built and painted; target under 30 ms),
// and one property changed on all 100 objects with the inspector and the design surface
// repainted (target under 50 ms).
#include "QtPlatform.h"
#include "inspector/TdlKPInspector.h"
#include "kpclasses/KPObject.h"
#include "kpcontrols/TKPDesigner.h"

#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace pressel;

namespace {

// Creates the process's one QApplication on the first call; later calls return at once.
void EnsureApplication() {
    if (QApplication::instance())
        return;
    // Overwrite flag 0 keeps any value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_MAX_CACHED_GLYPH_SIZE", "512", 0);
    LoadFontRules();
    // argc and argv are static because QApplication keeps referring to them for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "bench_inspector";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
    EnsureGuiApplication();
}

// Processes events, at most 1000 rounds, until the widget has a native window that reports itself
// exposed, so later repaints draw into a visible surface.
void ShowExposed(QWidget &w) {
    w.show();
    for (int i = 0; i < 1000 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// engine is declared first, so it is built before and destroyed after design and window, which
// both hold its address.
struct Setup {
    TKPEngine engine;
    TKPDesigner design;
    TdlKPInspector window;
    TObjectList selection;
    Setup() {
        engine.SetWantExceptions(false);
        TKPPage *page = engine.Pages(0);
        page->SetPaperSize(kpA4);
        // Even i add a field and odd i a text, ten per row 78 apart and rows 40 apart: i = 37 sits
        // at left 556, top 130. The first 100 (50 of each kind) form the selection.
        for (int i = 0; i < 200; ++i) {
            TKPObject *o = i % 2 ? static_cast<TKPObject *>(page->AddText())
                                 : static_cast<TKPObject *>(page->AddField());
            o->SetLeft(10 + (i % 10) * 78);
            o->SetTop(10 + (i / 10) * 40);
            if (i < 100)
                selection.push_back(o);
        }
        design.SetFormEngine(&engine);
        window.SetEngine(&engine);
        window.resize(220, 600);
        ShowExposed(design);
        ShowExposed(window);
        for (TKorvanStream *o : selection)
            design.Designer().AddToSelection(o);
        design.repaint();
    }
};

void BM_InspectorShowSelection(benchmark::State &state) {
    EnsureApplication();
    Setup s;
    for (auto _ : state) {
        s.window.Show(s.selection, QStringLiteral("(multiple selections)"));
        s.window.repaint();
        s.window.ObjectInspector()->Rows()->repaint();
    }
    state.counters["rows"] = double(s.window.ObjectInspector()->Logic().Lines().size());
}

void BM_InspectorChangeAllAndRepaint(benchmark::State &state) {
    EnsureApplication();
    Setup s;
    s.window.Show(s.selection, QStringLiteral("(multiple selections)"));
    TKorvanInspector *oi = s.window.ObjectInspector();
    oi->SelectLine(oi->Logic().LineOf("Top"));
    int top = 0;
    for (auto _ : state) {
        // Values cycle 100 to 149, so each differs from the one before and ApplyChanges always
        // writes a real change to all 100 objects.
        oi->Logic().EditorText = std::to_string(100 + (top++ % 50));
        oi->ApplyChanges();
        s.design.repaint();
        oi->Rows()->repaint();
    }
}

} // namespace

BENCHMARK(BM_InspectorShowSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorChangeAllAndRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
