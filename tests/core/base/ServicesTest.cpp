// Process-wide services installed through guards come back as they were, also when an
// exception passes; roots made outside a form are owned by the pointer that made them.
#include "base/Errors.h"
#include "canvas/Canvas.h"
#include "picture/PictureSource.h"
#include "korvanstream/Component.h"
#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pressel;

namespace {

struct NoCanvases : TCanvasFactory {
    std::unique_ptr<TRasterCanvas> CreateRaster(int32_t, int32_t) override { return nullptr; }
};

struct NoteClipboard : IClipboard {
    std::string Text;
    std::string GetText() override { return Text; }
    void SetText(const std::string &text) override { Text = text; }
};

bool DecodeNothing(const TPicture &, TBitmap32 &) {
    return false;
}

} // namespace

// Each guard is expected to restore, on destruction, what was current before it, so nested guards
// unwind in reverse order.
TEST(ScopedServices, GuardsPutBackWhatWasInstalledBefore) {
    TCanvasFactory *before = TCanvasFactory::Current();
    NoCanvases outer, inner;
    try {
        TScopedCanvasFactory a(&outer);
        {
            TScopedCanvasFactory b(&inner);
            EXPECT_EQ(TCanvasFactory::Current(), &inner);
        }
        EXPECT_EQ(TCanvasFactory::Current(), &outer);
        // Guard a is still alive when the exception leaves the try block, so only its destructor,
        // run during unwinding, can restore before.
        throw std::runtime_error("a failing test");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(TCanvasFactory::Current(), before);

    IClipboard *process = IClipboard::Current();
    {
        NoteClipboard notes;
        TScopedClipboard installed(&notes);
        IClipboard::Current()->SetText("abc");
        EXPECT_EQ(notes.Text, "abc");
    }
    EXPECT_EQ(IClipboard::Current(), process);

    // The decoder list is counted rather than compared, because two guards for the same function
    // are expected to add two entries and remove both when their scope ends.
    const int decoders = PictureDecoderCount();
    {
        TScopedPictureDecoder first(&DecodeNothing);
        TScopedPictureDecoder second(&DecodeNothing);
        EXPECT_EQ(PictureDecoderCount(), decoders + 2);
    }
    EXPECT_EQ(PictureDecoderCount(), decoders);
}

// A root from CreateRoot has no owner, and objects added through it report the page as their
// owner. Create with a null owner is expected to throw EKorvanError.
TEST(ScopedServices, RootsAreOwnedByThePointerThatMadeThem) {
    std::unique_ptr<TKPPage> page = TKorvanStream::CreateRoot<TKPPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Owner(), nullptr);
    TKPText *text = page->AddText();
    EXPECT_EQ(text->Owner(), page.get());
    EXPECT_THROW(TKorvanStream::Create<TKPPage>(nullptr), EKorvanError);
}
