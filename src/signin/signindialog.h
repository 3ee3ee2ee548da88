#pragma once

#include <QDialog>
#include <QString>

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

    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QLineEdit* Text3() const { return m_text3; }
    QPushButton* OKButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QPushButton* Command1() const { return m_command1; }
    QLabel* Image1() const { return m_image1; }

    void OKButton_Click();
    void CancelButton_Click();
    void Command1_Click();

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
    void helpRequested(int helpNumber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void signInAsPupil();

    Services m_services;
    // Set once a sign-in has begun: clicks queued during its pause reach the
    // hidden dialog afterwards and must not sign in (or cancel) a second time.
    bool m_signedIn = false;

    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_command1 = nullptr;
    QLabel* m_image1 = nullptr;
};
