// Helpers that build descriptor rows from member functions, so each class's table
// reads as a plain list of its published properties.
#pragma once
#include "korvanstream/Component.h"

#include <type_traits>

namespace pressel {

template <class C> struct PropsOf {
    template <class R, class A>
    static TPropInfo Ord(const char *name, const TTypeInfo &type, R (C::*get)() const,
                         void (C::*set)(A)) {
        TPropInfo p;
        p.Name = name;
        // Kind comes from the type, so this one builder serves integer, char, enumeration and set
        // descriptors alike.
        p.Kind = type.Kind;
        p.Type = &type;
        // The getter's result, whatever its integral or enum type, is widened to int64_t. The
        // setter receives the value cast to its parameter type with const and reference removed,
        // so a setter taking const T & gets static_cast<T>(v).
        p.GetOrd = [get](const TPersistent *o) {
            return static_cast<int64_t>((static_cast<const C *>(o)->*get)());
        };
        p.SetOrd = [set](TPersistent *o, int64_t v) {
            using Arg = std::remove_cvref_t<A>;
            (static_cast<C *>(o)->*set)(static_cast<Arg>(v));
        };
        return p;
    }
    template <class R, class A>
    static TPropInfo Int(const char *name, R (C::*get)() const, void (C::*set)(A)) {
        return Ord(name, types::Integer, get, set);
    }
    template <class A>
    static TPropInfo Bool(const char *name, bool (C::*get)() const, void (C::*set)(A)) {
        return Ord(name, types::Boolean, get, set);
    }
    template <class R, class A>
    static TPropInfo Float(const char *name, const TTypeInfo &type, R (C::*get)() const,
                           void (C::*set)(A)) {
        TPropInfo p;
        p.Name = name;
        p.Kind = tkFloat;
        p.Type = &type;
        p.GetFloat = [get](const TPersistent *o) {
            return static_cast<long double>((static_cast<const C *>(o)->*get)());
        };
        p.SetFloat = [set](TPersistent *o, long double v) {
            using Arg = std::remove_cvref_t<A>;
            (static_cast<C *>(o)->*set)(static_cast<Arg>(v));
        };
        return p;
    }
    template <class R, class A>
    static TPropInfo Str(const char *name, R (C::*get)() const, void (C::*set)(A)) {
        TPropInfo p;
        p.Name = name;
        // Every string built here is a long string, and the getter's result is copied into a
        // std::string whatever type it returns.
        p.Kind = tkLString;
        p.Type = &types::String;
        p.GetStr = [get](const TPersistent *o) {
            return std::string((static_cast<const C *>(o)->*get)());
        };
        p.SetStr = [set](TPersistent *o, const std::string &v) { (static_cast<C *>(o)->*set)(v); };
        return p;
    }
    static TPropInfo Pic(const char *name, TPicture *(C::*get)()) {
        TPropInfo p;
        p.Name = name;
        p.Kind = tkClass;
        p.Type = &types::Picture;
        // Only a getter is set. The stream works on the picture through the pointer it returns,
        // and no setter exists for this kind.
        p.GetPicture = [get](TPersistent *o) { return (static_cast<C *>(o)->*get)(); };
        return p;
    }
    // Stored only when pred holds for the instance.
    static TPropInfo StoredIf(TPropInfo p, bool (C::*pred)() const) {
        // The predicate runs on the instance being written, so the same property can be stored for
        // one object and left out for another.
        p.Stored = srPredicate;
        p.StoredFn = [pred](const TPersistent *o) { return (static_cast<const C *>(o)->*pred)(); };
        return p;
    }
    static TPropInfo StoredIf(TPropInfo p, std::function<bool(const C *)> pred) {
        p.Stored = srPredicate;
        p.StoredFn = [pred](const TPersistent *o) { return pred(static_cast<const C *>(o)); };
        return p;
    }
};

// The default is an ordinal value, so it suits ordinal descriptors.
inline TPropInfo WithDefault(TPropInfo p, int64_t def) {
    p.HasDefault = true;
    p.Default = def;
    return p;
}

inline TPropInfo NeverStored(TPropInfo p) {
    p.Stored = srNever;
    return p;
}

} // namespace pressel
