// The cancelled flight plans report in the real window: the form opens modally, its preview
// button shows the report's pages, and closing it ends the form.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "desktop/report_preview.h"
#include "desktop_fixture.h"
#include "reports/frm_rel_voo_can.h"
#include "reports/report_fixture.h"

namespace {

using reports_fixture::Day;

// Runs the cancelled plans report from its form to the preview against a real in-process server
// and database. CriaRelVooCan blocks while the form is open, and the click on the preview button
// blocks in turn, so the test arms a timer before each and works from inside the nested loops.
// What the windows show is copied to locals and checked after both have closed.
class ReportWindowTest : public DesktopTest {
protected:
    // The order matters: the server is built on the database's location, and the login needs the
    // running server.
    void SetUp() override {
        DesktopTest::SetUp();
        PlatformClock::Set(Day() + EncodeTime(8, 0));
        db_ = std::make_unique<reports_fixture::ReportDb>();
        server_ = std::make_unique<reports_fixture::ReportServer>(db_->Location());
        reports_fixture::LoginAt(*server_, db_->ReportFolder().string());
    }
    // The login context is cleared before its server goes, and the server goes before the database
    // it reads.
    void TearDown() override {
        DesktopTest::TearDown();
        SetLoginContext({});
        PlatformClock::UseSystem();
        server_.reset();
        db_.reset();
    }
    std::unique_ptr<reports_fixture::ReportDb> db_;
    std::unique_ptr<reports_fixture::ReportServer> server_;
};

TEST_F(ReportWindowTest, FromTheFormAPersonPreviewsTheCancelledPlans) {
    std::string title, number;
    int pages = -1;
    std::vector<std::string> texts;
    QTimer::singleShot(50, [&] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        title = window->windowTitle().toStdString();
        TfrmRelVooCan* form = Cli_ate01502::frmRelVooCan;
        ASSERT_NE(form, nullptr);
        form->depDtIniPV->SetDate(Day(0));
        form->depDtFinPV->SetDate(Day(1));
        Shot("report-form");
        // Armed before the click on the preview button, which returns only once accept() has
        // closed the preview. The click on sbtFechar then ends the form, and with it
        // CriaRelVooCan.
        QTimer::singleShot(50, [&] {
            auto* preview = dynamic_cast<TReportPreview*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);
            Shot("report-preview");
            pages = preview->PageCount();
            number = preview->findChild<QLabel*>("atePreviewNumber")->text().toStdString();
            for (const auto& item : preview->Shown().items)
                texts.push_back(item.text);
            preview->accept();
        });
        QTest::mouseClick(WidgetOf<QWidget>(form->sbtPreview), Qt::LeftButton);
        QTest::mouseClick(WidgetOf<QWidget>(form->sbtFechar), Qt::LeftButton);
    });
    CriaRelVooCan();
    EXPECT_EQ(title, "Plano de Vôo Cancelado");
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(number, "Página 1 de 1");
    auto has = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has("Filial: 0001 - Recife"));
    EXPECT_TRUE(has("Canc.c/ cobrança"));
    EXPECT_TRUE(has("4321"));
    EXPECT_TRUE(has("Total geral"));
    EXPECT_FALSE(Cli_ate01502::boStCriado);
}

} // namespace
