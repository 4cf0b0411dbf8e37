// A logo holding an enhanced metafile painted with the Qt canvas: the drawing is played at
// the target's scale, so its pixels land where the frame mapping puts them at any zoom.
#include "QtCanvas.h"
#include "metafile/EmfWriter.h"
#include "kpclasses/KPEngine.h"

#include <gtest/gtest.h>

using namespace pressel;

namespace {

// One inch by half an inch (96 by 48 pixels of the reference device): a red box in the
// top-left quarter, no outline, and a blue two-pixel line along the bottom-right quarter.
std::string LogoEmf() {
    TEmfWriter w;
    w.Append(U_EMRCREATEBRUSHINDIRECT_set(1, U_LOGBRUSH{U_BS_SOLID, EmfColor(0x0000FF), 0}));
    w.Append(U_EMRSELECTOBJECT_set(1));
    w.Append(U_EMRSELECTOBJECT_set(U_NULL_PEN | 0x80000000u));
    w.Append(U_EMRRECTANGLE_set(U_RECTL{0, 0, 48, 24}));
    w.Append(U_EMRCREATEPEN_set(2, U_LOGPEN{U_PS_SOLID, {2, 0}, EmfColor(0xFF0000)}));
    w.Append(U_EMRSELECTOBJECT_set(2));
    w.Append(U_EMRMOVETOEX_set(U_POINTL{48, 36}));
    w.Append(U_EMRLINETO_set(U_POINTL{96, 36}));
    w.UseHandle(2);
    return w.Finish(U_RECTL{0, 0, 95, 47}, U_RECTL{0, 0, 2540, 1270});
}

} // namespace

TEST(QtMetafilePlayer, LogoWithAnEnhancedMetafileLandsWhereTheFrameMapsIt) {
    TKPEngine engine;
    TKPPage *page = engine.Pages(0);
    page->SetPaperSize(kpCustomPaper);
    page->SetWidth(200);
    page->SetHeight(100);
    page->SetColor(0xFFFF00); // cyan
    auto *logo = static_cast<TKPLogo *>(page->AddObject(TKPLogo::StaticClass()));
    logo->SetAutosize(false);
    logo->SetStretch(true);
    logo->SetLeft(20);
    logo->SetTop(10);
    logo->SetWidth(100); // the frame's 96 by 48 stretched a little
    logo->SetHeight(50);
    logo->Picture()->SetGraphic(kGraphicMetafile, LogoEmf());
    for (int s : {1, 3}) {
        SCOPED_TRACE(s);
        TQtRasterCanvas c(200 * s, 100 * s);
        page->PaintPage(c, {0, 0, 200 * s, 100 * s}, kpPaintView);
        QImage &img = c.FinishImage();
        // The red box covers (20, 10) to (70, 35) in design pixels (without an outline
        // its last column and row stay empty).
        EXPECT_EQ(img.pixel(20 * s, 10 * s), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(68 * s, 33 * s), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(71 * s, 20 * s), qRgb(255, 255, 255)); // the logo's white
        EXPECT_EQ(img.pixel(20 * s, 36 * s), qRgb(255, 255, 255));
        EXPECT_EQ(img.pixel(125 * s, 20 * s), qRgb(0, 255, 255)); // page colour outside
        // The blue line at y = 10 + 36 * 50 / 48 = 47.5, from x = 70 to the logo's right.
        EXPECT_EQ(img.pixel(90 * s, 47 * s + s / 2), qRgb(0, 0, 255));
        EXPECT_EQ(img.pixel(90 * s, 44 * s), qRgb(255, 255, 255));
        // Nothing is drawn outside the logo's box.
        EXPECT_EQ(img.pixel(121 * s, 47 * s), qRgb(0, 255, 255));
    }
}
