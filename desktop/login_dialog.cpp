/*
 * Collects the login fields, opens the session with them and keeps the settings for the next run.
 * The constructor fills the fields from the settings file; Config lays what is typed over what was
 * loaded, and accept hands the result to OpenHostSession. A refusal arrives as an exception, whose
 * text is shown while the dialog stays open for another try. The file is written after the session
 * opens, so a failed login leaves it unchanged.
 */
#include "desktop/login_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "desktop/qt_keys.h"
#include "desktop/session.h"
#include "module/host/helpers.h"

// path_ must stay declared before loaded_ in the class: members are initialised in that order, and
// loaded_ is read through path_ because configPath has already been moved from.
TLoginDialog::TLoginDialog(std::string configPath, QWidget* parent)
    : QDialog(parent), path_(std::move(configPath)), loaded_(LoadHostConfig(path_)) {
    setObjectName("dlgLogin");
    setWindowTitle(QString::fromUtf8("ATE — Entrar no sistema"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromUtf8("<b>Operações de comissaria</b>"));
    layout->addWidget(title);
    auto* form = new QFormLayout;
    operator_ = new QLineEdit(Q(loaded_.operatorCode));
    operator_->setObjectName("edtOperador");
    operator_->setMaxLength(12);
    password_ = new QLineEdit;
    password_->setObjectName("edtSenha");
    password_->setEchoMode(QLineEdit::Password);
    branch_ = new QLineEdit(Q(loaded_.branch));
    branch_->setObjectName("edtFilial");
    branch_->setMaxLength(4);
    server_ = new QLineEdit(Q(loaded_.serverHost));
    server_->setObjectName("edtServidor");
    server_->setToolTip(QString::fromUtf8(
        "Um ou mais servidores de aplicação, separados por vírgula, na ordem em que são "
        "tentados: computador[:porta] (por exemplo 10.0.0.5:8093,10.0.0.6:8093). Sem porta, "
        "vale a porta abaixo. Quando um não responde, o sistema segue com o próximo."));
    port_ = new QSpinBox;
    port_->setObjectName("spnPorta");
    // The range comes before the value: a new spin box stops at 99 and would cut 8093 down to
    // that.
    port_->setRange(1, 65535);
    port_->setValue(loaded_.serverPort);
    form->addRow(QString::fromUtf8("&Operador"), operator_);
    form->addRow(QString::fromUtf8("&Senha"), password_);
    form->addRow(QString::fromUtf8("&Filial"), branch_);
    form->addRow(QString::fromUtf8("Ser&vidor"), server_);
    form->addRow(QString::fromUtf8("&Porta"), port_);
    layout->addLayout(form);
    error_ = new QLabel;
    error_->setObjectName("lblErro");
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #b00000");
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* enter =
        buttons->addButton(QString::fromUtf8("&Entrar"), QDialogButtonBox::AcceptRole);
    enter->setObjectName("btnEntrar");
    enter->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QString::fromUtf8("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancelar");
    connect(buttons, &QDialogButtonBox::accepted, this, &TLoginDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // With the operator already known, the password is what is left to type.
    if (loaded_.operatorCode.empty())
        operator_->setFocus();
    else
        password_->setFocus();
}

THostConfig TLoginDialog::Config() const {
    // Starting from the loaded settings carries branchLocked and servicePicture, which have no
    // field here, through to the next save.
    THostConfig config = loaded_;
    config.operatorCode = S(operator_->text().trimmed().toUpper());
    config.branch = S(branch_->text().trimmed());
    config.serverHost = S(server_->text().trimmed());
    config.serverPort = port_->value();
    return config;
}

// host may be a whole comma-separated list; it goes into the field as it stands.
void TLoginDialog::UseServer(const std::string& host, int port) {
    server_->setText(Q(host));
    port_->setValue(port);
}

void TLoginDialog::accept() {
    THostConfig config = Config();
    std::string password = S(password_->text());
    error_->hide();
    // Override cursors stack, so both the refusal and the success path restore this one, or the
    // wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        OpenHostSession(config, password);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        // Overwrites the local copy alone; the field keeps its text, selected so that typing
        // replaces it.
        std::fill(password.begin(), password.end(), '\0');
        error_->setText(Q(e.what()));
        error_->show();
        password_->selectAll();
        password_->setFocus();
        return;
    }
    QApplication::restoreOverrideCursor();
    std::fill(password.begin(), password.end(), '\0');
    password_->clear();
    config.branch = Ajusta(config.branch, 4);
    try {
        SaveHostConfig(path_, config);
    } catch (const std::exception&) {
        // The session is open; settings that cannot be kept only cost retyping next time.
    }
    // Ends exec with Accepted, which main takes to mean that a session is open.
    QDialog::accept();
}
