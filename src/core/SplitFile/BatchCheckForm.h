// The form side of the check run: the rectangles of the form as laid out, and the checks of
// the objects a group filled, measured as painting measures them.
#pragma once
#include "canvas/Geometry.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pressel {

class TKPEngine;
class TKPObject;
class TKPPage;
class TKPBarCode;
class TCanvas;

// Which objects the rectangle of each autosized text touches as the form is laid out: an
// autosized text that grows into one of them is no fault of the data. Take it before any
// record fills the form.
class TCheckLayout {
public:
    TCheckLayout() = default;
    explicit TCheckLayout(TKPEngine &engine);
    bool TouchedAtStart(const TKPObject *text, const TKPObject *other) const;

private:
    std::map<const TKPObject *, std::set<const TKPObject *>> touches_;
};

using TProblemSink = std::function<void(const std::string &object, const std::string &what)>;

class TFormCheck {
public:
    // Raises EBatchError when the form has no measuring canvas. The barcodes draw no
    // bitmap until the check ends: it asks only whether their texts can be encoded.
    TFormCheck(TKPEngine &engine, const TCheckLayout &layout);
    ~TFormCheck();
    TFormCheck(const TFormCheck &) = delete;
    TFormCheck &operator=(const TFormCheck &) = delete;
    // The ShowName of every text and barcode object, each name once.
    const std::vector<std::string> &ObjectNames() const { return names_; }
    // Checks the text and barcode objects whose names (by index in ObjectNames) the group
    // filled.
    void CheckFilled(const std::vector<bool> &filled, const TProblemSink &problem);
    // Checks the value of every field against its Maxlength and format.
    void CheckFields(const TProblemSink &problem);

private:
    struct TEntry {
        TKPPage *Page;
        TKPObject *Object;
        int Index;     // on its page
        int Name = -1; // index in names_ of a text or barcode object
    };
    TKPEngine &engine_;
    const TCheckLayout &layout_;
    TCanvas *canvas_ = nullptr;
    std::vector<std::string> names_;
    std::vector<TEntry> entries_;
    std::vector<TKPBarCode *> held_;
};

// Why a text object's text does not fit its box (Autosize off), measured on canvas; empty
// when it fits. Its lines after Wordwrap need their widest line plus 2 pixels of width and
// one line step each of height, as an autosized box would grow to.
std::string TextFitProblem(TKPObject &text, TCanvas &canvas);

} // namespace pressel
