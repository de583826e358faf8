// The main window's status line names the session's servers once each, whether the server field
// gave them with their port or left it to the port field.
#include <QLabel>

#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "module/host/login.h"

namespace {

class StatusBarTest : public DesktopTest {};

TEST_F(StatusBarTest, TheSessionsServersAreNamedOnceWithTheirPorts) {
    const struct {
        const char* field;
        int port;
        const char* shown;
    } cases[] = {
        {"127.0.0.1", 8093, "127.0.0.1:8093"},
        {"127.0.0.1:8093", 8093, "127.0.0.1:8093"},
        {"10.0.0.5:9000,10.0.0.6", 8093, "10.0.0.5:9000, 10.0.0.6:8093"},
    };
    const TLoginContext saved = LoginContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TLoginContext context = saved;
        context.serverHost = c.field;
        context.serverPort = c.port;
        SetLoginContext(context);
        TMainWindow window(Qt());
        auto* label = window.findChild<QLabel*>("lblSessao");
        ASSERT_NE(label, nullptr);
        const std::string text = label->text().toStdString();
        EXPECT_NE(text.find(std::string("· Servidor ") + c.shown), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - std::string(c.shown).size()), c.shown) << text;
    }
    SetLoginContext(saved);
}

} // namespace
