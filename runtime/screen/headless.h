// The headless backend for tests and benchmarks: keys come from a queue, the
// screen is read back cell by cell, and time is the fixed clock of clock.h.
//
// Queue items are keys, clock ticks and actions. A tick advances the fixed clock
// by one second and ends the current slice of a wait without a key, so the idle
// procedure runs; an action runs a function at that point of the input (a test
// changes a file "while the user waits"). A wait that finds the queue empty
// throws InputExhausted, so a test never hangs; a poll (readKey(0)) on an empty
// queue just answers no key.
//
// The backend keeps a copy of the screen as the last present showed it
// (shown()), so that a test tells what a user saw from what was only drawn.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "runtime/screen/console.h"

namespace kvt {

struct InputExhausted : std::runtime_error {
  InputExhausted() : std::runtime_error("headless console: no more keys queued") {}
};

class Headless : public Backend {
 public:
  struct Item {
    enum class Kind { Key, Tick, Action } kind;
    Key key = Key::None;
    std::function<void()> action;
  };

  void present(const Screen& s) override;
  std::optional<Key> readKey(int timeoutMs) override;
  void beep() override { ++beeps_; }
  void suspend() override { ++suspends_; }
  void resume() override { ++resumes_; }

  Headless& key(Key k) {
    queue_.push_back({Item::Kind::Key, k, {}});
    return *this;
  }
  Headless& keys(std::initializer_list<Key> ks) {
    for (Key k : ks) key(k);
    return *this;
  }
  Headless& type(std::string_view chars) {
    for (char c : chars) key(keyOf(c));
    return *this;
  }
  Headless& tick(int seconds = 1) {
    for (int i = 0; i < seconds; ++i) queue_.push_back({Item::Kind::Tick, Key::None, {}});
    return *this;
  }
  Headless& then(std::function<void()> fn) {
    queue_.push_back({Item::Kind::Action, Key::None, std::move(fn)});
    return *this;
  }

  int beeps() const { return beeps_; }
  int presents() const { return presents_; }
  const Screen& shown() const { return shown_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  size_t pending() const { return queue_.size(); }

 private:
  std::deque<Item> queue_;
  Screen shown_;
  int beeps_ = 0, presents_ = 0, suspends_ = 0, resumes_ = 0;
};

// Installs a fresh headless backend over a cleared screen, fixes the clock at
// the given moment (default 22 Dec 2026, 09:30:00) and removes the idle
// procedure. Returns the backend, owned by the console.
Headless& useHeadless();
Headless& useHeadless(int year, int month, int day, int seconds);

}  // namespace kvt
