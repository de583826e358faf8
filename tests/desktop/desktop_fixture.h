#pragma once
// The Qt widget set and the Qt dialogs for each test, and a player that answers the dialogs as
// the person would: each scripted step answers the next dialog that shows, and every dialog
// seen is written into a trace ("Erro:Filial não cadastrada.;").
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/main_window.h"
#include "desktop/qt_dialogs.h"
#include "desktop/qt_keys.h"
#include "desktop/qt_widgetset.h"
#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

class TDialogPlayer {
public:
    TDialogPlayer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    // Message boxes: the button of that caption (& marks aside).
    void Click(const std::string& caption) { steps_.push_back({caption, -1, {}, false}); }
    // Search lists: the row (0-based) chosen and confirmed; several rows for a multiple list.
    void PickRow(int row) { steps_.push_back({"", row, {}, false}); }
    void PickRows(std::vector<int> rows) { steps_.push_back({"", -1, std::move(rows), false}); }
    void CancelList() { steps_.push_back({"", -1, {}, true}); }

    int Pending() const { return static_cast<int>(steps_.size()); }
    const std::string& Trace() const { return trace_; }
    void ClearTrace() { trace_.clear(); }
    // Runs with each dialog before it is answered (a test that takes pictures of it).
    std::function<void(QWidget* dialog)> BeforeAnswer;
    // What a list dialog showed: its rows, or its empty-list text.
    const std::string& LastList() const { return lastList_; }

private:
    struct Step {
        std::string caption;
        int row;
        std::vector<int> rows;
        bool cancel;
    };
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("ateAnswered").toBool() || !modal->isVisible())
            return;
        modal->setProperty("ateAnswered", true);
        if (BeforeAnswer)
            BeforeAnswer(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            trace_ += S(box->windowTitle()) + ":" + S(box->text()) + ";";
            QAbstractButton* target = nullptr;
            if (!steps_.empty() && !steps_.front().caption.empty()) {
                for (QAbstractButton* b : box->buttons())
                    if (S(b->text()).find(steps_.front().caption) == 0 ||
                        S(QString(b->text()).remove('&')) == steps_.front().caption)
                        target = b;
                steps_.pop_front();
            }
            if (!target) {
                trace_ += "(unscripted);";
                target = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
            }
            QTimer::singleShot(0, target, [target] { target->click(); });
            return;
        }
        if (modal->objectName() == "ateList") {
            auto* table = modal->findChild<QTableView*>("ateListTable");
            auto* ok = modal->findChild<QPushButton*>("ateListOk");
            auto* cancel = modal->findChild<QPushButton*>("ateListCancel");
            trace_ += "Lista:" + S(modal->windowTitle()) + ";";
            lastList_.clear();
            if (table && table->isVisibleTo(modal))
                for (int r = 0; r < table->model()->rowCount(); ++r) {
                    for (int c = 0; c < table->model()->columnCount(); ++c)
                        lastList_ +=
                            (c ? "," : "") + S(table->model()->index(r, c).data().toString());
                    lastList_ += "|";
                }
            else if (auto* empty = modal->findChild<QWidget*>("ateListEmpty"))
                lastList_ = "empty:" + S(empty->property("text").toString());
            if (steps_.empty() || steps_.front().cancel || !steps_.front().caption.empty()) {
                if (steps_.empty())
                    trace_ += "(unscripted);";
                else
                    steps_.pop_front();
                QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
                return;
            }
            Step step = steps_.front();
            steps_.pop_front();
            if (step.row >= 0)
                table->selectRow(step.row);
            for (int r : step.rows)
                table->model()->setData(table->model()->index(r, 0), Qt::Checked,
                                        Qt::CheckStateRole);
            QTimer::singleShot(0, ok, [ok] { ok->click(); });
            return;
        }
        trace_ += "Janela:" + S(modal->windowTitle()) + ";";
    }

    QTimer timer_;
    std::deque<Step> steps_;
    std::string trace_, lastList_;
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetWidgetSet(std::make_unique<TQtWidgetSet>());
        SetDialogs(std::make_unique<TQtDialogs>());
        while (ShowAviDepth() > 0)
            DeactiveShowAvi();
        player = std::make_unique<TDialogPlayer>();
    }
    void TearDown() override {
        EXPECT_EQ(player->Pending(), 0) << "dialog steps left unused; seen: " << player->Trace();
        while (Screen->FormCount() > 0)
            delete Screen->Forms(Screen->FormCount() - 1);
        Application->FreeReleasedForms();
        Application->SetWidgetSet(nullptr);
        SetDialogs(nullptr);
        player.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    TQtWidgetSet& Qt() { return QtUI(); }
    // The widget of a component, as the type the test expects.
    template <class W> W* WidgetOf(const TComponent* component) {
        return qobject_cast<W*>(QtUI().WidgetOf(component));
    }
    // The host's main window, shown and active, the module's forms opening in its MDI area.
    std::unique_ptr<TMainWindow> ShowMainWindow() {
        auto window = std::make_unique<TMainWindow>(Qt());
        Qt().SetMdiArea(window->Mdi());
        Qt().SetMainWindow(window.get());
        window->resize(1100, 760);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Settle();
        return window;
    }
    // The operator clicks into a field, replaces what is there by `text` and leaves it.
    void TypeAndLeave(TComponent* field, const QString& text) {
        QWidget* w = WidgetOf<QWidget>(field);
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); // select what is there
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Tab);
        Settle();
    }
    // With ATE_SHOTS set to a folder: a picture of every window shown now, as <name>-<n>.png,
    // so that a person can look at what the test drove.
    static void Shot(const std::string& name) {
        const char* folder = std::getenv("ATE_SHOTS");
        if (!folder)
            return;
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->grab().save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) +
                               "-" + QString::number(n++) + ".png");
        }
    }
    // Lets Qt deliver what is queued (timers, deferred deletes, layout).
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::unique_ptr<TDialogPlayer> player;
};
