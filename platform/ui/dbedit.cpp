/*
 * Instantiates the data-aware edit template for single-line and memo bases, plus their
 * constructors.
 */
#include "platform/ui/dbedit_impl.h"

template class TDBEditOf<TCustomEdit>;
template class TDBEditOf<TMemo>;

TDBEdit::TDBEdit(TComponent* owner, std::string name) : TDBEditOf(owner, std::move(name)) {}

TDBMemo::TDBMemo(TComponent* owner, std::string name) : TDBEditOf(owner, std::move(name)) {}
