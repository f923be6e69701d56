// Every message of SETUP is a message box with the stop icon, "Setup" as its caption
// unless another is given, and no owner unless one is given; its text follows
// LanguageId.
#pragma once
#include <windows.h>

// The text of the current language.
const char* Tr(const char* english, const char* french);

// Shows a message: the button the user pressed.
int SetupMessage(const char* text, UINT buttons, HWND owner = nullptr, const char* caption = "Setup");

// Asks a Yes/No question: true when the answer is Yes.
bool SetupAsks(const char* text);

// Tells the user that `path` is too long for SETUP's buffers (`english`/`french`
// lead in, the path follows) and returns 0.
int RefusePath(const char* english, const char* french, const char* path);

// Joins up to six pieces into `out` of `size` bytes; false (and `out` empty) when they
// do not fit. Unused pieces are nullptr.
bool JoinText(char* out, size_t size, const char* a, const char* b = nullptr,
              const char* c = nullptr, const char* d = nullptr, const char* e = nullptr,
              const char* f = nullptr);
