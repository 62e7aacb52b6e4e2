/*
 * Gives each test a database in a fresh file under the test root. The default configuration points
 * at that file, and the default database is returned. A reset hook, registered when the program
 * loads, closes the per-thread databases and restores the default configuration between tests.
 */
#include "Fixture.h"

#include "TestSupport.h"

namespace fixture {

nm::db::Database *freshDatabase()
{
    nm::db::Configuration c;
    c.path = nmtest::testRoot() + "/db/test.sqlite";
    nm::db::Configuration::setDefault(c);
    return nm::db::Database::defaultDatabase();
}

namespace {
// The hook is registered by this static initializer, before any test runs.
const bool hooked = [] {
    nmtest::addResetHook([] {
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
    });
    return true;
}();
} // namespace

} // namespace fixture
