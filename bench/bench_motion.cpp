// One frame of each screen transition at 2x scale, as the canvas paints it mid-way: the slide
// of pushes, the zoom of presents, the dismissal with its blur, the drag-to-dismiss with its
// glow; and a window with a blur view on screen while only the blur view fades (the picture
// behind it reused) or while what lies behind it moves (blurred again each frame).
// Goal: every frame under 8 ms.

#include "AnimationManager.h"
#include "NMBlurEffectView.h"
#include "TransitionCanvas.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

using namespace nm;

namespace {

// Pixmaps and the frame buffer are made at twice the logical size: the logical 375x667 window
// becomes 750x1334 device pixels, the same factor main sets for Qt.
constexpr qreal kScale = 2;
const QSize kWindow(375, 667);

// A screen-like picture: a header and rows of text.
QPixmap screenPicture(const QColor &tint)
{
    // The pixmap has 750x1334 device pixels, but with the pixel ratio set to 2 the painter below
    // works in logical units, so the rectangles are laid out for a 375-wide screen.
    QPixmap pixmap(kWindow * kScale);
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.fillRect(QRect(0, 0, 375, 120), tint);
    p.setPen(QColor(0x33, 0x33, 0x33));
    // Twelve rows on a 44-pixel pitch from y = 130: the last row runs from 614 to 658, inside the
    // 667-pixel height, and each separator sits on the last pixel line of its row (173 + i * 44).
    for (int i = 0; i < 12; ++i) {
        p.drawText(QRect(15, 130 + i * 44, 300, 44), Qt::AlignVCenter, QStringLiteral("Record %1   12.50").arg(i));
        p.fillRect(QRect(15, 173 + i * 44, 345, 1), QColor(0xEE, 0xEE, 0xEE));
    }
    return pixmap;
}

// The frame buffer of a 2x screen.
QImage &frame()
{
    // Built once on the first call and shared by every benchmark, so allocating the 2x buffer is
    // never timed.
    static QImage image = [] {
        QImage i(kWindow * kScale, QImage::Format_ARGB32_Premultiplied);
        i.setDevicePixelRatio(kScale);
        return i;
    }();
    return image;
}

// Both pictures are made as canvas items but none is added here; each benchmark adds the ones it
// needs and picks their order. The canvas is a child of the window, so it goes away with the
// Stage.
struct Stage {
    QWidget window;
    TransitionCanvas *canvas;
    CanvasItem *from;
    CanvasItem *to;
    Stage()
    {
        window.resize(kWindow);
        canvas = new TransitionCanvas(&window);
        canvas->setBackgroundColor(Qt::white);
        from = canvas->createItem(screenPicture(QColor("#18A360")), QRectF(QPointF(), kWindow), "from");
        to = canvas->createItem(screenPicture(QColor("#4A7DC7")), QRectF(QPointF(), kWindow), "to");
    }
    void paintFrame()
    {
        // The shared buffer is cleared before every render, so each frame starts from the same
        // empty picture, whatever the previous frame or benchmark left in it.
        frame().fill(Qt::transparent);
        canvas->render(&frame());
    }
};

void BM_SlideFrame(benchmark::State &state)
{
    Stage s;
    s.canvas->addItem(s.to);
    s.canvas->addItem(s.from);
    int i = 0;
    for (auto _ : state) {
        // p cycles 0, 1/60, …, 59/60 and never reaches 1; at p = 0.5 the incoming screen is at x =
        // 187.5 and the outgoing one at -187.5.
        const qreal p = (i++ % 60) / 60.0;
        s.to->translateX = 375 * (1 - p);
        s.from->translateX = -375 * p;
        s.paintFrame();
    }
}
BENCHMARK(BM_SlideFrame)->Unit(benchmark::kMillisecond);

void BM_ZoomPresentFrame(benchmark::State &state)
{
    Stage s;
    s.canvas->addItem(s.to);
    s.canvas->addItem(s.from);
    int i = 0;
    for (auto _ : state) {
        const qreal p = (i++ % 60) / 60.0;
        // The incoming screen grows from 0.75 to 1 while its corners shrink from 35 to 0 and it
        // fades in; the outgoing one grows to 1.5 while fading out. At p = 0.5: scale 0.875,
        // radius 17.5, opacity 0.5.
        s.to->setScale(0.75 + 0.25 * p);
        s.to->cornerRadius = 35 * (1 - p);
        s.to->opacity = p;
        s.from->setScale(1 + 0.5 * p);
        s.from->opacity = 1 - p;
        s.paintFrame();
    }
    // When the variable names a directory, the frame from the last iteration is saved there as a
    // PNG for checking by eye.
    if (qEnvironmentVariableIsSet("NM_BENCH_PICTURES"))
        frame().save(qEnvironmentVariable("NM_BENCH_PICTURES") + "/zoom_frame.png");
}
BENCHMARK(BM_ZoomPresentFrame)->Unit(benchmark::kMillisecond);

void BM_DismissWithBlurFrame(benchmark::State &state)
{
    Stage s;
    // The blur is computed once, before timing, and added as a plain picture item, so the loop
    // times only compositing it.
    const QImage soft = NMBlurEffectView::soften(s.from->pixmap.toImage(), kWindow, NMBlurEffectView::Light);
    CanvasItem *blur = s.canvas->createItem(QPixmap::fromImage(soft), QRectF(QPointF(), kWindow), "blur");
    s.canvas->addItem(s.from);
    s.canvas->addItem(blur);
    s.canvas->addItem(s.to);
    int i = 0;
    for (auto _ : state) {
        const qreal p = (i++ % 60) / 60.0;
        // Only the incoming screen changes, shrinking from 1.5 to 1 as it fades in; the outgoing
        // screen and its blur stay fixed.
        s.to->setScale(1.5 - 0.5 * p);
        s.to->opacity = p;
        s.paintFrame();
    }
}
BENCHMARK(BM_DismissWithBlurFrame)->Unit(benchmark::kMillisecond);

void BM_DragToDismissWithGlowFrame(benchmark::State &state)
{
    Stage s;
    // The shadow item is inset 2 pixels on every side of the window.
    CanvasItem *shadow = s.canvas->createColorItem(Qt::black, QRectF(QPointF(), kWindow).adjusted(2, 2, -2, -2), "shadow");
    shadow->cornerRadius = 20;
    shadow->shadowColor = Qt::black;
    shadow->shadowRadius = 20;
    s.canvas->addItem(s.to);
    s.canvas->addItem(shadow);
    s.canvas->addItem(s.from);
    s.to->opacity = 0;
    int i = 0;
    for (auto _ : state) {
        const qreal x = (i++ % 25) / 100.0; // the drag's progress up to the threshold
        // x runs 0, 0.01, …, 0.24, so 1 - x drops below the 0.8 floor for x = 0.21 to 0.24 and the
        // scale holds at 0.8 for those four frames.
        const qreal scale = std::max(1 - x, 0.8);
        s.from->setScale(scale);
        // The radius grows linearly toward 20 at x = 0.25, which the loop never reaches; its
        // largest value is 0.24 / 0.25 * 20 = 19.2.
        s.from->cornerRadius = x / 0.25 * 20;
        shadow->setScale(scale);
        shadow->shadowOpacity = x;
        s.paintFrame();
    }
    if (qEnvironmentVariableIsSet("NM_BENCH_PICTURES"))
        frame().save(qEnvironmentVariable("NM_BENCH_PICTURES") + "/drag_frame.png");
}
BENCHMARK(BM_DragToDismissWithGlowFrame)->Unit(benchmark::kMillisecond);

// A screen of rows with a frosted overlay (as the circle menu puts over it).
struct BlurStage {
    QWidget window;
    QWidget *rows;
    NMBlurEffectView *blur;
    QGraphicsOpacityEffect *fade;
    BlurStage()
    {
        window.resize(kWindow);
        window.setAutoFillBackground(true);
        rows = new QWidget(&window);
        rows->setGeometry(QRect(QPoint(), kWindow));
        auto *layout = new QVBoxLayout(rows);
        for (int i = 0; i < 12; ++i)
            layout->addWidget(new QLabel(QStringLiteral("Record %1   12.50").arg(i)));
        // The blur view covers the whole window, above the rows, and the opacity effect is
        // attached to the blur view alone, so fading it leaves the rows untouched.
        blur = new NMBlurEffectView(NMBlurEffectView::ExtraLight, &window);
        blur->setGeometry(QRect(QPoint(), kWindow));
        fade = new QGraphicsOpacityEffect(blur);
        blur->setGraphicsEffect(fade);
        // Shown so that the layout places the labels before the first render.
        window.show();
    }
    void paintFrame()
    {
        frame().fill(Qt::transparent);
        window.render(&frame());
    }
};

void BM_BlurViewFadingFrame(benchmark::State &state)
{
    BlurStage s;
    // One paint before the loop, so the first blur is made outside timing; the blur counter read
    // at the end still counts it.
    s.paintFrame();
    int i = 0;
    for (auto _ : state) {
        // Only the blur view's opacity changes between frames; nothing behind it moves.
        s.fade->setOpacity((i++ % 60) / 60.0);
        s.paintFrame();
    }
    state.counters["blurs"] = s.blur->blurCount();
}
BENCHMARK(BM_BlurViewFadingFrame)->Unit(benchmark::kMillisecond);

void BM_BlurViewOverMovingContentFrame(benchmark::State &state)
{
    BlurStage s;
    int i = 0;
    for (auto _ : state) {
        // The rows slide up by 0 to 59 pixels and then jump back, and refresh is called after
        // every move so the blur view works from what now lies behind it.
        s.rows->move(0, -(i++ % 60));
        s.blur->refresh();
        s.paintFrame();
    }
}
BENCHMARK(BM_BlurViewOverMovingContentFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Both variables are set before QApplication is constructed, because Qt reads the platform
    // plugin and the scale factor when the application starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    AnimationManager::shared().setManualClock(true);
    // Called after QApplication has taken its own arguments out of argc and argv, so the benchmark
    // library parses only what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
