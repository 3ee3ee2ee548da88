#include "signindialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

#include "adminname.h"
#include "fonts.h"
#include "helpviewer.h"
#include "messageboxes.h"
#include "opacity.h"
#include "pause.h"
#include "results.h"
#include "resultsjournal.h"
#include "screenfit.h"
#include "textscale.h"
#include "titles.h"
#include "units.h"

namespace {

constexpr int kOpacity = 220;
constexpr int kPauseBeforeRecordMs = 1000;
const QColor kBackground(192, 255, 255);

// Gap kept between the banner and the widest caption.
constexpr int kCaptionGapTwips = 60;
// The banner never gets narrower than this to make room for captions.
constexpr int kNarrowestBannerTwips = 900;

// Drops the characters that could break a record from whatever reaches a
// field, typed or pasted, and keeps the cursor where the pupil left it.
class RecordFieldValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        int removedBeforeCursor = 0;
        for (int i = 0; i < pos && i < input.size(); ++i)
            if (isRecordBreakingChar(input.at(i))) ++removedBeforeCursor;
        const QString clean = withoutRecordBreakingChars(input);
        if (clean.size() != input.size()) {
            input = clean;
            pos -= removedBeforeCursor;
        }
        return Acceptable;
    }
};

}  // namespace

SignInDialog::SignInDialog(Services services, QWidget* parent)
    // Only a title: no close, minimise or maximise button, nor a window menu
    // offering them.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_services(services) {
    setWindowTitle(QStringLiteral("Зареєструйтесь"));
    // The dialog paints its own light background, so it gives its own dark
    // text too: a dark or high-contrast desktop theme would keep light text.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    pal.setColor(QPalette::Button, kBackground);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::PlaceholderText, QColor(96, 96, 96));
    setPalette(pal);
    setAutoFillBackground(true);
    // Text as large as the desktop asks; the design grows with it.
    m_zoom = designZoom(*this);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8 * desktopFontFactor()));

    buildControls();

    // Always the fixed design size: it fits every screen the program runs on.
    new ScreenCentring(*this, [this](const QRect&, const QMargins&) { return size(); });

    m_services.opacity.setOpacity(this, kOpacity);
    AdminName::ensureDefault(m_services.store);
}

SignInDialog::~SignInDialog() = default;

int SignInDialog::px(int twips) const { return qRound(twipsToPx(twips) * m_zoom); }

QRect SignInDialog::twipsRect(int left, int top, int width, int height) const {
    return QRect(px(left), px(top), px(width), px(height));
}

void SignInDialog::buildControls() {
    // Created in tab order: the three fields, OK, cancel, help.
    auto* fieldValidator = new RecordFieldValidator(this);
    const auto makeField = [this, fieldValidator](int top) {
        auto* field = new QLineEdit(this);
        QRect place = twipsRect(2760, top, 3015, 285);
        place.setHeight(std::max(place.height(), field->sizeHint().height()));
        field->setGeometry(place);
        field->setValidator(fieldValidator);
        field->installEventFilter(this);
        return field;
    };
    m_classField = makeField(360);
    m_classField->setObjectName(QStringLiteral("Text1"));
    m_classField->setAccessibleName(QStringLiteral("Клас"));
    m_surnameField = makeField(960);
    m_surnameField->setObjectName(QStringLiteral("Text2"));
    m_surnameField->setAccessibleName(QStringLiteral("Прізвище"));
    m_firstNameField = makeField(1560);
    m_firstNameField->setObjectName(QStringLiteral("Text3"));
    m_firstNameField->setAccessibleName(QStringLiteral("Ім'я"));

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(twipsRect(3240, 2520, 1215, 375));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &SignInDialog::confirm);

    m_cancelButton = new QPushButton(QStringLiteral("Відмінити"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(twipsRect(4680, 2520, 1215, 375));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &SignInDialog::cancel);

    m_helpButton = new QPushButton(this);
    m_helpButton->setObjectName(QStringLiteral("Command1"));
    m_helpButton->setGeometry(twipsRect(120, 2520, 495, 375));
    m_helpButton->setIcon(QIcon(QStringLiteral(":/signin/help.png")));
    m_helpButton->setIconSize(QSize(16, 16));
    m_helpButton->setToolTip(QStringLiteral("Довідка"));
    // A picture without a caption: the name is what a screen reader says.
    m_helpButton->setAccessibleName(QStringLiteral("Довідка"));
    m_helpButton->setAutoDefault(false);
    connect(m_helpButton, &QPushButton::clicked, this, &SignInDialog::askForHelp);

    // The captions stand right-aligned at 2535 twips, each beside the middle
    // of its field, as wide as their text needs.
    const auto makeLabel = [this](const QString& text, const QLineEdit* field, int width) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(const_cast<QLineEdit*>(field));
        const int w = std::max(px(width), label->sizeHint().width());
        const int h = std::max(px(195), label->sizeHint().height());
        label->setGeometry(px(2535) - w, field->geometry().center().y() - h / 2 + 1, w, h);
        return label;
    };
    QLabel* label1 = makeLabel(QStringLiteral("Клас"), m_classField, 375);
    label1->setObjectName(QStringLiteral("Label1"));
    QLabel* label2 = makeLabel(QStringLiteral("Прізвище"), m_surnameField, 735);
    label2->setObjectName(QStringLiteral("Label2"));
    QLabel* label3 = makeLabel(QStringLiteral("Ім'я"), m_firstNameField, 285);
    label3->setObjectName(QStringLiteral("Label3"));
    const QList<QLabel*> captions{label1, label2, label3};

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("Image1"));
    m_banner->setScaledContents(true);
    m_banner->setPixmap(QPixmap(QStringLiteral(":/signin/banner.png")));

    // The banner gives way to the widest caption; when it would get too narrow,
    // everything right of it moves over and the dialog grows.
    int captionsLeft = px(2535);
    for (const QLabel* caption : captions) captionsLeft = std::min(captionsLeft, caption->x());
    const int bannerLeft = px(45);
    const int shift =
        std::max(0, bannerLeft + px(kNarrowestBannerTwips) + px(kCaptionGapTwips) - captionsLeft);
    if (shift > 0) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{label1, label2, label3, m_classField, m_surnameField,
                                             m_firstNameField, m_okButton, m_cancelButton})
            w->move(w->x() + shift, w->y());
    }
    const int bannerRight = std::min(px(45 + 1680), captionsLeft + shift - px(kCaptionGapTwips));
    m_banner->setGeometry(bannerLeft, px(120), bannerRight - bannerLeft, px(2055));

    // Buttons as large as their captions: OK and cancel keep their right
    // edges, help its left one.
    for (QPushButton* b : {m_okButton, m_cancelButton, m_helpButton}) {
        const QRect r = b->geometry();
        const QSize want = b->sizeHint().expandedTo(r.size());
        const int left = b == m_helpButton ? r.x() : r.right() + 1 - want.width();
        b->setGeometry(left, r.y(), want.width(), want.height());
    }
    if (m_cancelButton->x() - m_okButton->geometry().right() < px(225)) {
        m_okButton->move(m_cancelButton->x() - px(225) - m_okButton->width(), m_okButton->y());
    }
    m_lineLeft = px(120);
    m_lineRight = px(5880) + shift;
    m_lineTop = std::max(px(2280), m_firstNameField->geometry().bottom() + px(120));
    const int buttonsTop = std::max(px(2520), m_lineTop + px(240));
    int buttonsBottom = 0;
    for (QPushButton* b : {m_okButton, m_cancelButton, m_helpButton}) {
        b->move(b->x(), buttonsTop);
        buttonsBottom = std::max(buttonsBottom, b->geometry().bottom() + 1);
    }
    setFixedSize(std::max(px(6030) + shift, m_cancelButton->geometry().right() + 1 + px(135)),
                 std::max(px(3195), buttonsBottom + px(300)));

    m_classField->setFocus();
}

void SignInDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The etched separator above the buttons: a grey line with a white one under it.
    QPainter p(this);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(m_lineLeft, m_lineTop, m_lineRight, m_lineTop);
    p.setPen(Qt::white);
    p.drawLine(m_lineLeft, m_lineTop + 1, m_lineRight, m_lineTop + 1);
}

void SignInDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A window manager may iconify the dialog whatever its hints say; with no
    // task bar to bring it back, the program would be lost. It comes back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible()) {
        QTimer::singleShot(0, this, [this] {
            if (!isMinimized() || !isVisible()) return;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
        });
    }
}

void SignInDialog::confirm() {
    if (m_signedIn) return;
    if (AdminName::matches(m_services.store, m_classField->text())) {
        // The other two fields do not matter, and nothing is recorded.
        m_signedIn = true;
        hide();
        emit administratorSignedIn();
        return;
    }
    // Only truly empty text is missing: a field of spaces counts as filled.
    if (m_classField->text().isEmpty() || m_surnameField->text().isEmpty() ||
        m_firstNameField->text().isEmpty()) {
        const auto answer = m_services.messages.show(this, QMessageBox::Warning, Titles::elements,
                                                     QStringLiteral("Ви не ввели усіх даних! "),
                                                     QMessageBox::Retry | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) emit quitRequested();
        return;
    }
    signInAsPupil();
}

void SignInDialog::signInAsPupil() {
    m_signedIn = true;
    m_services.help.closeAll();
    m_services.pause.pause(kPauseBeforeRecordMs);

    // A failed rotation leaves the results file as it was and says why; the
    // header record still goes in.
    const RotationResult rotation = m_services.records.rotateIfDue([this](const QString& message) {
        m_services.messages.show(this, QMessageBox::Information, Titles::program, message,
                                 QMessageBox::Ok);
    });
    if (!rotation.error.isEmpty()) {
        m_services.messages.show(this, QMessageBox::Critical, Titles::program, rotation.error,
                                 QMessageBox::Ok);
    }
    const RecordsResult written = m_services.records.appendHeader(
        m_classField->text(), m_surnameField->text(), m_firstNameField->text());
    if (!written.ok) {
        // The test still runs, but the pupil must know that its start was not recorded.
        m_services.messages.show(this, QMessageBox::Critical, Titles::program, written.error,
                                 QMessageBox::Ok);
    }

    hide();
    emit pupilSignedIn();
}

void SignInDialog::cancel() {
    if (m_signedIn) return;
    emit cancelled();
}

void SignInDialog::askForHelp() { emit helpRequested(HelpFile::Main); }

void SignInDialog::reject() { cancel(); }

bool SignInDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && !key->isAutoRepeat()) {
            askForHelp();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SignInDialog::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        askForHelp();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void SignInDialog::closeEvent(QCloseEvent* event) {
    // The title bar and Alt+F4 offer no way out: only OK and "Відмінити" leave.
    event->ignore();
}
