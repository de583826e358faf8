/*
 * Carries out the operator commands of the command line: it adds, enables, disables, groups and
 * lists the operators of a database. RunOperatorCommand checks the words, asks for a password
 * through the reader it is given, and hands the work to a helper that opens its own session. A
 * helper that changes rows looks the operator up and writes within one write transaction. The
 * state they share is the stored password: a mark in front of it disables the operator, and a new
 * password replaces both. WhyNobodyCanLogIn reads the same mark to tell whether an operator is
 * left who can log in.
 */
#include "appserver/operator_command.h"

#include <soci/soci.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "appserver/schema.h"
#include "appserver/store.h"
#include "platform/data/exceptions.h"
#include "platform/sql/location.h"

namespace appserver {

const char* const operatorUsage =
    "  operator add CODE [--name NAME] [--group GG]   a new operator; the password is asked\n"
    "  operator password CODE                         a new password (enables him again)\n"
    "  operator disable CODE                          his logins are refused from now on\n"
    "  operator group add|remove CODE GG              membership of the operator group GG\n"
    "  operator list                                  the operators, enabled or not, and groups\n"
    "  Passwords are read from the terminal with the echo off, never from the command line.\n";

namespace {

// A stored password with this mark verifies against no password: the operator is disabled.
constexpr char disabledMark = '!';

// Wipes a secret's bytes before the text goes away.
struct TSecret {
    std::string text;
    // The destructor body runs while the string still owns its bytes. sodium_memzero is used
    // because a plain memset just before the release may be optimized away.
    ~TSecret() { sodium_memzero(text.data(), text.size()); }
};

// Turns the terminal's echo off for as long as the object lives and puts the saved settings back
// at the end, also when an exception leaves the scope.
class TEchoOff {
public:
    TEchoOff() {
        // When the input is a pipe or a file, nothing is changed, active_ stays false and the
        // destructor does nothing.
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also drops input typed before the prompt and not yet read, so that it does
            // not become part of the password.
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~TEchoOff() {
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
            // The Enter that ended the password was not echoed, so the cursor is still on the
            // prompt's line.
            std::cerr << "\n";
        }
    }
    // A copy would restore the terminal a second time, possibly in the middle of a later prompt.
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// One command's connection. target must stay declared before session: members are initialized in
// declaration order, and the session is opened from the target.
struct TDb {
    explicit TDb(const std::string& db) : target(ParseDb(db)), session(OpenSession(target)) {}
    DbTarget target;
    std::unique_ptr<soci::session> session;
};

bool OperatorExists(soci::session& session, const std::string& code) {
    return !QueryValue(session, "SELECT CDOPERADOR FROM OPERADOR WHERE CDOPERADOR = :c", {code},
                       FieldKind::Text)
                .IsNull();
}

// Called within the write transaction of a change, it throws before the update, so the commit is
// not reached. An UPDATE for an unknown code would otherwise match no row and look like a success.
void RequireOperator(soci::session& session, const std::string& code, const std::string& db) {
    if (!OperatorExists(session, code))
        throw Exception("There is no operator " + code + " in " + db +
                        " (ate-appserver operator list shows them).");
}

// The new password, asked twice; refuses an empty one and two that differ.
std::string NewPassword(const SecretReader& readSecret, const std::string& code) {
    TSecret first{readSecret("New password for " + code + ": ")};
    if (first.text.empty())
        throw Exception("An empty password is not taken.");
    TSecret again{readSecret("The same password again: ")};
    if (again.text != first.text)
        throw Exception("The two passwords differ; nothing was changed.");
    // This is a copy: first and again wipe their own text on return and on each throw above, and
    // the caller puts the copy into a TSecret of its own.
    return first.text;
}

void SetPassword(const std::string& db, const std::string& code, const std::string& password,
                 PasswordCost cost) {
    // Hashed before the session opens, so that the time the cost setting takes is not spent
    // holding a write transaction.
    const std::string hash = HashPassword(password, cost);
    TDb d(db);
    Transaction tx(*d.session, *d.target.dialect, Transaction::Kind::Write);
    RequireOperator(*d.session, code, d.target.display);
    // The whole stored value is replaced, a leading disabled mark included; this is what enables
    // the operator again.
    Exec(*d.session, "UPDATE OPERADOR SET CDSENHOPER = :h WHERE CDOPERADOR = :c", {hash, code});
    tx.Commit();
}

void Disable(const std::string& db, const std::string& code) {
    TDb d(db);
    Transaction tx(*d.session, *d.target.dialect, Transaction::Kind::Write);
    RequireOperator(*d.session, code, d.target.display);
    const std::string stored =
        QueryValue(*d.session, "SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = :c", {code},
                   FieldKind::Text)
            .AsString();
    // The mark goes in front of the kept hash: "abc" becomes "!abc", and an empty value becomes
    // "!". A value that has the mark already is left alone, so disabling twice does not give
    // "!!abc".
    if (stored.empty() || stored[0] != disabledMark)
        Exec(*d.session, "UPDATE OPERADOR SET CDSENHOPER = :h WHERE CDOPERADOR = :c",
             {std::string(1, disabledMark) + stored, code});
    tx.Commit();
}

void Group(const std::string& db, const std::string& code, const std::string& group, bool add) {
    if (group.empty() || group.size() > 2)
        throw Exception("An operator group code has one or two characters, not \"" + group + "\".");
    TDb d(db);
    Transaction tx(*d.session, *d.target.dialect, Transaction::Kind::Write);
    RequireOperator(*d.session, code, d.target.display);
    if (add) {
        // A group not yet known is created with a default name, "Grupo 07" for 07; one that exists
        // keeps its name. Adding the same membership again changes nothing.
        Exec(*d.session,
             "INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES (:g, :n) "
             "ON CONFLICT (CDGRUPOPER) DO NOTHING",
             {group, "Grupo " + group});
        Exec(*d.session,
             "INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) VALUES (:g, :c) "
             "ON CONFLICT (CDGRUPOPER, CDOPERADOR) DO NOTHING",
             {group, code});
    } else {
        // Only the membership goes; the group stays, even without members. Removing a membership
        // that does not exist is no error.
        Exec(*d.session, "DELETE FROM OPERGRUPOP WHERE CDGRUPOPER = :g AND CDOPERADOR = :c",
             {group, code});
    }
    tx.Commit();
}

void List(const std::string& db, std::ostream& out) {
    TDb d(db);
    Transaction tx(*d.session, *d.target.dialect, Transaction::Kind::Read);
    std::map<std::string, std::string> groups;
    const DataPacket memberships =
        QueryPacket(*d.session, "SELECT CDOPERADOR, CDGRUPOPER FROM OPERGRUPOP ORDER BY CDGRUPOPER",
                    {}, {{"CDOPERADOR", FieldKind::Text, 12}, {"CDGRUPOPER", FieldKind::Text, 2}});
    for (const PacketRow& row : memberships.rows) {
        // The first access creates an empty list, so the comma is added from the second group on:
        // 01 and 07 give "01,07", in the query's order.
        std::string& list = groups[row.values[0].AsString()];
        if (!list.empty())
            list += ',';
        list += row.values[1].AsString();
    }
    const DataPacket operators = QueryPacket(
        *d.session, "SELECT CDOPERADOR, NMOPERADOR, CDSENHOPER FROM OPERADOR ORDER BY CDOPERADOR",
        {},
        {{"CDOPERADOR", FieldKind::Text, 12},
         {"NMOPERADOR", FieldKind::Text, 40},
         {"CDSENHOPER", FieldKind::Text, 0}});
    // Both results are in memory by now, so the transaction is not held while the lines are
    // written.
    tx.Commit();
    for (const PacketRow& row : operators.rows) {
        const std::string code = row.values[0].AsString();
        const std::string stored = row.values[2].AsString();
        const bool enabled = !stored.empty() && stored[0] != disabledMark;
        // One line per operator, with tabs between the fields. The count check keeps groups[code]
        // from adding an empty entry and gives "-" for an operator without groups.
        out << code << "\t" << row.values[1].AsString() << "\t"
            << (enabled ? "enabled" : "disabled") << "\t"
            << (groups.count(code) ? groups[code] : "-") << "\n";
    }
}

} // namespace

// The prompt goes to the error stream, which leaves standard output to the command's results.
std::string ReadSecretFromTerminal(const std::string& prompt) {
    std::cerr << prompt << std::flush;
    std::string line;
    {
        // The inner block ends the echo-off right after the line is read, before the rest of the
        // function runs.
        TEchoOff quiet;
        if (!std::getline(std::cin, line))
            throw Exception("No password could be read from the terminal.");
    }
    if (!isatty(STDIN_FILENO))
        std::cerr << "\n"; // the prompt's line ends, as the echo would have ended it
    // Input with Windows line ends leaves a carriage return that getline keeps; it would become
    // part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Returns 0 when the command is done, 1 when it failed with an exception, and 2 with the usage
// text when the words are wrong.
int RunOperatorCommand(const std::vector<std::string>& words, const std::string& db,
                       const SecretReader& readSecret, std::ostream& out, std::ostream& err,
                       PasswordCost cost) {
    auto usage = [&](const std::string& why) {
        err << "ate-appserver operator: " << why << "\n\n" << operatorUsage;
        return 2;
    };
    if (words.empty())
        return usage("say what to do with the operators.");
    const std::string& verb = words[0];
    try {
        if (verb == "add") {
            if (words.size() < 2 || words[1].rfind("--", 0) == 0)
                return usage("operator add needs the operator's code.");
            const std::string& code = words[1];
            std::string name = code, group;
            for (std::size_t i = 2; i < words.size(); ++i) {
                const std::string& option = words[i];
                // An option needs a word after it: a closing "--name" without a value falls
                // through to the usage message. An option given twice keeps its last value.
                if ((option == "--name" || option == "--group") && i + 1 < words.size()) {
                    (option == "--name" ? name : group) = words[i + 1];
                    ++i;
                } else
                    return usage("unknown word \"" + words[i] +
                                 "\" (passwords are asked, never given on the command line).");
            }
            if (code.size() > 12)
                throw Exception("An operator code has at most 12 characters.");
            // Comes before the first session, since this command is also the one recommended for a
            // database that does not exist yet.
            CreateDatabase(db);
            {
                // The code is checked before the password is asked, so nobody types one in vain.
                // The block closes the session, and none stays open while the command waits for
                // typing.
                TDb d(db);
                if (OperatorExists(*d.session, code))
                    throw Exception("The operator " + code + " exists already; ate-appserver " +
                                    "operator password " + code + " gives him a new password.");
            }
            TSecret password{NewPassword(readSecret, code)};
            AddOperator(db, code, name, password.text, cost, group);
            out << "Operator " << code << " added to " << ParseDb(db).display
                << (group.empty() ? "" : " in group " + group) << ".\n";
            return 0;
        }
        if (verb == "password" || verb == "disable") {
            if (words.size() != 2)
                return usage("operator " + verb + " takes the operator's code only.");
            const std::string& code = words[1];
            if (verb == "disable") {
                Disable(db, code);
                out << "Operator " << code << " disabled: his logins are refused.\n";
                return 0;
            }
            {
                // An early check for the same reason; SetPassword repeats it in its transaction,
                // as the operator may be gone by the time the password is typed.
                TDb d(db);
                RequireOperator(*d.session, code, d.target.display);
            }
            TSecret password{NewPassword(readSecret, code)};
            SetPassword(db, code, password.text, cost);
            out << "Operator " << code << " has a new password.\n";
            return 0;
        }
        if (verb == "group") {
            if (words.size() != 4 || (words[1] != "add" && words[1] != "remove"))
                return usage("operator group add|remove CODE GG.");
            Group(db, words[2], words[3], words[1] == "add");
            out << "Operator " << words[2] << (words[1] == "add" ? " is in" : " left") << " group "
                << words[3] << ".\n";
            return 0;
        }
        if (verb == "list") {
            if (words.size() != 1)
                return usage("operator list takes nothing more.");
            List(db, out);
            return 0;
        }
        return usage("unknown operator command \"" + verb + "\".");
    } catch (const std::exception& e) {
        err << "ate-appserver operator: " << e.what() << "\n";
        return 1;
    }
}

// Returns the reason with the way out of it, or an empty text when at least one operator is
// enabled.
std::string WhyNobodyCanLogIn(const std::string& db) {
    const atesql::SqlLocation location = atesql::ParseLocation(db, "ate-appserver");
    const std::string how = "Create an operator first: ate-appserver --db " + db +
                            " operator add CODE --name NAME (the password is asked on the "
                            "terminal), or load the demo data (--demo with ATE_DEMO_PASSWORD "
                            "set).";
    // Tested before a session is opened, because opening a missing SQLite file can create it.
    if (!location.file.empty() && !std::filesystem::exists(location.file))
        return "The database " + location.display +
               " does not exist yet and would have no operator: nobody could log in. " + how;
    TDb d(db);
    if (!HasSchema(*d.session, *d.target.dialect))
        return "The database " + d.target.display +
               " has no tables yet and would have no operator: nobody could log in. " + how;
    // The pattern is "!%", any value that starts with the mark. The mark must not be a LIKE
    // wildcard (% or _), or this count would leave out enabled operators.
    const std::string pattern = std::string(1, disabledMark) + "%";
    const long long enabled =
        QueryValue(*d.session,
                   "SELECT COUNT(*) FROM OPERADOR WHERE CDSENHOPER IS NOT NULL AND "
                   "CDSENHOPER NOT LIKE :p",
                   {pattern}, FieldKind::Integer)
            .AsInteger();
    if (enabled == 0)
        return "The database " + d.target.display +
               " has no enabled operator: nobody could log in. " + how;
    return {};
}

} // namespace appserver
