#pragma once
// Changes the passcode: the old one, then the new one twice.

#include "NMBasePwdController.h"

namespace nm {

class NMPwdChangeController : public NMBasePwdController {
    Q_OBJECT
public:
    explicit NMPwdChangeController(QObject *parent = nullptr);

    // 0 old passcode, 1 new passcode, 2 new passcode again.
    unsigned step() const { return step_; }
    void setStep(unsigned step);
    void input(const QString &digit);

protected:
    void setupSubviews() override;
    void clearSecrets() override;
    QWidget *getBackButton() override { return backButton_; }

private:
    void changePwdSuccessfully();

    unsigned step_ = 0;
    QString firstPasscode_;
    QString secondPasscode_;
    QWidget *backButton_ = nullptr;
};

} // namespace nm
