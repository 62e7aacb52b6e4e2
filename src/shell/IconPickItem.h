#pragma once
// One row of the app icon picker: a display name, the alternate icon's name ("" = primary icon),
// a preview image and whether it is the icon in use.

#include <QImage>
#include <QString>

namespace nm {

class IconPickItem {
public:
    IconPickItem(const QString &name, const QString &appIconName, const QImage &image,
                 bool selected);

    QString name() const { return name_; }
    void setName(const QString &v) { name_ = v; }
    QString appIconName() const { return appIconName_; }
    void setAppIconName(const QString &v) { appIconName_ = v; }
    QImage image() const { return image_; }
    void setImage(const QImage &v) { image_ = v; }
    bool selected() const { return selected_; }
    void setSelected(bool v) { selected_ = v; }

private:
    QString name_;
    QString appIconName_;
    QImage image_;
    bool selected_ = false;
};

} // namespace nm
