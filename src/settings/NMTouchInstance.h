#pragma once
// One biometric check over the app's authenticator; a new holder per check.

#include "BiometricAuthenticator.h"

#include <memory>

namespace nm {

class NMTouchInstance {
public:
    static std::unique_ptr<NMTouchInstance> instance() { return std::make_unique<NMTouchInstance>(); }

    BiometricAuthenticator &context() const { return BiometricAuthenticator::shared(); }
    bool canEvaluatePolicy() const { return context().canEvaluate(); }
    // Runs the check; the reply comes once, on the main thread.
    void evaluatePolicy(BiometricAuthenticator::Reply reply) const { context().evaluate(std::move(reply)); }
};

} // namespace nm
