// The console: the seam between the program and the device that shows the
// screen and reads the keyboard. A Backend (terminal.h for a real terminal,
// headless.h for tests) is installed once; program code only calls the free
// functions below and never knows which backend runs.
//
// Invariants:
//  1. The screen is shown (present) before every wait for a key, so what a user
//     sees while a program waits is always the current grid.
//  2. The idle procedure runs only inside a wait for a key (waitKey, pollKey,
//     the accept engine), never in the middle of other statements: when a wait
//     starts and the second of the clock has changed since its last run, and
//     then once a second while the wait goes on.
//  3. Without an installed backend every wait throws NoConsole: nothing blocks
//     on a device that is not there.
//  4. Work done without a wait (a printout) shows its notice first: present()
//     puts the grid on the device at once, so a window that announces work is
//     seen for as long as the work lasts, not at the next wait.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "runtime/screen/keys.h"
#include "runtime/screen/screen.h"

namespace kvt {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the screen's cells and cursor.
  virtual void present(const Screen& s) = 0;
  // Waits up to timeoutMs (< 0: without limit) for a key; nullopt on time-out.
  virtual std::optional<Key> readKey(int timeoutMs) = 0;
  virtual void beep() = 0;
  // Gives the device back to the system (before a hand-over starts another
  // program) and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Drops the keys typed and not read yet. Default: nothing to drop.
  virtual void dropTypeAhead() {}
  // Milliseconds to the next whole second of the clock the idle procedure follows.
  virtual int msToNextSecond() const;
};

struct NoConsole : std::runtime_error {
  NoConsole() : std::runtime_error("no console: the program was started without a screen") {}
};

namespace console {

// Installs the backend (the previous one is destroyed first). nullptr removes it.
void install(std::unique_ptr<Backend> b);
Backend* backend();

// The idle procedure: run once every periodSeconds while the program waits for a
// key. An empty function removes it.
void setIdle(std::function<void()> fn, int periodSeconds = 1);
// Runs the idle procedure now when the clock's second has moved since its last run.
void idleIfDue();

// Shows the screen now, without a wait (invariant 4). Nothing without a backend.
void present();
void beep();
// Drops the keys typed so far and not read: keys pressed while a printout ran
// are not acted on afterwards by the screen it returns to.
void dropTypeAhead();
// Waits for a key, running the idle procedure.
Key waitKey();
// A key when one is waiting, without waiting; the idle procedure gets its turn.
std::optional<Key> pollKey();

void suspend();
void resume();

}  // namespace console
}  // namespace kvt
