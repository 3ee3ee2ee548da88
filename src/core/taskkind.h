#pragma once

// What a task asks for; the number is the design's kind number.
enum class TaskKind { None = 0, AskName = 1, AskSymbol = 2, AskPronunciation = 3 };
