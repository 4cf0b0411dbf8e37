/*
 * Registers the stream class and each document object class with the class registry once per
 * process. A function-local static, initialised by a lambda, runs the registration on the first
 * call only, so every later call does nothing.
 */
#include "korvanstream/Component.h"
#include "kpclasses/KPObject.h"

namespace pressel {

void RegisterDocumentClasses() {
    // C++ runs a function-local static's initialiser once, even when the first calls come from
    // several threads at the same time.
    static const bool done = [] {
        for (const TClassInfo *c :
             {&TKorvanStream::StaticClass(), &TKPForm::StaticClass(), &TKPPage::StaticClass(),
              &TKPObject::StaticClass(), &TKPLine::StaticClass(), &TKPFrame::StaticClass(),
              &TKPLogo::StaticClass(), &TKPBarCode::StaticClass(), &TKPButton::StaticClass(),
              &TKPText::StaticClass(), &TKPField::StaticClass(), &TKPDefaultLine::StaticClass(),
              &TKPDefaultFrame::StaticClass(), &TKPDefaultLogo::StaticClass(),
              &TKPDefaultBarCode::StaticClass(), &TKPDefaultButton::StaticClass(),
              &TKPDefaultText::StaticClass(), &TKPDefaultField::StaticClass()})
            TClassRegistry::Register(c);
        return true;
    }();
    (void)done;
}

} // namespace pressel
