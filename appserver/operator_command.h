#pragma once
// `ate-appserver operator ...`: the operators who may log in, kept from the console.
//
//   ate-appserver --db sqlite:data/ate.db operator add MARIA --name "Maria Souza" --group 01
//   ate-appserver operator password MARIA      (asks the new password, enables him again)
//   ate-appserver operator disable MARIA       (his logins are refused from now on)
//   ate-appserver operator group add MARIA 02  /  operator group remove MARIA 02
//   ate-appserver operator list
//
// Passwords are read from the terminal with the echo off (or one line from standard input
// when it is not a terminal), never from the command line. A disabled operator keeps his row
// and groups; his stored password is marked so that no password verifies against it.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "appserver/server.h"

namespace appserver {

// Asks for a secret with `prompt`; raises Exception when none can be read.
using SecretReader = std::function<std::string(const std::string& prompt)>;
// The terminal's reader: echo off while typing; standard input's next line otherwise.
std::string ReadSecretFromTerminal(const std::string& prompt);

// Runs the words after "operator" on `db`; messages go to `out`, errors to `err`. The exit
// status of the program: 0 done, 1 refused or failed, 2 a usage error.
int RunOperatorCommand(const std::vector<std::string>& words, const std::string& db,
                       const SecretReader& readSecret, std::ostream& out, std::ostream& err,
                       PasswordCost cost = PasswordCost::Interactive);

// What the usage text of the program says about the command.
extern const char* const operatorUsage;

// Empty when at least one enabled operator can log in to `db`; otherwise why not and how to
// create one. Looks without creating anything (a missing SQLite file stays missing).
std::string WhyNobodyCanLogIn(const std::string& db);

} // namespace appserver
