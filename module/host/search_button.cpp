/*
 * Runs a search list over a data set and passes the picked row on, with Click giving way to the
 * screen's own OnClick and Search doing the work otherwise.
 */
#include "module/host/search_button.h"

#include "module/host/dialogs.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"
#include "platform/data/field.h"
#include "platform/ui/edit.h"

TButtonFlat::TButtonFlat(TComponent* owner, std::string name)
    : TSpeedButton(owner, std::move(name)) {
    SetFlat(true);
    SetBounds(0, 0, 21, 21);
}

TBtnPesquisa::TBtnPesquisa(TComponent* owner, std::string name)
    : TButtonFlat(owner, std::move(name)) {
    SetHint("Pesquisar");
    SetShowHint(true);
}

void TBtnPesquisa::Click() {
    if (OnClick) {
        TButtonFlat::Click();
        return;
    }
    Search();
}

void TBtnPesquisa::Search() {
    if (OnBeforePesq)
        OnBeforePesq(this);
    // Read after OnBeforePesq, so a data source set by that handler counts.
    TClientDataSet* set = dataSource_ ? dataSource_->DataSet() : nullptr;
    if (!set)
        throw Exception("The search button '" + Name() + "' has no data to search");
    if ((!set->Active() || set->IsEmpty()) && !emptyError_.empty())
        MensErro(emptyError_);
    // With no EmptyError, a closed set is opened here before the list is shown.
    if (!set->Active())
        set->Open();
    // An error text travels behind a bar, as "Title|EmptyError"; without one the title goes alone.
    bool picked =
        Pesquisar(*dataSource_, emptyError_.empty() ? title_ : title_ + "|" + emptyError_);
    if (picked) {
        if (OnAfterPesq) {
            OnAfterPesq(this);
        } else if (auto* edit = dynamic_cast<TCustomEdit*>(associate_)) {
            for (int i = 0; i < set->FieldCount(); ++i) {
                if (!set->Fields(i).Visible())
                    continue;
                edit->SetText(set->Fields(i).AsString());
                break;
            }
        }
    }
    // Done after a cancelled list too, but not when an exception ended the search.
    if (auto* target = dynamic_cast<TWinControl*>(associate_); target && target->CanFocus())
        target->SetFocus();
}
