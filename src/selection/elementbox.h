#pragma once

#include <QAbstractButton>
#include <QColor>

// A graphical check box of the selection window: a coloured tile with the
// element's symbol that looks pressed in while ticked.
class ElementBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit ElementBox(QWidget* parent = nullptr);

    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const { return m_background; }
    void setCaptionColour(const QColor& colour);
    QColor captionColour() const { return m_caption; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_caption = Qt::black;
};
