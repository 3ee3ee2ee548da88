#pragma once

#include <QDialog>
#include <QString>

#include "usermode.h"

class HelpViewer;
class MessageBoxes;
class Pause;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;
class SignInRecords;
class WindowOpacity;

// The sign-in dialog "Зареєструйтесь", the program's first window. A pupil types
// class, surname and first name; the teacher types the administrator name into the
// class field. The dialog hides itself after a sign-in and tells its owner by a
// signal; it cannot be closed from the title bar, only through its own buttons.
class SignInDialog : public QDialog {
    Q_OBJECT
public:
    struct Services {
        SettingsStore& store;
        HelpViewer& help;
        Pause& pause;
        WindowOpacity& opacity;
        MessageBoxes& messages;
        SignInRecords& records;
    };

    explicit SignInDialog(Services services, QWidget* parent = nullptr);
    ~SignInDialog() override;

    QLineEdit* classField() const { return m_classField; }
    QLineEdit* surnameField() const { return m_surnameField; }
    QLineEdit* firstNameField() const { return m_firstNameField; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* helpButton() const { return m_helpButton; }
    QLabel* banner() const { return m_banner; }

    void confirm();
    void cancel();
    void askForHelp();

    // Escape lands here: it is the cancel button's key.
    void reject() override;

signals:
    // The dialog is hidden already when these are emitted.
    void administratorSignedIn();
    void pupilSignedIn();
    // "Відмінити": unload the main window, then end the program.
    void cancelled();
    // Cancel in the incomplete-data message: end the program at once.
    void quitRequested();
    void helpRequested(HelpFile file);  // always the main help: nobody is signed in yet

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void signInAsPupil();
    // Design twips in pixels at the dialog's zoom.
    int px(int twips) const;
    QRect twipsRect(int left, int top, int width, int height) const;

    Services m_services;
    double m_zoom = 1.0;  // the design's size for the desktop's text
    int m_lineLeft = 0;   // the etched separator above the buttons
    int m_lineRight = 0;
    int m_lineTop = 0;
    // Set once a sign-in has begun: clicks queued during its pause reach the
    // hidden dialog afterwards and must not sign in (or cancel) a second time.
    bool m_signedIn = false;

    QLineEdit* m_classField = nullptr;
    QLineEdit* m_surnameField = nullptr;
    QLineEdit* m_firstNameField = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QLabel* m_banner = nullptr;
};
