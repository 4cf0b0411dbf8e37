/*
 * Moves the preview's maximised state, view toggles and zoom between the designer's settings list
 * and the engine. ReadPreviewSettings changes only these bits of the engine's current options, and
 * WritePreviewSettings writes them back as "Y" or "N". Both walk the same kToggles table, so a
 * toggle added there is read and written alike.
 */
#include "preview/PreviewSettings.h"

#include "kpdesigner/DesignerSettings.h"
#include "preview/PreviewLogic.h"

namespace pressel {

namespace {
struct TPreviewSetting {
    const char *Name;
    TkpPreviewOption Option;
};
// The four view toggles, each a setting name paired with its option bit. Maximised stays out of
// the table because it defaults to off, while these default to on.
constexpr TPreviewSetting kToggles[] = {{"pvToolbar", kpToolbar},
                                        {"pvButtonCaptions", kpButtonCaptions},
                                        {"pvPageTabs", kpPageTabs},
                                        {"pvBottomTabs", kpBottomTabs}};
} // namespace

void ReadPreviewSettings(const TStringList &settings, TKPEngine &engine) {
    TkpPreviewOptions o = engine.PreviewOptions();
    auto set = [&o](TkpPreviewOption option, bool on) {
        o = static_cast<TkpPreviewOptions>(on ? (o | PreviewBit(option))
                                              : (o & ~PreviewBit(option)));
    };
    set(kpMaximized, settings.Value("pvmaximize") == "Y");
    for (const TPreviewSetting &t : kToggles)
        set(t.Option, !SettingIsOff(settings, t.Name));
    engine.SetPreviewOptions(o);
    // An empty pvZoom leaves the engine's zoom unchanged.
    const std::string zoom = settings.Value("pvZoom");
    if (!zoom.empty())
        engine.SetPreviewZoom(zoom);
}

void WritePreviewSettings(TStringList &settings, const TKPEngine &engine) {
    const TkpPreviewOptions o = engine.PreviewOptions();
    settings.SetValue("pvmaximize", HasPreviewOption(o, kpMaximized) ? "Y" : "N");
    for (const TPreviewSetting &t : kToggles)
        settings.SetValue(t.Name, HasPreviewOption(o, t.Option) ? "Y" : "N");
    settings.SetValue("pvZoom", engine.PreviewZoom());
}

} // namespace pressel
