/*
 * Builds the host's menus, toolbar and status line, and turns their actions into screen openings.
 * The plan and flights screens run inside Application->RunUserAction and are followed by
 * widgets_.AfterUserInput, which ends finished modal loops and brings Qt's focus back to the
 * platform's active control. The history window is a Qt widget placed straight in the MDI area and
 * does its filling through its own Run. Closing the window asks the platform's visible forms first
 * and goes ahead only if those left visible are minimized.
 */
#include "desktop/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "desktop/history_window.h"
#include "desktop/package.h"
#include "desktop/qt_keys.h"
#include "desktop/qt_widgetset.h"
#include "desktop/screens/flights_screen.h"
#include "module/host/login.h"
#include "module/server/server_list.h"
#include "platform/data/variant.h"
#include "platform/ui/application.h"

namespace {
void OpenPlan(const Variant& param) {
    TPackage::Get(PlanPackage).IniProc(param);
}

// The servers of the session as "host:port", each once, whether the entries named their port or
// took the port field's; the text as given when it cannot be read.
std::string ServersText(const std::string& list, int port) {
    // Two servers read as "a:1" and "b:2" give "a:1, b:2". A parse failure must not escape, since
    // the main window's constructor calls this only to fill a label.
    try {
        std::string text;
        for (const TServerAddress& server : ParseServerList(list, port))
            text += (text.empty() ? "" : ", ") + server.Text();
        return text;
    } catch (const std::exception&) {
        return list;
    }
}

} // namespace

// The window takes ownership of the MDI area through setCentralWidget; widgets is only borrowed
// and must outlive the window.
TMainWindow::TMainWindow(TQtWidgetSet& widgets) : widgets_(widgets), mdi_(new QMdiArea) {
    setObjectName("frmPrincipal");
    // The title falls back to FiliProc() when the branch has no name.
    setWindowTitle(
        QString::fromUtf8("ATE — %1").arg(Q(NomeFiliProc().empty() ? FiliProc() : NomeFiliProc())));
    mdi_->setObjectName("mdiPrincipal");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);

    QMenu* operations = menuBar()->addMenu(QString::fromUtf8("&Operação"));
    operations->setObjectName("mnuOperacoes");
    QAction* flights = operations->addAction(QString::fromUtf8("&Vôos do Dia"));
    flights->setObjectName("actVoosDia");
    QAction* plan = operations->addAction(QString::fromUtf8("Alteração do Plano de Vôo"));
    plan->setObjectName("actAlteraPlano");
    QAction* history = operations->addAction(QString::fromUtf8("&Histórico do Plano"));
    history->setObjectName("actHistPlano");
    operations->addSeparator();
    QAction* quit = operations->addAction(QString::fromUtf8("&Sair"));
    quit->setObjectName("actSair");
    QMenu* windows = menuBar()->addMenu(QString::fromUtf8("&Janela"));
    QAction* cascade = windows->addAction(QString::fromUtf8("&Cascata"));
    QAction* tile = windows->addAction(QString::fromUtf8("&Lado a lado"));

    QToolBar* bar = addToolBar(QString::fromUtf8("Telas"));
    bar->setObjectName("tbrTelas");
    bar->setMovable(false);
    // The toolbar shares the menu's QAction objects, so a change to an action's text or enabled
    // state shows in both places.
    bar->addAction(flights);
    bar->addAction(plan);

    connect(flights, &QAction::triggered, this, [this] { OpenFlightsScreen(); });
    connect(plan, &QAction::triggered, this, [this] { OpenPlanScreen(); });
    connect(history, &QAction::triggered, this, [this] { OpenHistoryWindow(); });
    // Quitting goes through close(), so closeEvent can still refuse it.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(cascade, &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
    connect(tile, &QAction::triggered, mdi_, &QMdiArea::tileSubWindows);

    // The four-argument arg() fills its places in one pass, so a "%2" inside an operator's name
    // stays plain text.
    auto* who = new QLabel(QString::fromUtf8("Operador %1 · Filial %2 %3 · Servidor %4")
                               .arg(Q(Operador()), Q(FiliProc()), Q(NomeFiliProc()),
                                    Q(ServersText(WebURL(), WebPort()))));
    who->setObjectName("lblSessao");
    statusBar()->addWidget(who);
    resize(1024, 720);
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::OpenPlanScreen() {
    Application->RunUserAction([] { OpenPlan(Variant()); });
    widgets_.AfterUserInput();
}

void TMainWindow::OpenFlightsScreen() {
    Application->RunUserAction([] {
        // The search goes by type and not by visibility, so a hidden flights form is shown again
        // instead of getting a twin.
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* open = dynamic_cast<TfrmVoosDia*>(Screen->Forms(i))) {
                open->Show();
                return;
            }
        // The form receives OpenPlan as its way to open the plan screen with an argument of its
        // own.
        TfrmVoosDia& form = CreateForm<TfrmVoosDia>(Application, OpenPlan);
        form.Show();
    });
    widgets_.AfterUserInput();
}

void TMainWindow::OpenHistoryWindow() {
    THistoryWindow* window = nullptr;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* open = dynamic_cast<THistoryWindow*>(sub->widget()))
            window = open;
    if (!window) {
        window = new THistoryWindow;
        QMdiSubWindow* sub = mdi_->addSubWindow(window);
        sub->setObjectName("frmHistPlano.window");
        // A closed history window is deleted, so the search above finds none and the next call
        // builds a new one.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(920, 600);
    }
    // addSubWindow made the sub-window the parent of the widget, which is what makes this cast
    // hold for a found window as well as a new one.
    auto* sub = static_cast<QMdiSubWindow*>(window->parentWidget());
    sub->show();
    mdi_->setActiveSubWindow(sub);
    window->Run([window] { window->FillFromOpenScreen(); });
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // The platform's forms close first, each by its own rules; one that stays open keeps the
    // window open too.
    std::vector<TForm*> forms;
    // The visible forms are copied first because closing one can change the Screen's list under
    // the index.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Visible())
            forms.push_back(Screen->Forms(i));
    for (TForm* form : forms) {
        // Closing one form may have destroyed another, so the saved pointer is compared with the
        // current list before it is used.
        bool stillThere = false;
        for (int i = 0; i < Screen->FormCount(); ++i)
            stillThere |= Screen->Forms(i) == form;
        if (stillThere)
            form->UserClose();
    }
    // Forms released by their close are freed before the last check, so that they do not count as
    // open.
    Application->FreeReleasedForms();
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Visible() &&
            Screen->Forms(i)->WindowState() != TWindowState::wsMinimized) {
            event->ignore();
            return;
        }
    event->accept();
}
