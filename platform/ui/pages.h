#pragma once
// Page controls and their pages. Only the active page is visible.
//
// Setting ActivePage from code fires no OnChange. The person's choice (UserSelectPage) moves
// the focus to the page control first (so the exits of the control left run, and a refused
// exit keeps the page), then asks OnChanging and fires OnChange. A disabled or hidden page
// cannot be chosen.
#include <functional>
#include <vector>

#include "platform/ui/control.h"

class TPageControl;

class TTabSheet : public TContainerControl {
public:
    TTabSheet(TComponent* owner, std::string name);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pageControl);
    int PageIndex() const;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool visible);

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

class TPageControl : public TWinControl {
public:
    using TChangingEvent = std::function<void(TComponent* sender, bool& allowChange)>;

    TPageControl(TComponent* owner, std::string name);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(index); }
    TTabSheet* ActivePage() const { return active_; }
    // From code: no OnChange. When the focus is on the page being hidden, it moves to the
    // page control (its exits fire; a refused exit keeps the page).
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }
    void SetActivePageIndex(int index);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool multiLine) { multiLine_ = multiLine; }

    TNotifyEvent OnChange;
    TChangingEvent OnChanging;

    bool UserSelectPage(TTabSheet* page);
    bool UserSelectPage(int index);

protected:
    void DefaultKeyDown(int& key, TShiftState shift) override; // Ctrl+Tab: next page

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void ShowOnly(TTabSheet* page);
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    bool multiLine_ = false;
};
