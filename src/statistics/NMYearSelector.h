#pragma once
// The year title between a previous and a next arrow; the arrows wrap between minYear and
// maxYear. The title's text is the selector's only state.

#include <QWidget>
#include <functional>

class QLabel;
namespace nm {
class FlatGlyphButton;
}

class NMYearSelector : public QWidget {
    Q_OBJECT
public:
    explicit NMYearSelector(QWidget *parent = nullptr);

    QLabel *titleLabel() const { return titleLabel_; }
    nm::FlatGlyphButton *previousButton() const { return previous_; }
    nm::FlatGlyphButton *nextButton() const { return next_; }
    int minYear = 2018;
    int maxYear = 2118;
    int year() const;
    void setYear(int year);

    void previous();
    void next();
    std::function<void(int year)> didChangeHandler;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void changeTo(int year, int fromSide);

    QLabel *titleLabel_ = nullptr;
    nm::FlatGlyphButton *previous_ = nullptr;
    nm::FlatGlyphButton *next_ = nullptr;
    double reveal_ = 0; // title offset of the reveal transition
};
