// The system clipboard for the engine: document text (in the system code page) as plain
// text, metafile pictures as image/x-emf (and image/emf for programs that ask for that).
#pragma once
#include "korvanstream/Component.h"

namespace pressel {

class QtClipboard : public IClipboard {
public:
    // Needs a running QGuiApplication.
    std::string GetText() override;
    void SetText(const std::string &text) override;
    std::string GetMetafile() override;
    void SetMetafile(const std::string &emf) override;

    // Makes one QtClipboard the engine's clipboard for the rest of the run.
    static void Install();
};

} // namespace pressel
