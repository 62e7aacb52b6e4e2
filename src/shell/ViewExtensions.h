#pragma once
// What the app adds to every view: frame accessors, edge pinning, corner masks, cross-fades,
// flat glyph buttons and the standard back button, show / dismiss animations (run on
// snapshots, see SnapshotView), snapshots, the selection background, and the even
// distribution of views along an axis.

#include "Animation.h"
#include "ColorPicker.h"
#include "FlatGlyphButton.h"

#include <QMargins>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

namespace nm {

// --- Frame accessors (points; geometry in the parent) ---
qreal x(const QWidget *v);
qreal y(const QWidget *v);
qreal width(const QWidget *v);
qreal height(const QWidget *v);
QSizeF size(const QWidget *v);
qreal centerX(const QWidget *v);
qreal centerY(const QWidget *v);
qreal bottom(const QWidget *v);
qreal MinX(const QWidget *v);
qreal MinY(const QWidget *v);
qreal MidX(const QWidget *v);
qreal MidY(const QWidget *v);
qreal MaxX(const QWidget *v);
qreal MaxY(const QWidget *v);
void setX(QWidget *v, qreal x);
void setY(QWidget *v, qreal y);
void setWidth(QWidget *v, qreal w);
void setHeight(QWidget *v, qreal h);
void setSize(QWidget *v, const QSizeF &s);
void setCenterX(QWidget *v, qreal cx);
void setCenterY(QWidget *v, qreal cy);
void setBottom(QWidget *v, qreal bottom); // keeps the height

// --- Layout ---
// Keeps the view's edges on its parent's edges (inset by insets), now and on every resize
// of the parent; replaces an earlier pin of the view.
void nm_makeConstraintsEdgesEqualToSupperView(QWidget *v);
void nm_makeConstraintsEdges(QWidget *v, const QMargins &insets);
// Lays views out along an axis inside their common parent: lead spacing, then the views
// sharing the rest equally with fixedSpacing between them, then tail spacing; the other axis
// fills the parent. Follows resizes of the parent; a later call replaces the earlier layout.
void nm_distributeViews(const QList<QWidget *> &views, Qt::Orientation axis, qreal fixedSpacing,
                        qreal leadSpacing, qreal tailSpacing);

// --- Corners, fades, blur ---
enum RectCorner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = 15 };
// Masks the view to its current bounds rounded at the given corners. Painted containers can
// read nm_cornerRadius(v) / nm_roundedCorners(v) to draw antialiased edges.
void nm_makeCornerRadius(QWidget *v, qreal radius, int corners = AllCorners);
void nm_roundCorners(QWidget *v, int corners, qreal radius);
qreal nm_cornerRadius(const QWidget *v);
int nm_roundedCorners(const QWidget *v);
QPainterPath nm_roundedPath(const QRectF &r, qreal radius, int corners);

// The next change of the view's content animates: the current look is kept in a snapshot
// over the view that fades (type "fade") or moves out ("push", "moveIn", "reveal"; subtype
// "fromLeft", "fromRight", "fromTop", "fromBottom") over duration, ease-out.
void nm_updateContextAnimation(QWidget *v, const QString &type = QStringLiteral("fade"),
                               const QString &subtype = {}, double duration = 0.25);
void nm_fade(QWidget *v);
// A blur of what lies behind the view (NMBlurEffectView) at the back of its children, filling
// it; style 0 extra light, 1 light, 2 dark. Sets the view's background colour when colour is
// valid. Returns the effect view.
QWidget *nm_addBlurEffect(QWidget *v, int style, const QColor &background = {});

// --- Glyph buttons ---
// A flat glyph button (line radius 1, thickness 2) with frame, type, style and tints
// (invalid colour = not set); action runs on click. Not added to a view unless parent given.
FlatGlyphButton *nm_flatButtonWithTarget(std::function<void()> action, const QRect &frame, int buttonType,
                                         const QColor &tint, const QColor &highlighted, QWidget *parent = nullptr);
FlatGlyphButton *nm_flatButtonWithTarget(std::function<void()> action, const QRect &frame, int buttonType,
                                         int buttonStyle, const QColor &tint, const QColor &highlighted,
                                         QWidget *parent = nullptr);
// The round dismiss button's chevron (dk_circleIconColor) and disc (dk_circleBtnBgColor),
// following every turn of the theme.
void nm_setCircleButtonColors(FlatGlyphButton *button);
// The standard 28 x 28 glyph button at the top left (left 15) or top right (right 15) of v,
// top 10 or safe-area top + 5; tint picker dk_normalBackButtonColor (follows the theme),
// highlighted grey.
FlatGlyphButton *nm_addFlatButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                            bool needAdjustMargin, bool isRightTop);
FlatGlyphButton *nm_addBackButtonWithTarget(QWidget *v, std::function<void()> action, bool needAdjustMargin);
FlatGlyphButton *nm_addBackButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                            bool needAdjustMargin);
FlatGlyphButton *nm_addRightTopButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                                bool needAdjustMargin);
// White by day, #8B8891 at night, highlighted main green, with the touch halo.
FlatGlyphButton *nm_addWhiteBackButtonWithTarget(QWidget *v, std::function<void()> action, int buttonType,
                                                 bool needAdjustMargin);

// --- Show and dismiss (snapshot animations) ---
// Fade in with a 5-point slide (from above when fromUp) after delay, spring of duration.
void nm_showWithDelay(QWidget *v, double delay, bool fromUp = false, double duration = 0.55);
// Fade out sliding down by the view's height; the view ends hidden.
void nm_dismiss(QWidget *v, double duration = 0.25);
using AnimationDone = std::function<void(bool finished)>;
// Pop show: opacity 0.3 -> 1 ("alphaAni") and scale 0.85 -> 1 ("scaleAni"), 0.35 s ease-out;
// completion with the scale animation's finished flag. Returns the scale animation.
std::shared_ptr<Animation> nm_startShowAnimation(QWidget *v, AnimationDone completion = {});
// Pop dismiss: opacity -> 0 and scale -> 0.85 from the current values, 0.25 s ease-out; the
// view ends hidden (callers remove it).
std::shared_ptr<Animation> nm_startDismissAniation(QWidget *v, AnimationDone completion = {});
// Spring of the y translation ("tranYAni"): show from the view's height to 0; dismiss to the
// height, then the view is hidden and deleted.
void nm_pop_showWithCompletion(QWidget *v, AnimationDone completion = {});
void nm_pop_dismissWithCompletion(QWidget *v, AnimationDone completion = {});
// Current animated look of a view (1, 1, 0 when none runs): read by tests and painters.
qreal nm_animatedOpacity(const QWidget *v);
qreal nm_animatedScale(const QWidget *v);

// --- Snapshots and misc ---
QPixmap nm_snapshotImage(QWidget *v);
QPixmap nm_snapshotImageAfterScreenUpdates(QWidget *v, bool afterUpdates);
// A plain widget in dk_cellHighlightedBackgroundColor.
QWidget *nm_selectedBackgroundView(QWidget *parent = nullptr);
// The receipt slot lip: x 5, width window - 10, height 12, themed image.
QWidget *nm_createAMouthlip(QWidget *parent = nullptr);

} // namespace nm
