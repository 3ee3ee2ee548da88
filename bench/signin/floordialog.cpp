// The floor of the start-up benchmark: the least a Qt 6 dialog with three
// fields and two buttons costs to reach the screen.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Floor"));
    auto* grid = new QGridLayout(&dialog);
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("Field"), &dialog), row, 0);
        grid->addWidget(new QLineEdit(&dialog), row, 1);
    }
    grid->addWidget(new QPushButton(QStringLiteral("OK"), &dialog), 3, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Cancel"), &dialog), 3, 1);
    dialog.show();
    return app.exec();
}
