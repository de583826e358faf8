#pragma once
// The login dialog of ate-host: operator, password, branch and application server (the screens'
// queries run there: no database is asked for). Accepting opens the session (session.h); a
// refusal keeps the dialog open with the reason. The settings, never the password, are written
// back to host.conf on success.
#include <QDialog>

#include <string>

#include "desktop/host_config.h"

class QLabel;
class QLineEdit;
class QSpinBox;

class TLoginDialog : public QDialog {
public:
    explicit TLoginDialog(std::string configPath, QWidget* parent = nullptr);
    // What is typed now, the password aside.
    THostConfig Config() const;
    // Shows this server instead of the kept one (a launcher that started it).
    void UseServer(const std::string& host, int port);

    void accept() override;

private:
    std::string path_;
    THostConfig loaded_;
    QLineEdit *operator_, *password_, *branch_, *server_;
    QSpinBox* port_;
    QLabel* error_;
};
