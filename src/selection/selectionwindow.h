#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue.h"
#include "datafile.h"

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScreen;
class Canvas;
class ElementBox;
class SelectionEditor;
class MessageBoxes;
class ScreenCentring;
class SettingsStore;

// Paints one copy of the background tile: remembers a position (twips) and the
// image control whose picture it paints; the picture is taken at painting time.
class BackgroundTile {
public:
    void place(float x, float y, const QLabel* holder);
    // Paints onto the persistent background of `pic`; without a picture nothing.
    void paint(Canvas& pic) const;

    float m_x = 0.0F;
    float m_y = 0.0F;
    const QLabel* m_holder = nullptr;
};

// The element selection window "Вибір елементів": the periodic table of
// element boxes over the shared catalogue, the bulk commands and the
// administrator name. It sets Qt::WA_DeleteOnClose itself: closing destroys
// it, and the next opening builds and loads a new one.
class SelectionWindow : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs load(), which reads the names from
    // `decodedText` (the main window's decoded element data).
    SelectionWindow(DecodedElementText decodedText, ElementCatalogue& catalogue,
                    SettingsStore& store, MessageBoxes& messages, QWidget* parent = nullptr);
    ~SelectionWindow() override;

    // The load sequence; the first failing step ends it silently. Safe to run
    // again: it rebuilds the background and captions rather than adding to them.
    void load();

    // Element boxes 0..117 (atomic number - 1); caption symbol, tool tip name,
    // property "tag" pronunciation, checked = selected.
    QAbstractButton* elementBox(int index) const;
    QLabel* axisLabel(int index) const;    // 0..7 groups "I".."VIII", 8..14 periods "1".."7"
    QLabel* lanthanidesLabel() const;      // "*Лантаноїди"
    QLabel* actinidesLabel() const;        // "**Актиноїди"
    QLabel* groupCaption() const;          // "Група"
    QGroupBox* adminNameFrame() const;     // "Ім'я адміністратора"
    QLineEdit* adminNameField() const;     // administrator name field
    QPushButton* defaultButton() const;    // default selection
    QPushButton* clearButton() const;      // clear all
    QPushButton* storeNameButton() const;  // store the administrator name
    QLabel* tileHolder() const;            // hidden holder of the background tile

    // 1.0 at design size; less when the design does not fit the screen and the
    // window is drawn smaller as a whole; more on a desktop with larger text.
    double scale() const { return m_scale; }
    // Lays the window out at `scale` (at most the desktop's zoom, or 1) of its design size.
    void setScale(double scale);
    // Sizes and centres the window on `screen` (its own screen when null).
    void placeOnScreen(QScreen* screen = nullptr);

    // Background: one painter per tile, column by column, covering the window.
    void tileBackground();
    const std::vector<BackgroundTile>& tileCommands() const { return m_tileCommands; }
    qint16 tileCount() const { return m_tileCount; }
    // The persistent background everything at load is drawn onto.
    const QImage& backgroundImage() const;

    // Shows the window, restored if iconified, in front and with the keyboard.
    void bringUp();

    // Event handlers, callable directly.
    void toggleElement(int index);
    void applyDefault();
    void clearAll();
    void storeAdminName();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A control as designed: where it goes (twips) and its font at full scale.
    struct Placed {
        QWidget* widget;
        QRect twips;
        QString fontFamily;
        double pointSize;
    };

    void buildControls();
    QWidget* place(QWidget* widget, const QRect& twips, const QString& fontFamily,
                   double pointSize);
    void showBoxState(int index, bool ticked);
    void showCatalogueTexts();
    void drawPeriodWord();
    void drawCellBorders();

    DecodedElementText m_decodedText;
    ElementCatalogue& m_catalogue;
    SettingsStore& m_store;
    std::unique_ptr<SelectionEditor> m_selection;
    MessageBoxes& m_messages;

    double m_scale = 1.0;
    double m_zoom = 1.0;       // the design's size for the desktop's text
    double m_dpiFactor = 1.0;  // the screen's logical DPI over 96
    std::vector<Placed> m_placed;
    ScreenCentring* m_centring = nullptr;
    // Drawn at design size; the backdrop shows it at the window's scale.
    Canvas* m_background = nullptr;
    QWidget* m_backdrop = nullptr;
    std::array<ElementBox*, kElementCount> m_boxes{};
    std::array<QLabel*, 15> m_axisLabels{};
    QLabel* m_lanthanidesLabel = nullptr;
    QLabel* m_actinidesLabel = nullptr;
    QLabel* m_groupCaption = nullptr;
    QGroupBox* m_adminNameFrame = nullptr;
    QLineEdit* m_adminNameField = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_storeNameButton = nullptr;
    QLabel* m_tileHolder = nullptr;

    std::vector<BackgroundTile> m_tileCommands;
    qint16 m_tileCount = 0;
    float m_tileX = 0.0F;
    float m_tileY = 0.0F;
};
