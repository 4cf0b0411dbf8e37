// pressel [FILE]: the designer program. Creates the application, installs the Qt services
// of the engine, shows the designer window and opens the form named on the command line.
#include "QtPlatform.h"
#include "kpdesigner/DesignerSettings.h"
#include "kpdesigner/PageView.h"
#include "kpdesigner/QtPrintDialog.h"
#include "kpdesigner/TfmKPDesigner.h"
#include "text/CodePage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// PRESSEL_TIMING=1 reports to stderr how long the start took up to the first painted page,
// and how long each page tab switch took up to its painted page; PRESSEL_TIMING=exit also
// ends the program after the first paint (for the start-up benchmark).
void InstallTiming(pressel::TfmKPDesigner &window, const QElapsedTimer &start) {
    const char *mode = std::getenv("PRESSEL_TIMING");
    if (!mode || !*mode)
        return;
    const bool exitAfter = std::string(mode) == "exit";
    auto *tabTimer = new QElapsedTimer;
    auto first = std::make_shared<bool>(true);
    QObject::connect(window.Tabs(), &QTabBar::currentChanged, &window,
                     [tabTimer](int) { tabTimer->start(); });
    QObject::connect(window.Design(), &pressel::TPageView::pagePainted, &window,
                     [&window, &start, tabTimer, first, exitAfter] {
                         if (*first) {
                             *first = false;
                             std::fprintf(stderr, "pressel: first paint after %.1f ms\n",
                                          start.nsecsElapsed() / 1e6);
                             if (exitAfter)
                                 QTimer::singleShot(0, &window, [&window] {
                                     window.WriteSettings();
                                     QApplication::exit(0);
                                 });
                         } else if (tabTimer->isValid()) {
                             std::fprintf(stderr, "pressel: page tab shown after %.1f ms\n",
                                          tabTimer->nsecsElapsed() / 1e6);
                             tabTimer->invalidate();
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
    pressel::EnsureGuiApplication();

    pressel::TfmKPDesigner window;
    pressel::InstallQtPrintDialog(&window);
    InstallTiming(window, start);
    window.show();
    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        window.OpenCommandLineFile(args.at(1));
    return app.exec();
}
