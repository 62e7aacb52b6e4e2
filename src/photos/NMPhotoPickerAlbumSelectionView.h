#pragma once
// The picker's title: the album's name with a chevron that points down while the album list
// is closed and up while it is open. A click fades both to 0.3 while pressed; its release
// calls didTapHandler with the state before the click and toggles isOpened. Without a title
// the view shows nothing and a click only fades back.

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {
class FlatGlyphButton;
class Label;
}

class NMPhotoPickerAlbumSelectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFadeDuration = 0.25;
    static constexpr double kPressedAlpha = 0.3;

    explicit NMPhotoPickerAlbumSelectionView(const QRect &frame = {}, QWidget *parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString &title);
    bool isOpened() const { return isOpened_; }
    void setIsOpened(bool opened);
    // The title's colour in both versions; the chevron takes it as its tint.
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &color);
    std::function<void(bool wasOpened)> didTapHandler;

    nm::Label *titleLabel() const { return titleLabel_; }
    nm::FlatGlyphButton *arrowButton() const { return arrowButton_; }
    // The alpha title and chevron show now (the fade's current value).
    double contentAlpha() const { return alpha_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutContent();
    void fadeTo(double alpha);
    void applyAlpha(double alpha);
    void touchesCancelled();

    QString title_;
    bool isOpened_ = false;
    QColor textColor_;
    nm::Label *titleLabel_ = nullptr;
    nm::FlatGlyphButton *arrowButton_ = nullptr;
    double alpha_ = 1;
    bool pressed_ = false;
};
