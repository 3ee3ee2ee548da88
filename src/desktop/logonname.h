#pragma once

#include <QString>

// The logon name of the user running the program, "" when it cannot be had.
QString logonName();
