// The picture page: scans in PNG and TIFF with their resolution, pictures kept as they are,
// corrupt files, Save and Clear, through the properties window's picture editor.
#include "../kpdesigner/DesignerTestSupport.h"

#include "kpeditors/PropertyEditors.h"
#include "kpeditors/TdlKPEditors.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace pressel;
using namespace pressel::test;

namespace {

// A grey scan of w x h pixels at dpi, with a black corner, saved in the format of the name.
void SaveScan(const QString &path, int w, int h, int dpi) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 200, 200));
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    ASSERT_TRUE(img.save(path));
}

} // namespace

TEST_F(DesignerWindowTest, PictureEditorLoadsScansAtTrueSize) {
    SaveScan(Path("scan.png"), 600, 300, 300); // 2 x 1 inches
    SaveScan(Path("scan.tiff"), 400, 200, 200);
    TKPEngine e;
    TKPLogo *logo = e.Pages(0)->AddLogo();
    TKPLogo *other = e.Pages(0)->AddLogo();
    TdlKPEditors editors;
    editors.SetPrompts(&prompts);
    QString title, info;
    prompts.OnExec = [&](QDialog *) {
        title = editors.windowTitle();
        QTest::mouseClick(editors.Button("btnPictureLoad"), Qt::LeftButton);
        info = editors.findChild<QLabel *>("pictureInfo")->text();
        return int(QDialog::Accepted);
    };
    for (const char *file : {"scan.png", "scan.tiff"}) {
        prompts.OpenNames.push_back(Path(file));
        EXPECT_TRUE(
            RunPropertyEditor(editors, "Picture", "TPicture", {logo, other}, TStringList()));
        EXPECT_EQ(title, "Korvan Picture Editor");
        EXPECT_EQ(logo->Picture()->GraphicClass(), kGraphicBitmap) << file;
        EXPECT_TRUE(*logo->Picture() == *other->Picture());
        EXPECT_EQ(logo->Width(), 192) << file; // 2 inches at 96 pixels per inch
        EXPECT_EQ(logo->Height(), 96) << file;
        EXPECT_TRUE(logo->Stretch());
        EXPECT_EQ(other->Width(), 192);
        EXPECT_TRUE(info.contains("dpi")) << info.toStdString();
        EXPECT_FALSE(editors.PictureView()->pixmap().isNull());
    }
    EXPECT_EQ(logo->Picture()->Width(), 400);
    EXPECT_TRUE(prompts.Errors.empty());
}

TEST_F(DesignerWindowTest, PictureEditorRefusesCorruptFilesAndSavesAndClears) {
    // A JPEG whose header reads but whose data is cut off, and a PNG that is not one.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(Path("good.jpg")));
    QFile good(Path("good.jpg"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();
    QFile cut(Path("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 3));
    cut.close();
    QFile fake(Path("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("\x89PNG\r\n\x1a\n not really");
    fake.close();

    TKPEngine e;
    TKPPage *page = e.Pages(0);
    TdlKPEditors editors;
    editors.SetPrompts(&prompts);
    editors.SetPicture(TPicture());
    editors.ShowPage(epPicture);
    editors.show();
    ASSERT_TRUE(editors.LoadPictureFile(Path("good.jpg")));
    const TPicture kept = editors.Picture().Picture;
    EXPECT_EQ(kept.GraphicClass(), kGraphicJpeg);
    EXPECT_EQ(kept.Data(), bytes.toStdString()); // JPEG is stored as it is
    for (const char *bad : {"cut.jpg", "fake.png"}) {
        prompts.OpenNames.push_back(Path(bad));
        QTest::mouseClick(editors.Button("btnPictureLoad"), Qt::LeftButton);
        ASSERT_FALSE(prompts.Errors.empty());
        EXPECT_TRUE(prompts.Errors.back().startsWith("Invalid picture data\n")) << bad;
        EXPECT_TRUE(prompts.Errors.back().endsWith(bad));
        EXPECT_TRUE(editors.Picture().Picture == kept) << bad;
    }
    // Save writes the graphic's own file, with its extension when the name has none.
    prompts.SaveNames.push_back({Path("copy"), 1});
    QTest::mouseClick(editors.Button("btnPictureSave"), Qt::LeftButton);
    QFile copy(Path("copy.jpg"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);
    QTest::mouseClick(editors.Button("btnPictureClear"), Qt::LeftButton);
    EXPECT_TRUE(editors.Picture().Picture.Empty());

    // A page background without a stated resolution keeps the page's alignment.
    page->SetBackgroundAlign(kpTile);
    prompts.OnExec = [&](QDialog *) {
        editors.LoadPictureFile(Path("good.jpg"));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(RunPropertyEditor(editors, "Background", "TPicture", {page}, TStringList()));
    EXPECT_TRUE(*page->Background() == kept);
    EXPECT_EQ(page->BackgroundAlign(), kpTile);
}
