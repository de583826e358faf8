#pragma once
// The host's main window: the menu that opens the screens, an MDI area the platform's child
// forms open in, and the login in the status bar.
#include <QMainWindow>

class QAction;
class QMdiArea;
class TQtWidgetSet;

// The file of the plan alteration package and the text of its menu entry.
inline constexpr const char* PlanPackage = "libPKG_ATE01500.so";

class TMainWindow : public QMainWindow {
public:
    explicit TMainWindow(TQtWidgetSet& widgets);
    ~TMainWindow() override;

    QMdiArea* Mdi() const { return mdi_; }
    // The menu entries' actions.
    void OpenPlanScreen();    // the package's IniProc with a null argument
    void OpenFlightsScreen(); // the day's flights of the login branch
    // The plan's history window (one), brought to the front; with the alteration screen open,
    // the key of its header and that plan's history.
    void OpenHistoryWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TQtWidgetSet& widgets_;
    QMdiArea* mdi_;
};
