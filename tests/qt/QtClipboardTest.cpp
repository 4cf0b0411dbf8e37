// The engine's clipboard over QClipboard: document text converted at the edge, metafile
// bytes under their MIME types, and a page copied and pasted through it.
#include "QtClipboard.h"
#include "kpclasses/KPEngine.h"
#include "text/CodePage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace pressel;

namespace {
struct ClipboardGuard {
    ClipboardGuard() {
        CodePage::SetSystem("936");
        QtClipboard::Install();
    }
    ~ClipboardGuard() { IClipboard::Install(nullptr); }
};
} // namespace

TEST(QtClipboard, TextInTheSystemCodePageAndMetafiles) {
    ClipboardGuard guard;
    IClipboard *c = IClipboard::Current();
    const std::string gbk = "\xB4\xF2\xD3\xA1 ok"; // "打印 ok" in code page 936
    c->SetText(gbk);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("打印 ok"));
    EXPECT_EQ(c->GetText(), gbk);
    EXPECT_EQ(c->GetMetafile(), "");

    std::string emf("\x01\x00\x00\x00\x6C\x00\x00\x00 EMF", 12);
    c->SetMetafile(emf);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat("image/x-emf"));
    EXPECT_EQ(data->data("image/emf").size(), 12);
    EXPECT_EQ(c->GetMetafile(), emf);
    EXPECT_EQ(c->GetText(), ""); // the metafile replaced the text
}

TEST(QtClipboard, PageRoundTrip) {
    ClipboardGuard guard;
    TKPEngine e;
    TKPText *t = e.Pages(0)->AddText();
    t->SetText("\xB4\xF2\xD3\xA1");
    e.Pages(0)->CopyToClipboard();
    TKPEngine other;
    other.Pages(0)->PasteFromClipboard();
    ASSERT_EQ(other.Pages(0)->TextCount(), 1);
    EXPECT_EQ(other.Pages(0)->Texts(0)->Text(), "\xB4\xF2\xD3\xA1");
}
