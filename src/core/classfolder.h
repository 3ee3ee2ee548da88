#pragma once

#include <QString>

// Where a classroom installation keeps its results and class settings. A
// system-wide INI file names the class folder:
//
//   [Class]
//   Folder=/var/lib/chemarin/class
//
// No file, or no absolute folder in it, means the portable program that keeps
// its results beside itself.
namespace ClassFolder {

// The configuration the program was built to read.
QString systemConfigPath();

// The class folder the configuration at `configPath` names, or "" for none.
QString fromConfig(const QString& configPath);
inline QString configured() { return fromConfig(systemConfigPath()); }

// The results writer: the installed one when it exists, otherwise the one
// built beside the program (a build tree).
QString writerPath(const QString& programFolder);

}  // namespace ClassFolder
