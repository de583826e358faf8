#pragma once
// Tool buttons of the host: the flat button and the search button.
//
// A search button without an OnClick of its own searches by itself: OnBeforePesq (which
// usually reopens the list's query), then, when the set has no rows, EmptyError shown as an
// error (the action ends); otherwise the search list titled Title over DataSource. A pick
// runs OnAfterPesq, or, without one, puts the first visible field of the picked row into the
// associated edit. The associated control gets the focus back afterwards.
#include <string>

#include "platform/ui/buttons.h"

class TDataSource;

class TButtonFlat : public TSpeedButton {
public:
    TButtonFlat(TComponent* owner, std::string name);
};

class TBtnPesquisa : public TButtonFlat {
public:
    TBtnPesquisa(TComponent* owner, std::string name);

    TControl* Associate() const { return associate_; }
    void SetAssociate(TControl* control) { associate_ = control; }
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source) { dataSource_ = source; }
    const std::string& EmptyError() const { return emptyError_; }
    void SetEmptyError(std::string text) { emptyError_ = std::move(text); }

    TNotifyEvent OnBeforePesq, OnAfterPesq;

    void Click() override;
    // The search itself (what a click does when the screen gave no OnClick).
    void Search();

private:
    TControl* associate_ = nullptr;
    std::string title_, emptyError_;
    TDataSource* dataSource_ = nullptr;
};
