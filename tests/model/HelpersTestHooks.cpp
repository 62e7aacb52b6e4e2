// Drops the app-wide helpers' shared objects around every test, so each test starts as a fresh
// install with its own folders.

#include "Glossmer.h"
#include "NMCacheManager.h"
#include "NMGobalModel.h"
#include "SecretStore.h"
#include "TestSupport.h"

namespace {
const bool registered = [] {
    nmtest::addResetHook([] {
        Glossmer::resetShared();
        Glossmer::setDeviceLanguageForTesting(QStringLiteral("en-US"));
        NMCacheManager::resetShared();
        NMGobalModel::resetShared();
        nm::Keychain::setSharedForTesting(nullptr);
    });
    return true;
}();
} // namespace
