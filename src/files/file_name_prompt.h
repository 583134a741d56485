// The one-line prompt of the save commands: a window at row 3 with the prompt text and an
// 8-character name field; the typed name, blanks taken out, goes to the save function while the
// prompt is still open (its questions open over it).
#pragma once

// Name field length of the save prompts (a DOS base name).
inline constexpr int FILE_NAME_LENGTH = 8;

using SaveFunction = int (*)(const char* baseName);

// The window spans columns 25 to right; the field starts at nameColumn inside it. Escape or an
// empty name saves nothing; a name of blanks only (it would give a hidden ".ext" file) is
// refused with the error tone and the field asks again.
void PromptForFileName(int right, const char* prompt, int nameColumn, SaveFunction save);
