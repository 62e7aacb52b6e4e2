/*
 * Builds the popup that hosts the cloud operations panel. registerScreen makes it from screen
 * arguments, and the two setters store the operation type and the settings row and push them into
 * the panel, which is created on first use. The panel is parented to the view only in
 * setupSubviews. The first appearance tells it to check and start its operation, and every
 * disappearance takes its loading ring down.
 */
#include "NMICloudController.h"

#include "ColorExtensions.h"
#include "Glossmer.h"
#include "NMScreenRegistry.h"
#include "PickerSetters.h"
#include "PopupExtensions.h"
#include "ViewExtensions.h"

namespace nm {

void NMICloudController::registerScreen()
{
    NMScreenRegistry::registerScreen(QStringLiteral("NMICloudController"), [](const QVariantMap &arguments) {
        auto *controller = new NMICloudController;
        // A missing "operationType" becomes 0.
        controller->setOperationType(arguments.value(QStringLiteral("operationType"), 0).toInt());
        controller->setIndexPathOfSetting(arguments.value(QStringLiteral("indexPath")));
        return controller;
    });
}

NMICloudController::NMICloudController(QObject *parent) : NMBaseController(parent)
{
    nm_popupControllerBaseUISet();
    nm_popupControllerBaseSizeSet(this);
    setTitle(NMLocalizedString(QStringLiteral("iCloud")));
}

NMICloudController::~NMICloudController()
{
    // Made before the view, it has no parent until the view loads.
    if (panel_ && !panel_->parentWidget())
        delete panel_;
}

NMiCloudOperationsView *NMICloudController::iCloudOperationsView()
{
    if (!panel_) {
        // The setters can run before the view exists, so the panel is created here without a
        // parent and takes the stored values.
        panel_ = new NMiCloudOperationsView;
        panel_->setOperationType(operationType_);
        panel_->setIndexPathOfSetting(indexPath_);
    }
    return panel_;
}

void NMICloudController::setOperationType(int type)
{
    operationType_ = type;
    iCloudOperationsView()->setOperationType(type);
}

void NMICloudController::setIndexPathOfSetting(const QVariant &indexPath)
{
    indexPath_ = indexPath;
    iCloudOperationsView()->setIndexPathOfSetting(indexPath);
}

void NMICloudController::setupSubviews()
{
    QWidget *v = view();
    NMiCloudOperationsView *panel = iCloudOperationsView();
    panel->setParent(v);
    nm_makeConstraintsEdgesEqualToSupperView(panel);
    panel->show();
    dk_setBackgroundColorPicker(v, dk_popupBackgroundColor());
}

void NMICloudController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    // This passes false on the first appearance and true afterwards, because appeared_ is set only
    // in viewDidAppear.
    iCloudOperationsView()->updateStatusWithIsAppeared(appeared_);
}

void NMICloudController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // Only the first appearance starts the check; later appearances of the same popup do not.
    if (appeared_)
        return;
    appeared_ = true;
    iCloudOperationsView()->checkStatusAndStartOperationIfAvailable();
}

void NMICloudController::viewWillDisappear(bool animated)
{
    NMBaseController::viewWillDisappear(animated);
    iCloudOperationsView()->dismissLoadingView();
}

} // namespace nm
