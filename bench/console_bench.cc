// The accept engine on the headless console: the time to process one key on a
// screen of several stacked windows, with the screen drawn as a real table
// procedure draws it. BM_KeyOnStackedWindows: one list key (the bar moves and the
// accept returns at the page edge, as a table's Down key does) plus the page
// redraw a table makes after it; BM_TypingInAForm: one printable key and the
// Enter that completes the entry, on a form over a table; BM_WindowOpenClose:
// saving and restoring a full-screen window.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "runtime/screen/accept.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/window.h"

namespace kvt::bench {
namespace {

const Attr kBlue{Color::White, Color::Blue};
const Attr kBar{Color::Black, Color::LightGrey};

struct Stack {
  std::vector<Window> windows;
  Stack() {
    windows.push_back(Window::fullScreen(kBlue));
    screen().box(2, 1, 23, 80, BoxStyle::Double, kBlue);
    for (int r = 7; r <= 22; ++r)
      screen().text(r, 3, "SMITH, JOHN                   12 MAIN ST, SPRINGFIELD     $1,234.56", kBlue);
    windows.emplace_back(5, 14, 18, 53, Attr{Color::LightGrey, Color::Blue});
    screen().box(5, 14, 22, 66, BoxStyle::Single, kBlue);
    windows.emplace_back(10, 28, 6, 26, Attr{Color::Black, Color::Cyan});
    windows.emplace_back(24, 1, 1, 80, attrs::Message);
  }
};

void BM_KeyOnStackedWindows(benchmark::State& state) {
  Headless& io = useHeadless();
  Stack stack;
  Fields f;
  f.hidden();
  int list = f.list(7, 2, 16, 78, kBar);
  f.setLines(list, 16);
  for (auto _ : state) {
    f.select(list);
    f.setChoice(list, 16);
    io.key(Key::Down);
    f.accept();
    screen().scroll(7, 2, 16, 78, 1);
    screen().text(22, 3, "JONES, MARY                   4 ELM ST, SHELBYVILLE         $99.00", kBlue);
  }
  state.SetItemsProcessed(state.iterations());
  console::install(nullptr);
}
BENCHMARK(BM_KeyOnStackedWindows);

void BM_TypingInAForm(benchmark::State& state) {
  Headless& io = useHeadless();
  Stack stack;
  Fields f;
  f.hidden();
  int name = f.entry(8, 30, Picture::text(16), Attr{Color::White, Color::Red});
  f.entry(9, 30, Picture::number(6, 2).currency().commas().trailingMinus(), Attr{Color::White, Color::Red});
  for (auto _ : state) {
    f.select(name);
    io.type("S").key(Key::Enter);
    f.accept();
  }
  state.SetItemsProcessed(state.iterations() * 2);
  console::install(nullptr);
}
BENCHMARK(BM_TypingInAForm);

void BM_WindowOpenClose(benchmark::State& state) {
  useHeadless();
  Stack stack;
  for (auto _ : state) {
    Window w = Window::fullScreen(kBlue);
    benchmark::DoNotOptimize(screen().version());
  }
  console::install(nullptr);
}
BENCHMARK(BM_WindowOpenClose);

}  // namespace
}  // namespace kvt::bench

BENCHMARK_MAIN();
