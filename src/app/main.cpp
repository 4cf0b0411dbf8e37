// pressel [FILE]: the designer program. Creates the application, installs the Qt services
// of the engine, shows the designer window and opens the form named on the command line.
#include "QtClipboard.h"
#include "QtPlatform.h"
#include "QtTranslations.h"
#include "formats/StandardFormats.h"
#include "help/Tfrm_help.h"
#include "kpdesigner/DesignSurface.h"
#include "kpdesigner/DesignerSettings.h"
#include "calibration/CalibrationPrompts.h"
#include "print/QtPrintDialog.h"
#include "kpdesigner/TfmKPDesigner.h"
#include "text/CodePage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Processor time of the process so far (user and system), in milliseconds.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// PRESSEL_TIMING=1 reports to stderr how long the start took up to the first painted page,
// and how long each page tab switch took up to its painted page. PRESSEL_TIMING=exit then
// switches the page tabs itself ten times, a quarter second apart (a form of two pages or
// more), and ends the program: the start-up benchmark runs it that way.
void InstallTiming(pressel::TfmKPDesigner &window, const QElapsedTimer &start) {
    const char *mode = std::getenv("PRESSEL_TIMING");
    if (!mode || !*mode)
        return;
    struct State {
        bool first = true;
        bool exitAfter = false;
        int switches = 0;
        QElapsedTimer tab;
        double tabCpu = 0;
    };
    auto state = std::make_shared<State>();
    state->exitAfter = std::string(mode) == "exit";
    QTabBar *tabs = window.Tabs();
    QObject::connect(tabs, &QTabBar::currentChanged, &window, [state](int) {
        state->tab.start();
        state->tabCpu = CpuMs();
    });
    auto next = [&window, state, tabs] {
        if (state->exitAfter && tabs->count() > 1 && state->switches < 10) {
            ++state->switches;
            // A user clicks a tab some time after the page came up, not at once.
            QTimer::singleShot(250, &window, [tabs] {
                tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count());
            });
        } else if (state->exitAfter) {
            QTimer::singleShot(0, &window, [&window] {
                window.WriteSettings();
                QApplication::exit(0);
            });
        }
    };
    QObject::connect(
        window.Design(), &pressel::TDesignSurface::pagePainted, &window,
        [&window, &start, state, next] {
            if (state->first) {
                state->first = false;
                std::fprintf(stderr,
                             "pressel: first paint after %.1f ms (%.1f ms of "
                             "processor time; the page itself %.1f ms)\n",
                             start.nsecsElapsed() / 1e6, CpuMs(), window.Design()->LastPaintMs());
                next();
            } else if (state->tab.isValid()) {
                std::fprintf(stderr,
                             "pressel: page tab shown after %.1f ms (%.1f ms of processor "
                             "time; the page itself %.1f ms)\n",
                             state->tab.nsecsElapsed() / 1e6, CpuMs() - state->tabCpu,
                             window.Design()->LastPaintMs());
                state->tab.invalidate();
                next();
            }
        });
}

} // namespace

int main(int argc, char **argv) {
    QElapsedTimer start;
    start.start();
    std::setlocale(LC_ALL, "");
    // The code page of the documents: the environment, else designer.dat's "codepage".
    if (const char *cp = std::getenv("PRESSEL_CODEPAGE"); !cp || !*cp) {
        const std::string fromSettings =
            pressel::LoadSettingsFile(pressel::ProgramFile("designer.dat")).Value("codepage");
        if (!fromSettings.empty()) {
            try {
                pressel::CodePage::SetSystem(fromSettings);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "pressel: designer.dat: %s\n", e.what());
            }
        }
    }
    pressel::LoadFontRules();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pressel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pressel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pressel")));
    std::setlocale(LC_NUMERIC, "C");
    pressel::InstallQtTranslations(); // Qt's dialogs and buttons in the user's language
    pressel::InstallHelpKey();
    pressel::EnsureGuiApplication();
    pressel::RegisterStandardFormats();
    pressel::QtClipboard::Install(); // forms, pages and objects reach other programs

    pressel::TfmKPDesigner window;
    pressel::InstallQtPrintDialog(&window);
    pressel::InstallCalibrationWarningBox(&window);
    InstallTiming(window, start);
    window.show();
    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        window.OpenCommandLineFile(args.at(1));
    return app.exec();
}
