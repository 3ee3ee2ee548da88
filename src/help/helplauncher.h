#pragma once

#include <QString>

class HelpViewer;
class QWidget;

// Help number 1 is the teacher's help, 2 the pupil's; anything else has no file.
inline constexpr int kTeacherHelp = 1;
inline constexpr int kPupilHelp = 2;

// The help file of a help number inside the program folder, or "" for an unknown number.
QString helpFilePath(const QString& programFolder, int number);

// Opens the contents of the help file of `number` and goes on at once; an unknown number
// passes the empty path on and leaves the answer to the viewer.
void showHelp(HelpViewer& viewer, const QString& programFolder, int number, QWidget* owner);
