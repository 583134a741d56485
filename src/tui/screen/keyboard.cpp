#include "tui/screen/keyboard.h"

#include "pc/cpu.h"
#include "tui/screen/speaker.h"

namespace {

int SwallowKey(int) { return 0; }
int KeepKey(int key) { return key; }

IdleProc gIdleTask = nullptr;

}  // namespace

KeyHook FunctionKeyHooks[10] = {SwallowKey, KeepKey, KeepKey, KeepKey, KeepKey,
                                KeepKey,    KeepKey, KeepKey, KeepKey, KeepKey};
KeyHook DefaultKeyHook = KeepKey;

void SetIdleTask(IdleProc task) { gIdleTask = task; }

void RunIdleTask() {
  if (gIdleTask) gIdleTask();
}

int KeyAvailable() {
  pc::CpuRegisters r;
  r.ax = 0x0100;
  pc::SoftwareInterrupt(0x16, r);
  return r.zero ? 0 : 1;
}

int ReadKeyRaw(int* code) {
  pc::CpuRegisters r;
  r.ax = 0x0000;
  pc::SoftwareInterrupt(0x16, r);
  const int character = r.al();
  const int scanCode = r.ah();
  if (character == 0) {
    *code = scanCode == 0 ? -KEYCODE_CTRL_C : scanCode;  // Ctrl+Break gives scan code 0
    return 1;
  }
  *code = character;
  return character == CHARACTER_CTRL_C ? 1 : 0;
}

void FlushKeys() {
  int code = 0;
  while (KeyAvailable()) ReadKeyRaw(&code);
}

int ReadKey(int mode) {
  while (!KeyAvailable()) RunIdleTask();
  int code = 0;
  if (ReadKeyRaw(&code) == 1) {
    const int key = -code;
    if (key <= KEYCODE_F1 && key >= KEYCODE_F10) return FunctionKeyHooks[KEYCODE_F1 - key](key);
    return DefaultKeyHook(key);
  }
  if (code == KEYCODE_BACKSPACE || code == KEYCODE_ENTER) return code;
  if (mode == KEYS_LETTERS) {
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    const bool space = (code >= '\t' && code <= '\f') || code == ' ';  // Tab to form feed
    if (letter || space) return code;
    ErrorBeep();
    return 0;
  }
  if (mode == KEYS_DIGITS) {
    if ((code >= '0' && code <= '9') || code == ' ') return code;
    ErrorBeep();
    return 0;
  }
  return code;
}

int PollKey(int* key) {
  const bool waiting = KeyAvailable() != 0;
  RunIdleTask();
  if (!waiting) return -1;
  int k = ReadKey(KEYS_ALL);
  if (k < 0) {
    *key = -k;
    return 1;
  }
  *key = k;
  return 0;
}

bool PollKeyCode(int* key) {
  int k = 0;
  const int polled = PollKey(&k);
  if (polled < 0) return false;
  *key = polled == 1 ? -k : k;
  return true;
}
