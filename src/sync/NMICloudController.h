#pragma once
// The popup titled "iCloud" that hosts the cloud operations panel edge to edge (the settings
// row "erase_iCloud" opens it with the operation type 2). Each opening checks the account once,
// when the popup has appeared the first time; closing it takes a running ring down.

#include "NMBaseController.h"
#include "NMiCloudOperationsView.h"

#include <QPointer>
#include <QVariant>

namespace nm {

class NMICloudController : public NMBaseController {
    Q_OBJECT
public:
    // Registers "NMICloudController" with the arguments "operationType" (int) and
    // "indexPath" (the row that opened it).
    static void registerScreen();

    explicit NMICloudController(QObject *parent = nullptr);
    ~NMICloudController() override;

    int operationType() const { return operationType_; }
    void setOperationType(int type);
    QVariant indexPathOfSetting() const { return indexPath_; }
    void setIndexPathOfSetting(const QVariant &indexPath);
    NMiCloudOperationsView *iCloudOperationsView();
    bool isAppeared() const { return appeared_; }

protected:
    void setupSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<NMiCloudOperationsView> panel_;
    int operationType_ = NMiCloudOperationsView::Upload;
    QVariant indexPath_;
    bool appeared_ = false;
};

} // namespace nm
