#include "PhoneWindow.h"

#include "DeviceProfile.h"
#include "Folders.h"

#include <QDir>
#include <QFontDatabase>

namespace nm {

PhoneWindow::PhoneWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Nummo"));
    const QSize size = DeviceProfile::current().windowSize();
    if (DeviceProfile::current().isPad())
        resize(size);
    else
        setFixedSize(size);
    setAttribute(Qt::WA_StyledBackground, true);
}

void PhoneWindow::setRootWidget(QWidget *root)
{
    if (root_ == root)
        return;
    delete root_;
    root_ = root;
    if (root_) {
        root_->setParent(this);
        root_->setGeometry(rect());
        root_->show();
    }
}

void PhoneWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (root_)
        root_->setGeometry(rect());
}

int loadBundledFonts()
{
    static int loaded = -1;
    if (loaded >= 0)
        return loaded;
    loaded = 0;
    const QDir dir(Folders::resources() + "/fonts");
    for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0)
            ++loaded;
    }
    return loaded;
}

} // namespace nm
