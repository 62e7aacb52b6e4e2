#pragma once
// The today and month tiles: a large faint caption in the bottom-right corner behind the
// expenses (top) and the income (bottom), on the tile background; or, when the figures cannot
// be read, a note that says so in their place.

#include <QWidget>

namespace nm {

class ShrinkingLabel;
class UnreadableNote;

class BalanceTileView : public QWidget {
    Q_OBJECT
public:
    BalanceTileView(int captionSize, const QString &costLabelKey, QWidget *parent = nullptr);

    // Light or dark colours.
    void setDark(bool dark);
    bool isDark() const { return dark_; }

    QString caption() const;
    QString costText() const;
    QString earnText() const;
    ShrinkingLabel *costLabel() const { return costAmount_; }
    ShrinkingLabel *earnLabel() const { return earnAmount_; }
    ShrinkingLabel *captionLabel() const { return caption_; }
    UnreadableNote *unreadableNote() const { return note_; }
    bool isUnreadable() const;

protected:
    void setFigures(const QString &caption, const QString &cost, const QString &earn);
    // Shows the note instead of the figures, or the figures again.
    void setUnreadable(bool unreadable);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColors();

    bool dark_ = false;
    ShrinkingLabel *caption_;
    ShrinkingLabel *costTitle_;
    ShrinkingLabel *costAmount_;
    ShrinkingLabel *earnTitle_;
    ShrinkingLabel *earnAmount_;
    UnreadableNote *note_;
};

} // namespace nm
