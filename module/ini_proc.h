#pragma once
// The package's entry: the host loads libPKG_ATE01500.so and calls IniProc by that plain name.
//
//   using TIniProc = void (*)(const Variant&);
//   auto entry = reinterpret_cast<TIniProc>(dlsym(handle, "IniProc"));
//   entry(Variant());                                   // an empty screen
//   entry(VariantArray{"PROGRAMA", FormReference(&frm)}); // pre-filled from the host screen frm
//
// The argument is null or an array of the creation context (text) and the originating host
// form as an integer object reference. Errors (a bad argument, the server unreachable, a
// failing pre-fill) go on to the caller.
#include <cstdint>
#include <string>

#include "module/package_export.h"
#include "platform/data/variant.h"

class TForm;

extern "C" ATE_PACKAGE_API void IniProc(const Variant& Param);
using TIniProc = void (*)(const Variant&);

// The integer object reference of a form, as IniProc takes it.
inline Variant FormReference(const TForm* form) {
    return Variant(static_cast<long long>(reinterpret_cast<std::intptr_t>(form)));
}

// Creates the one main screen if needed and shows it; the context is kept upper-cased and the
// form, when given, replaces the originating form.
ATE_PACKAGE_API void CriaAlteraPlano(const std::string& context, TForm* origin);
