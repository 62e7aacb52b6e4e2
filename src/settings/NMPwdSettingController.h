/*
 * Declares the set-passcode screen: input() takes the first entry and then its confirmation,
 * isFirstEnter() tells which one is being typed, and clear() wipes both entries to start over.
 */
#pragma once
// Sets a passcode: six digits, then the same six again.

#include "NMBasePwdController.h"

namespace nm {

class NMPwdSettingController : public NMBasePwdController {
    Q_OBJECT
public:
    explicit NMPwdSettingController(QObject *parent = nullptr);

    bool isFirstEnter() const { return isFirstEnter_; }
    void input(const QString &digit);
    void clear();

protected:
    void setupSubviews() override;
    void viewWillAppear(bool animated) override;
    void clearSecrets() override;
    QWidget *getBackButton() override { return backButton_; }

private:
    void setPwdSuccessfully();

    bool isFirstEnter_ = true;
    QString firstPasscode_;
    QString secondPasscode_;
    QWidget *backButton_ = nullptr;
};

} // namespace nm
