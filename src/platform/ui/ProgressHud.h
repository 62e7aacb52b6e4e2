#pragma once
// The progress HUD: a rounded card in the middle of a container (the key window unless a
// container view is set) showing an information, success or error message with its image, or a
// spinner with an optional text while something loads. One HUD for the app: each show replaces
// what it shows. Messages hide by themselves after a time that follows the text's length
// (1.5 to 5 s on the animation clock); the spinner stays until dismiss(). It fades in and out
// in 0.15 s.
//
// Mask types: None lets every click through to the screen below, Clear swallows every click on
// the container until the HUD goes.
//
// A message may carry an action: its title is drawn under the text in the border colour, and
// the whole card takes the clicks on it through a click area beside the HUD (so none reaches
// what lies under the card). A click on the title runs the action and hides the HUD; a click
// elsewhere on the card hides it. Either does nothing within half a second of the message
// appearing. Beside the card, clicks reach the screen.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class ProgressHud : public QWidget {
    Q_OBJECT
public:
    enum class Kind { None, Info, Success, Error, Loading };
    enum class MaskType { None, Clear };

    static ProgressHud &shared();
    ~ProgressHud() override;
    // Drops the shared HUD (tests).
    static void resetShared();

    // Configuration (kept until changed).
    // Configuration, kept for the process (a HUD made again after its window went keeps it).
    void setHudFont(const QFont &font) { config().font = font; }
    void setBackgroundColor(const QColor &color) { config().background = color; update(); }
    void setForegroundColor(const QColor &color) { config().foreground = color; update(); }
    void setBorderColor(const QColor &color) { config().border = color; update(); }
    void setBorderWidth(qreal width) { config().borderWidth = width; update(); }
    void setImages(const QPixmap &info, const QPixmap &success, const QPixmap &error);
    void setMaskType(MaskType type) { config().maskType = type; }
    // Shows inside container from the next show on; nullptr returns to the key window.
    void setContainerView(QWidget *container) { config().container = container; }
    QFont hudFont() const { return config().font; }
    QColor backgroundColor() const { return config().background; }
    QColor foregroundColor() const { return config().foreground; }
    QColor borderColor() const { return config().border; }
    qreal borderWidth() const { return config().borderWidth; }
    MaskType maskType() const { return config().maskType; }
    QWidget *containerView() const { return config().container; }

    void showInfo(const QString &status) { showMessage(Kind::Info, status); }
    void showSuccess(const QString &status) { showMessage(Kind::Success, status); }
    void showError(const QString &status) { showMessage(Kind::Error, status); }
    // A message whose card runs action when clicked.
    void showMessage(Kind kind, const QString &status, const QString &actionTitle, std::function<void()> action);
    void showLoading(const QString &status = {});
    void dismiss();

    Kind kind() const { return kind_; }
    QString status() const { return status_; }
    bool isShowing() const { return kind_ != Kind::None; }
    // The title of the shown message's action; empty without one.
    QString actionTitle() const { return actionTitle_; }
    // Drawn opacity: 0 to 1 while fading in, back to 0 while fading out.
    double opacity() const { return opacity_; }
    // How long a message with this text stays.
    static double displayDuration(const QString &text);
    // The card's rectangle in the HUD's coordinates.
    QRectF cardRect() const;
    // The message's text in the HUD's coordinates; empty without one.
    QRectF textRect() const { return layout().text; }
    // The action title's text in the HUD's coordinates; empty without an action.
    QRectF actionRect() const;
    // Whether a click at point (HUD coordinates) runs the action: on the title, with a margin.
    bool isOnAction(const QPointF &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ProgressHud();
    void showMessage(Kind kind, const QString &status);
    void attach();
    void updateClickArea();
    QWidget *targetContainer() const;
    struct Layout {
        QRectF card, text, action;
    };
    Layout layout() const;

    struct Config {
        QFont font;
        QColor background = Qt::white;
        QColor foreground = QColor(0x33, 0x33, 0x33);
        QColor border;
        qreal borderWidth = 0;
        QPixmap info, success, error;
        MaskType maskType = MaskType::None;
        QPointer<QWidget> container;
    };
    static Config &config();
    void fadeTo(double opacity);
    static constexpr double kFadeDuration = 0.15;
    Kind kind_ = Kind::None;
    QString status_;
    Kind shownKind_ = Kind::None; // what is drawn, kept while fading out
    QString shownStatus_;
    QString actionTitle_;
    std::function<void()> action_;
    QString shownActionTitle_;
    double opacity_ = 0;
    double shownAt_ = 0; // on the animation clock
    bool cardPressed_ = false;
    QPointer<QWidget> actionArea_; // the card's click area, beside the HUD in its container
    quint64 hideTimer_ = 0;
};

} // namespace nm
