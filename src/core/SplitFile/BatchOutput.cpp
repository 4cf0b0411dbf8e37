/*
 * Wraps another printer backend so that the print jobs of one run write their pages into a single
 * document. The first BeginDoc begins the inner document, later ones start a new page after the
 * previous job ended its last, and EndDoc only ends the page. Finish ends the inner document and
 * Abandon aborts it.
 */
#include "SplitFile/BatchOutput.h"

#include <cstdlib>

namespace pressel {

void TContinuingBackend::Finish() {
    // open_ is cleared before EndDoc, so an EndDoc that raises still leaves the wrapper closed.
    if (open_ && inner_.Printing()) {
        open_ = false;
        inner_.EndDoc();
    }
    open_ = false;
}

void TContinuingBackend::Abandon() {
    if (open_ && inner_.Printing())
        inner_.Abort();
    open_ = false;
    inDoc_ = false;
}

void TContinuingBackend::BeginDoc() {
    if (!open_) {
        inner_.BeginDoc();
        open_ = true;
    } else if (pageEnded_) {
        inner_.NewPage();
        inner_.RefreshCanvas();
    }
    pageEnded_ = false;
    inDoc_ = true;
}

void TContinuingBackend::EndDoc() {
    inner_.EndPage();
    pageEnded_ = true;
    inDoc_ = false;
}

void TContinuingBackend::Abort() {
    if (!pageEnded_)
        inner_.EndPage();
    pageEnded_ = true;
    inDoc_ = false;
}

std::string DefaultBatchLogFolder() {
    if (const char *home = std::getenv("PRESSEL_HOME"); home && *home)
        return std::string(home) + "/tmp";
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/pressel/tmp";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/pressel/tmp";
}

} // namespace pressel
