// The memory pager: pages by position through a memory list that reads its
// records once and sorts them; a line whose record is gone stays blank.
#include <algorithm>

#include "shared/browse_pager.h"

namespace kvt {
namespace {

class MemoryPager final : public Browse::Pager {
 public:
  MemoryPager(PageState& page, RecordFile& file, MemoryList& list)
      : Pager(page), f_(file), list_(list), rows_(std::size_t(page.s.list.rows)) {}
  void start(bool) override { reload(0); }
  // Only refills the list; drawing is left to firstPage().
  void afterEmptyForm() override { fill(); }
  void leave() override { list_.clear(); }

  void firstPage() override {
    page_.bar = 1;
    first_ = 1;
    showPage();
  }

  std::int64_t countUpToPage() override { return std::int64_t(std::min(list_.size(), rows_)); }

  RecPtr pointerAt(int line) const override {
    const std::size_t pos = positionAt(line);
    return pos == 0 ? 0 : list_.pointer(pos);
  }

  std::size_t positionAt(int line) const override {
    const std::size_t pos = first_ + std::size_t(line) - 1;
    return line >= 1 && pos <= list_.size() ? pos : 0;
  }

  void refill() override { showPage(); }
  void refillFrom(RecPtr show) override { showAt(show); }

  void reload(RecPtr show) override {
    page_.blank();
    fill();
    showAt(show);
  }

  void formDone(Request request, RecPtr before, RecPtr after) override {
    // Blanked first because showPage() touches only lines that have an entry: after a delete
    // shortens the list, the old last line would stay on screen.
    page_.blank();
    if (list_.update(request, before, after) == MemoryList::Updated::FillAgain) fill();
    showAt(after);
  }

  void locate(std::string_view text) override {
    const std::size_t n = list_.size();
    if (n == 0) return;
    const std::size_t pos = std::clamp<std::size_t>(list_.locate(text), 1, n);
    page_.show = list_.pointer(pos);
    first_ = pos;
    showPage();
  }

  void key(Key k) override {
    const std::size_t last = lastFirst();
    switch (k) {
      case Key::Down:
        if (page_.bar >= page_.filled && first_ < last) {
          ++first_;
          showPage();
        }
        break;
      case Key::Up:
        if (page_.bar == 1 && first_ > 1) {
          --first_;
          showPage();
        }
        break;
      case Key::PgDn:
        if (first_ >= last) {
          page_.bar = page_.filled;
        } else {
          // May overshoot; showPage() clamps it. With 10 entries and 4 rows the pages start at 1,
          // 5, then 7 rather than 9.
          first_ += rows_;
          showPage();
        }
        break;
      case Key::CtrlPgDn:
        first_ = last;
        page_.bar = page_.filled;
        showPage();
        break;
      case Key::PgUp:
        if (first_ == 1) {
          page_.bar = 1;
        } else {
          // Compared before subtracting because the positions are unsigned: 3 - 4 would wrap to a
          // huge value.
          first_ = first_ > rows_ ? first_ - rows_ : 1;
          showPage();
        }
        break;
      case Key::CtrlPgUp:
        first_ = 1;
        page_.bar = 1;
        showPage();
        break;
      default: break;
    }
  }

 private:
  std::size_t lastFirst() const { return list_.size() > rows_ ? list_.size() - rows_ + 1 : 1; }

  // The page with the bar on the entry of record `show` (0: the bar stays).
  void showAt(RecPtr show) {
    page_.show = show;
    if (show != 0) {
      // When no entry has this pointer, first_ keeps its value and the same stretch of the list is
      // shown.
      for (std::size_t pos = 1; pos <= list_.size(); ++pos)
        if (list_.pointer(pos) == show) {
          first_ = pos;
          break;
        }
    }
    showPage();
    // Reset so that later paging does not pull the bar back to this record.
    page_.show = 0;
  }

  void fill() {
    list_.fill();
    if (Status st = list_.readError(); !st) page_.failed(st);
  }

  void showPage() {
    const std::size_t n = list_.size();
    first_ = std::clamp<std::size_t>(first_, 1, lastFirst());
    int bar = page_.bar;
    RecordFile::ReadScope scope(f_);
    for (std::size_t line = 1; line <= rows_; ++line) {
      const std::size_t pos = first_ + line - 1;
      if (pos > n) break;
      const RecPtr p = list_.pointer(pos);
      // A record that is gone leaves its line blank; one the store cannot read
      // is told as well.
      if (Status st = f_.getByPointer(p)) {
        page_.s.showLine(page_.rowOf(int(line)));
      } else {
        if (!st.isNotFound()) page_.failed(st);
        page_.blankLine(int(line));
      }
      // Matched by pointer, so the bar also lands on a line that was blanked.
      if (page_.show != 0 && p == page_.show) bar = int(line);
    }
    page_.bar = bar;
    f_.clear();
  }

  RecordFile& f_;
  MemoryList& list_;
  std::size_t rows_;
  std::size_t first_ = 1;  // position of the entry on line 1
};

}  // namespace

std::unique_ptr<Browse::Pager> makeMemoryPager(PageState& page, RecordFile& file, MemoryList& list) {
  return std::make_unique<MemoryPager>(page, file, list);
}

}  // namespace kvt
