#pragma once
// A themed colour: one colour per theme version, day first, night second. A null picker
// (default-constructed) yields invalid colours. Pickers are plain values; resolve them with
// color(version) or current() (the theme manager's version now).

#include "ThemeVersion.h"

#include <QColor>
#include <QMetaType>

namespace nm {

class ColorPicker {
public:
    ColorPicker() = default;
    ColorPicker(const QColor &day, const QColor &night) : day_(day), night_(night) {}
    // From two 24-bit RGB numbers (0xRRGGBB), opaque.
    static ColorPicker fromRGB(quint32 day, quint32 night);
    // The same colour in both versions.
    static ColorPicker constant(const QColor &color) { return {color, color}; }

    bool isNull() const { return !day_.isValid() && !night_.isValid(); }
    QColor day() const { return day_; }
    QColor night() const { return night_; }
    QColor color(ThemeVersion version) const { return version == ThemeVersion::Night ? night_ : day_; }
    QColor operator()(ThemeVersion version) const { return color(version); }
    // The colour for the theme manager's current version.
    QColor current() const;
    // Both colours with their alpha replaced.
    ColorPicker withAlpha(qreal alpha) const;

    bool operator==(const ColorPicker &o) const { return day_ == o.day_ && night_ == o.night_; }
    bool operator!=(const ColorPicker &o) const { return !(*this == o); }

private:
    QColor day_;
    QColor night_;
};

} // namespace nm

Q_DECLARE_METATYPE(nm::ColorPicker)
