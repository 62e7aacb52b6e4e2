#pragma once
// A flat glyph button: a glyph drawn from line segments with round caps that morphs from one
// glyph to another (every glyph has the same number of segments; unused ones shrink to a
// point). Style 0 draws the glyph alone; style 1 ("rounded") draws it on a filled circle of
// roundBackgroundColor. Glyphs are laid out in the button's square content box.
//
//   auto *b = new FlatGlyphButton(FlatGlyphButton::Back, FlatGlyphButton::Plain, parent);
//   b->setGeometry(15, 25, 28, 28);
//   dk_setTintColorPicker(b, dk_normalBackButtonColor());
//   connect(b, &QAbstractButton::clicked, ...);
//   b->setGlyphType(FlatGlyphButton::Close, true);   // morphs in 0.25 s

#include "AnimationManager.h"

#include <QAbstractButton>
#include <QColor>
#include <QLineF>
#include <QVector>

namespace nm {

class FlatGlyphButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
    Q_PROPERTY(QColor highlightedTintColor READ highlightedTintColor WRITE setHighlightedTintColor)
    Q_PROPERTY(QColor roundBackgroundColor READ roundBackgroundColor WRITE setRoundBackgroundColor)
public:
    enum GlyphType {
        None = 0,
        Add = 1,           // plus
        CalendarDown = 2,  // calendar toggle, resting: a wide flat downward chevron
        Close = 3,         // cross
        Back = 4,          // arrow pointing left
        Forward = 5,       // arrow pointing right
        LeftChevron = 6,
        RightChevron = 7,
        UpChevron = 8,
        DownChevron = 9,
        CalendarUp = 10,   // calendar toggle, year grid shown: a wide flat upward chevron
        Minus = 11,
        Menu = 12,         // three bars
        Check = 17,        // confirm
    };
    enum GlyphStyle { Plain = 0, Rounded = 1 };
    static constexpr int kSegments = 3;
    static constexpr int kNoGlyph = -1; // three dots in the middle: nothing drawn yet

    explicit FlatGlyphButton(int type = Back, int style = Plain, QWidget *parent = nullptr);
    // Starts from no glyph and morphs to type at once (the "animated to its initial state"
    // look); the morph runs on the animation clock.
    static FlatGlyphButton *create(int type, int style, const QRect &frame, QWidget *parent = nullptr);

    int glyphType() const { return type_; }
    void setGlyphType(int type, bool animated = true);
    int glyphStyle() const { return style_; }
    void setGlyphStyle(int style);

    // Half the stroke's cap radius (kept for callers; caps are round) and the stroke width.
    qreal lineRadius() const { return lineRadius_; }
    void setLineRadius(qreal r);
    qreal lineThickness() const { return lineThickness_; }
    void setLineThickness(qreal w);

    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &c);
    // Used while pressed; invalid = the tint.
    QColor highlightedTintColor() const { return highlightedTint_; }
    void setHighlightedTintColor(const QColor &c);
    QColor roundBackgroundColor() const { return roundBackground_; }
    void setRoundBackgroundColor(const QColor &c);

    // Segments of a glyph in a unit box (0..1 both axes).
    static QVector<QLineF> glyphSegments(int type);
    // Segments drawn now, in widget coordinates.
    QVector<QLineF> currentSegments() const;
    bool isMorphing() const;

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRectF glyphBox() const;

    int type_;
    int style_;
    qreal lineRadius_ = 1;
    qreal lineThickness_ = 2;
    QColor tint_{0x33, 0x33, 0x33};
    QColor highlightedTint_;
    QColor roundBackground_;
    QVector<QLineF> fromSegments_;
    QVector<QLineF> toSegments_;
};

} // namespace nm
