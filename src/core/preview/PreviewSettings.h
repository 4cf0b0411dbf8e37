// The preview settings the designer keeps in designer.dat: read into the engine's preview
// options and zoom before each preview, written back from them after it.
#pragma once
#include "kpclasses/KPEngine.h"
#include "text/StringList.h"

namespace pressel {

// kpMaximized exactly when "pvmaximize" is "Y"; the toolbar, button caption, page tab and
// bottom tab options on unless their setting is "N"; a non-empty "pvZoom" becomes the
// preview zoom. The other options keep their values.
void ReadPreviewSettings(const TStringList &settings, TKPEngine &engine);
// "pvmaximize", "pvToolbar", "pvButtonCaptions", "pvPageTabs", "pvBottomTabs" as "Y" or
// "N" from the options, "pvZoom" from the preview zoom; names the list does not hold yet
// are appended in that order.
void WritePreviewSettings(TStringList &settings, const TKPEngine &engine);

} // namespace pressel
