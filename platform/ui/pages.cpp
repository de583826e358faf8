/*
 * Keeps a page control and its pages in step: the control lists the pages and knows the active
 * one, and a page points back to its control. Code changes the page through SetActivePage, a
 * person through UserSelectPage or Ctrl+Tab, and all three end in ShowOnly, which shows one page
 * and hides the rest.
 */
#include "platform/ui/pages.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_errors.h"

TTabSheet::TTabSheet(TComponent* owner, std::string name)
    : TContainerControl(owner, std::move(name)) {}

TTabSheet::~TTabSheet() {
    if (pageControl_)
        pageControl_->RemovePage(this);
}

// The old control lets go while pageControl_ still points to it; the page joins the new one last,
// once its parent is set, because AddPage sets its visibility.
void TTabSheet::SetPageControl(TPageControl* pageControl) {
    if (pageControl_ == pageControl)
        return;
    if (pageControl_)
        pageControl_->RemovePage(this);
    pageControl_ = pageControl;
    SetParent(pageControl);
    if (pageControl_)
        pageControl_->AddPage(this);
}

int TTabSheet::PageIndex() const {
    if (!pageControl_)
        return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool visible) {
    if (tabVisible_ == visible)
        return;
    tabVisible_ = visible;
    Changed(TProp::TabVisible);
}

TPageControl::TPageControl(TComponent* owner, std::string name)
    : TWinControl(owner, std::move(name)) {}

TPageControl::~TPageControl() {
    // Pages can outlive the control; without this their destructors would call RemovePage on a
    // destroyed object.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
}

void TPageControl::AddPage(TTabSheet* page) {
    pages_.push_back(page);
    if (!active_) {
        active_ = page;
        Changed(TProp::ActivePage);
    }
    page->SetVisible(page == active_);
}

void TPageControl::RemovePage(TTabSheet* page) {
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    if (active_ == page) {
        active_ = pages_.empty() ? nullptr : pages_.front();
        if (active_)
            active_->SetVisible(true);
        Changed(TProp::ActivePage);
    }
}

void TPageControl::ShowOnly(TTabSheet* page) {
    active_ = page;
    for (TTabSheet* p : pages_)
        p->SetVisible(p == page);
    Changed(TProp::ActivePage);
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page == active_)
        return;
    if (page && page->pageControl_ != this)
        throw EInvalidOperation("'" + page->Name() + "' is not a page of '" + Name() + "'");
    TForm* form = ParentForm();
    // The focus leaves the page before it is hidden; an exception from an exit handler ends the
    // call here, so the old page stays active.
    if (form && active_ && form->Visible() && active_->ContainsControl(form->ActiveControl()) &&
        CanFocus())
        form->FocusControl(this);
    ShowOnly(page);
}

void TPageControl::SetActivePageIndex(int index) {
    // An index outside 0 to PageCount() - 1 selects no page, which hides them all.
    SetActivePage(index >= 0 && index < PageCount() ? pages_[index] : nullptr);
}

bool TPageControl::UserSelectPage(TTabSheet* page) {
    return Application->RunUserAction([this, page] {
        if (!UsableByUser() || !page || page->pageControl_ != this)
            return;
        if (!page->Enabled() || !page->TabVisible())
            return;
        if (!Focused())
            SetFocus();
        // If the focus did not arrive, the page stays. The active page is tested only now, so
        // choosing it again still takes the focus.
        if (!Focused() || page == active_)
            return;
        bool allow = true;
        if (OnChanging)
            OnChanging(this, allow);
        if (!allow)
            return;
        ShowOnly(page);
        if (OnChange)
            OnChange(this);
    });
}

bool TPageControl::UserSelectPage(int index) {
    if (index < 0 || index >= PageCount())
        throw EHeadlessScriptError("The page control '" + Name() + "' has no page " +
                                   std::to_string(index));
    return UserSelectPage(pages_[index]);
}

void TPageControl::DefaultKeyDown(int& key, TShiftState shift) {
    if (key == VK_TAB && (shift & ssCtrl) && !pages_.empty()) {
        key = 0;
        int count = PageCount();
        int step = (shift & ssShift) ? -1 : 1;
        for (int i = 1; i < count; ++i) {
            // Adding count * i keeps the dividend from going negative: with 3 pages, page 0 active
            // and Shift held, (0 - 1 + 3) % 3 gives page 2. Disabled pages and hidden tabs are
            // passed over.
            TTabSheet* page = pages_[(ActivePageIndex() + step * i + count * i) % count];
            if (page->Enabled() && page->TabVisible()) {
                bool allow = true;
                if (OnChanging)
                    OnChanging(this, allow);
                // A veto ends the search instead of trying the next page.
                if (!allow)
                    return;
                ShowOnly(page);
                if (OnChange)
                    OnChange(this);
                return;
            }
        }
        return;
    }
    TWinControl::DefaultKeyDown(key, shift);
}
