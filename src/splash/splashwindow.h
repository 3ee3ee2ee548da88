#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "splashfade.h"

class WindowOpacity;

// The splash window: the word "Завантаження ..." in large letters filled with a
// blue-to-green gradient, the window shaped to the letters, fading in and out.
// The fade timer (Timer2) runs from construction. At the end it emits
// finished() (the main window is shown then) and closes.
//
// Where the window system has no window opacity and no global placement
// (Wayland), the same letters are painted on a translucent window instead:
// the window is given the screen (maximised, which the compositor places),
// the text is painted centred in it, and the fade is the painting's opacity.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    enum class Presentation {
        ShapedWindow,        // a window in the shape of the text, faded as a window
        PaintedTranslucent,  // the text painted on a translucent, screen-wide window
    };
    // The presentation the running window system allows.
    static Presentation presentationForPlatform();

    explicit SplashWindow(WindowOpacity& opacity, QWidget* parent = nullptr,
                          Presentation presentation = presentationForPlatform());
    ~SplashWindow() override;

    // One tick of the fade timer (Timer2); public so that tests can step the
    // fade without waiting.
    void fadeStep();

    // Apply opacity `k`, size the window to the text and shape it, centre it.
    void applyOpacityAndShape(int k);

    int fadeLevel() const { return m_fade.level(); }
    bool fadingOut() const { return m_fade.fadingOut(); }
    const QString& splashText() const { return m_splashText; }
    const QImage& gradientImage() const { return m_gradientImage; }
    Presentation presentation() const { return m_presentation; }
    // Where the text's top-left corner is painted, in the window.
    QPointF textOrigin() const;
    QTimer& fadeTimer() { return m_fadeTimer; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restoreCursor();
    QSize textSize() const;
    bool waitingForTheScreen();

    WindowOpacity& m_opacity;
    Presentation m_presentation;
    QPainterPath m_textPath;  // the letters with their top-left corner at (0, 0)
    int m_paintedLevel = 0;   // the painting's opacity when the window has none
    SplashFade m_fade;
    QString m_splashText;
    QImage m_gradientImage;
    QTimer m_fadeTimer;
    QElapsedTimer m_sinceShown;
    bool m_cursorOverridden = false;
};
