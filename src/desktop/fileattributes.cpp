/*
 * Attribute calls with no attribute behind them: hiding fails, clearing succeeds, and nothing
 * reads as hidden.
 */
#include "fileattributes.h"

namespace FileAttributes {

bool setHidden(const QString&) { return false; }
bool setNormal(const QString&) { return true; }
bool isHidden(const QString&) { return false; }

}  // namespace FileAttributes
