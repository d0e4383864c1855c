// A printer sink for tests that look at the screen while a printout is made:
// it passes everything to a real sink and calls a step of the test's own when
// the printout opens, before its first byte (where a "Sorting Data" or
// "Working" window must already be on the screen).
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "runtime/print/printer.h"

namespace kvt::testing {

class OpeningSink final : public printer::Sink {
 public:
  OpeningSink(std::unique_ptr<printer::Sink> real, std::function<void()> atOpen)
      : real_(std::move(real)), atOpen_(std::move(atOpen)) {}
  printer::Status status() override { return real_->status(); }
  void open() override {
    atOpen_();
    real_->open();
  }
  void write(std::string_view b) override { real_->write(b); }
  void close() override { real_->close(); }

 private:
  std::unique_ptr<printer::Sink> real_;
  std::function<void()> atOpen_;
};

}  // namespace kvt::testing
