/*
 * Maps a help number to its help file in the program folder and asks the viewer to show that file.
 */
#include "helplauncher.h"

#include "helpviewer.h"

QString helpFilePath(const QString& programFolder, int number) {
    switch (number) {
        case kTeacherHelp:
            return programFolder + QStringLiteral("/Chemarin.chm");
        case kPupilHelp:
            return programFolder + QStringLiteral("/puple.chm");
        default:
            // An unknown number gives an empty path, which showHelp passes to the viewer
            // unchanged.
            return {};
    }
}

void showHelp(HelpViewer& viewer, const QString& programFolder, int number, QWidget* owner) {
    viewer.showContents(helpFilePath(programFolder, number), owner);
}
