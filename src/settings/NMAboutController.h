#pragma once
// The about screen: the logo (bursting coins while pressed), the app's name, the version
// "short(build)", the row of links to the maker's pages and a footer line, on a page that always
// bounces. A link opens its app link when a handler takes that scheme, else its web link; the
// links are build settings, and a network without any link has no button.

#include "NMBaseController.h"

#include <QList>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QScrollArea;

namespace nm {

class Label;
class NMExplodedButton;

class NMAboutController : public NMBaseController {
    Q_OBJECT
public:
    static void registerScreen();

    explicit NMAboutController(QObject *parent = nullptr);

    struct Link {
        QString appLink;
        QString webLink;
    };
    // The links of type 0 (Weibo), 1 (Instagram), 2 (Twitter), 3 (Facebook); empty outside.
    static Link linkOfType(int type);
    // Replaces the build setting's links of a type (tests).
    static void setLinkOfType(int type, const Link &link);
    // Whether the desktop has a handler for a URL scheme (replaceable in tests, answering at once).
    static void setSchemeHandlerCheck(std::function<bool(const QString &scheme)> check);
    // Asks without blocking; done runs on this thread unless context goes first.
    static void askSchemeHandler(const QString &scheme, QObject *context, std::function<void(bool)> done);
    static QString versionText();

    QScrollArea *contentView() const { return contentView_; }
    NMExplodedButton *coin() const { return coin_; }
    QList<QAbstractButton *> shareItems() const { return shareItems_; }
    Label *rightLabel() const { return rightLabel_; }
    Label *versionLabel() const { return versionLabel_; }

    // Opens the link of a type (0 to 3); another type opens nothing. A click while the previous
    // one's handler is still being asked for does nothing.
    void openSocialOfficialWithType(int type);
    void pop();

protected:
    void setupSubviews() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutContent();
    QAbstractButton *buttonWithImageName(const QString &name, int type);

    QScrollArea *contentView_ = nullptr;
    QWidget *container_ = nullptr;
    NMExplodedButton *coin_ = nullptr;
    QWidget *appName_ = nullptr;
    Label *versionLabel_ = nullptr;
    Label *rightLabel_ = nullptr;
    QList<QAbstractButton *> shareItems_;
    bool askingHandler_ = false;
};

} // namespace nm
