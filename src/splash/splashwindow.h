#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "splashfade.h"

class WindowOpacity;

// The splash window: the word "Завантаження ..." in large letters filled with a
// blue-to-green gradient, the window shaped to the letters, fading in and out.
// The fade timer (Timer2) runs from construction. At the end it emits
// finished() (the main window is shown then) and closes.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(WindowOpacity& opacity, QWidget* parent = nullptr);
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
    QTimer& fadeTimer() { return m_fadeTimer; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restoreCursor();
    bool waitingForTheScreen();

    WindowOpacity& m_opacity;
    SplashFade m_fade;
    QString m_splashText;
    QImage m_gradientImage;
    QTimer m_fadeTimer;
    QElapsedTimer m_sinceShown;
    bool m_cursorOverridden = false;
};
