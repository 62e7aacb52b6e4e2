#pragma once
// A themed image: one (optionally nine-slice) image per theme version, day first.

#include "ResizableImage.h"
#include "ThemeVersion.h"

namespace nm {

class ImagePicker {
public:
    ImagePicker() = default;
    ImagePicker(const ResizableImage &day, const ResizableImage &night) : day_(day), night_(night) {}

    bool isNull() const { return day_.isNull() && night_.isNull(); }
    const ResizableImage &image(ThemeVersion version) const
    {
        return version == ThemeVersion::Night ? night_ : day_;
    }
    const ResizableImage &current() const; // for the theme manager's version now
    const ResizableImage &day() const { return day_; }
    const ResizableImage &night() const { return night_; }

private:
    ResizableImage day_;
    ResizableImage night_;
};

} // namespace nm
