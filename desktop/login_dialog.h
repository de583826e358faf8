#pragma once
// The login dialog of ate-host: operator, password, branch, application server and suite
// database. Accepting opens the session (session.h); a refusal keeps the dialog open with the
// reason. The settings, never the password, are written back to host.conf on success.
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
    // Shows this server and database instead of the kept ones (a launcher that started them).
    void UseServer(const std::string& host, int port);
    void UseDatabase(const std::string& location);

    void accept() override;

private:
    std::string path_;
    THostConfig loaded_;
    QLineEdit *operator_, *password_, *branch_, *server_, *database_;
    QSpinBox* port_;
    QLabel* error_;
};
