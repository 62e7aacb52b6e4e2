#pragma once
// Images of the entry screen by their app names: the pad's icon keys ("icon_cal_del",
// "icon_keep_back_arrow", "icon_right"), the wallet ("wallect", "wallect_full"), the coin
// particle ("icon_coin") and the category icons (a built-in key without "nm_tag_": "food",
// "app_store" ...). Icons come from the tabler set through the table in the source, tinted;
// "wallect_full" is painted. Names the table lacks fall back to the shared image table and
// then to a tabler outline icon of that name.

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>

class NMEntryImages {
public:
    // The image at size (points) in color, at the device scale; null when unknown.
    static QPixmap image(const QString &name, QSizeF size, const QColor &color);
    // The tabler file of a name ("outline/backspace.svg"), empty when none.
    static QString tablerFile(const QString &name);
    static bool hasImage(const QString &name);
};
