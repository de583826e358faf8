#pragma once
// Value rules shared by fields and data sets: what a write stores, how a typed text is read,
// and how texts compare without case.
#include <string>

#include "platform/data/data_packet.h"
#include "platform/data/variant.h"

// The value a field of `def` stores for `value`: numbers as doubles in number fields, whole
// numbers in integer fields (doubles round half to even), texts parsed for non-text fields;
// an empty text is null. Raises EConvertError naming the value and the field.
Variant ConvertForField(const Variant& value, const FieldDef& def);

// A text typed for a field: "" is null, numbers take "12,5" or "12.5", dates "dd/mm/yyyy"
// (with an optional "hh:nn[:ss]") or a bare time "hh:nn". Raises EConvertError with the text.
Variant ParseFieldText(const std::string& text, const FieldDef& def);

// A loaded value whose kind differs from the field's only in form (a whole double for an integer
// field) is brought to the field's kind. Returns false when the value cannot be kept as it is.
bool AdaptLoadedValue(Variant& value, const FieldDef& def);

// Lower case of ASCII and Latin-1 letters ("ÇÃO" -> "ção"), for case-insensitive search.
std::string FoldCase(const std::string& text);
