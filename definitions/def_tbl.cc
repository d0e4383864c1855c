// DEF_TBL: the general definitions of one type (SELECTED_TYPE), eight a page
// by code. A memory table: the file is read once in its record order, the
// entries of the type kept by type and code; after a form the entry of the
// record concerned is added, replaced or removed. Ins, Enter and Del go through
// DEF_UPD; the locator looks up a code.
#include <algorithm>
#include <optional>
#include <string>

#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "runtime/store/memtable.h"
#include "shared/browse.h"

namespace kvt::def {
namespace {

constexpr Place kAt{6, 2};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(6), kAt.col(19), 8, 1, 42};

struct DefinitionEntry {
  Str<1> TYPE;
  Str<8> CODE;
  RecPtr PTR = 0;
};

class DefinitionList : public EntryList<DefinitionEntry> {
 public:
  explicit DefinitionList(Str<1> type) : type_(type) {}

  std::size_t locate(std::string_view text) const override {
    DefinitionEntry probe{type_, Str<8>(text), 0};
    const std::size_t at = entries().lowerBound(probe, by(&DefinitionEntry::TYPE), by(&DefinitionEntry::CODE));
    return std::min(at, size());
  }

 protected:
  void read() override {
    DEFINES_DAT.setPhysical();
    {
      RecordFile::ReadScope scope(DEFINES_DAT);
      // A record the store cannot decode is left out and told by the table; any
      // other read error ends the list, told, never taken for the end of the file.
      Status st;
      while ((st = readNext(DEFINES_DAT)))
        if (std::optional<DefinitionEntry> e = entryOf()) add({e->TYPE, e->CODE, DEFINES_DAT.pointer()});
      readFailed(st);
    }
    DEFINES_DAT.clear();
  }
  std::optional<DefinitionEntry> entryOf() const override {
    if (DEF.TYPE != type_) return std::nullopt;
    return DefinitionEntry{DEF.TYPE, DEF.CODE, 0};
  }
  void sort(MemTable<DefinitionEntry>& t) const override {
    t.sort(by(&DefinitionEntry::TYPE), by(&DefinitionEntry::CODE));
  }

 private:
  Str<1> type_;
};

const char* titleOf(const Str<1>& type) {
  const struct {
    char type;
    const char* title;
  } titles[] = {{'C', "Chest"},       {'H', "Heart"},       {'A', "Abdomen"},     {'U', "Uro/Gyn"},
                {'E', "Extremities"}, {'G', "Gen Allergy"}, {'M', "Med Allergy"}, {'B', "Habits"}};
  for (const auto& t : titles)
    if (type.view()[0] == t.type) return t.title;
  return "";
}

// One definition from column 19: the code at 20, the description at 30.
void showDefinition(int row) {
  screen().text(row, kAt.col(19), " " + DEF.CODE.str() + "  " + DEF.DESCRIPTION.str() + " ", kListBase);
}

void drawTable() {
  Screen& s = screen();
  s.fill(kAt.row(1), kArea.left - 1, kArea.bottom() + 1 - kAt.row(1) + 1, kArea.width + 2, glyph::Blank, kListBase);
  listBox(kAt, kArea, kListBase, {{20, 8}, {30, 30}});
  s.paint(kAt.row(2), kAt.col(19), 1, 44, kTitleRow);
  display(kAt.row(2), kAt.col(20), Picture::text(12), titleOf(SELECTED_TYPE), kTitleRow);
  s.text(kAt.row(2), kAt.col(32), ":", kTitleRow);
  s.text(kAt.row(4), kAt.col(20), "Code", kListBase);
  s.text(kAt.row(4), kAt.col(30), "Description", kListBase);
  blankRow(kAt.row(19), attrs::Message);
  look::legend(kAt.row(19),
               {{kAt.col(5), kScrollKeys, true},
                {kAt.col(21), "Ins", true},
                {kAt.col(25), "Add"},
                {kAt.col(34), "Enter", true},
                {kAt.col(40), "Select"},
                {kAt.col(51), "Del", true},
                {kAt.col(55), "Delete"},
                {kAt.col(67), "F10", true},
                {kAt.col(71), "Exit"}},
               attrs::Message);
}

}  // namespace

void DEF_TBL() {
  // Only the box, its shadow and the key row are drawn: the menu stays visible
  // around them.
  Window window(kAt, 19, 78);
  screen().hideCursor();
  drawTable();
  DefinitionList list(SELECTED_TYPE);
  Browse browse({
      .file = &DEFINES_DAT,
      .key = DEF_CODE_KEY,
      .memory = &list,
      .list = kArea,
      .showLine = showDefinition,
      .locator = Browse::Locator{8, kAt.row(2), kAt.col(34), kTitleRow},
      .form = DEF_UPD,
  });
  browse.run();
}

}  // namespace kvt::def
