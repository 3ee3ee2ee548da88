#pragma once

// Who signed in. The values are the design's: 1 administrator, 2 pupil.
enum class UserMode { Administrator = 1, Pupil = 2 };

// The compiled help files the program opens, by their design numbers.
enum class HelpFile { Main = 1, Pupil = 2 };

// The help button opens the file numbered as the user mode: the main help for
// the administrator, the pupil's help for a pupil.
constexpr HelpFile helpFileFor(UserMode mode) {
    return mode == UserMode::Administrator ? HelpFile::Main : HelpFile::Pupil;
}
