#include "RWMenuContentView.h"

#include "NMIconImages.h"

#include <QToolButton>

namespace nm {

RWMenuContentView::RWMenuContentView(const QStringList &imageNames)
{
    // Laid out in a row (no screen shows a menu popover).
    int x = 0;
    for (const QString &name : imageNames) {
        auto *b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setIcon(QIcon(NMIconImages::image(name, QSizeF(22, 22), QColor(0x33, 0x33, 0x33))));
        b->setIconSize(QSize(22, 22));
        b->setGeometry(x, 0, 34, 34);
        x += 34;
        items_ << b;
    }
    resize(std::max(12, x), imageNames.isEmpty() ? 12 : 34);
}

} // namespace nm
