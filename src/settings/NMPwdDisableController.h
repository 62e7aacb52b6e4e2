#pragma once
// Turns the passcode off after the current one is entered.

#include "NMBasePwdController.h"

namespace nm {

class NMPwdDisableController : public NMBasePwdController {
    Q_OBJECT
public:
    explicit NMPwdDisableController(QObject *parent = nullptr);

    void numberInputCompletion();

protected:
    void setupSubviews() override;
    void viewWillAppear(bool animated) override;
    QWidget *getBackButton() override { return backButton_; }

private:
    void retry();
    QWidget *backButton_ = nullptr;
};

} // namespace nm
