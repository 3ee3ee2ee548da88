#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A widget that keeps what is drawn on it: drawing goes into an image that
// survives repaints and can be read back pixel by pixel.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

    // Background colour; setting it clears the drawing, as the picture boxes do.
    void setBackground(const QColor& colour);
    QColor background() const { return m_background; }
    // Fill the image with the background colour.
    void clear();
    // Replace the drawing (e.g. with a saved copy).
    void setImage(const QImage& image);
    // Colour of the image at a logical pixel position.
    QColor pixelAt(int x, int y) const;

    // A three-dimensional (sunken) edge, 2 pixels wide, around the drawing:
    // the drawing then shows inside it, as in a picture box with a 3D border.
    void setSunkenEdge(bool sunken);
    static constexpr int kEdgeWidth = 2;

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ensureImageSize();

    QImage m_image;
    QColor m_background = Qt::white;
    bool m_sunkenEdge = false;
};
