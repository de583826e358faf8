// Database set-up shared by the program, the tests and the benchmarks.
#include <soci/soci.h>
#include <sodium.h>

#include "appserver/schema.h"
#include "appserver/server.h"
#include "appserver/store.h"

namespace appserver {

// Only a failure of the schema creation is reworded to name the target; errors from parsing the
// address or opening the session lie outside the try and pass through unchanged.
void CreateDatabase(const std::string& db) {
    DbTarget target = ParseDb(db);
    auto session = OpenSession(target);
    try {
        CreateSchema(*session, *target.dialect);
    } catch (const Exception& e) {
        throw EStoreError("Cannot create the schema in " + target.display + ": " + e.Message());
    }
}

// The result is a text that carries its algorithm, salt and cost, so hashes of either cost can be
// verified without knowing which was used. The salt is random: hashing the same password twice
// gives two different texts.
std::string HashPassword(const std::string& password, PasswordCost cost) {
    if (sodium_init() < 0)
        throw Exception("libsodium could not be initialised.");
    char hash[crypto_pwhash_STRBYTES];
    bool minimal = cost == PasswordCost::Minimal;
    int rc = crypto_pwhash_str_alg(
        hash, password.data(), password.size(),
        minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
        minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
        crypto_pwhash_ALG_ARGON2ID13);
    if (rc != 0)
        throw Exception("The password could not be hashed (out of memory).");
    return hash;
}

// Calling this again for an existing code replaces the name and password, and adds whatever
// branches are missing. In the branch insert, "WHERE 1 = 1" keeps SQLite from reading ON CONFLICT
// as the ON of a join.
void AddOperator(const std::string& db, const std::string& code, const std::string& name,
                 const std::string& password, PasswordCost cost, const std::string& group) {
    if (code.empty() || password.empty()) {
        throw Exception("An operator needs a code and a password.");
    }
    // Hashing is slow by design, so it is done before the write transaction begins rather than
    // while that holds the database.
    std::string hash = HashPassword(password, cost);
    DbTarget target = ParseDb(db);
    auto session = OpenSession(target);
    Transaction tx(*session, *target.dialect, Transaction::Kind::Write);
    Exec(*session,
         "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (:c, :n, :h) "
         "ON CONFLICT (CDOPERADOR) DO UPDATE SET NMOPERADOR = excluded.NMOPERADOR, "
         "CDSENHOPER = excluded.CDSENHOPER",
         {code, name, hash});
    // Every branch there is, as a new operator's rights (SetOperatorBranches narrows them).
    Exec(*session,
         "INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) SELECT CAST(:c AS VARCHAR(12)), CDFILIAL "
         "FROM FILIAL WHERE 1 = 1 ON CONFLICT (CDOPERADOR, CDFILIAL) DO NOTHING",
         {code});
    // An existing group keeps its name; a new one called A is named "Grupo A". An empty group
    // leaves current memberships alone.
    if (!group.empty()) {
        Exec(*session,
             "INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES (:g, :n) "
             "ON CONFLICT (CDGRUPOPER) DO NOTHING",
             {group, "Grupo " + group});
        Exec(*session,
             "INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) VALUES (:g, :c) "
             "ON CONFLICT (CDGRUPOPER, CDOPERADOR) DO NOTHING",
             {group, code});
    }
    // Operator, branch rights and group membership are committed together, so no operator is
    // stored with only part of them.
    tx.Commit();
}

// Opens a session of its own for each call and commits the one statement before returning.
void ExecSql(const std::string& db, const std::string& sql, const std::vector<Variant>& params) {
    DbTarget target = ParseDb(db);
    auto session = OpenSession(target);
    Transaction tx(*session, *target.dialect, Transaction::Kind::Write);
    Exec(*session, sql, params);
    tx.Commit();
}

} // namespace appserver
