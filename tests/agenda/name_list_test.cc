// The contact table's name list against the order it has always had: three
// stable sorts of the entries (by the spare text, then the first name, then the
// last name), written here plainly on blank-padded texts, and, after a form's
// add, change or delete, that entry taken out, the new one appended and the
// three sorts run again. The list is built from a real AGENDA.DAT and the
// form's work is written to it. The table's screen after an add or a change
// that lands on the first, a middle or the last place is checked by hand.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "agenda/name_list.h"
#include "agenda_fixture.h"

namespace kvt::agd {
namespace {

// One entry of the plain model: the texts blank-padded to their fields.
struct Plain {
  std::string last, first, spare;
  RecPtr ptr = 0;
};

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

Plain plainOf(const std::string& last, const std::string& first, RecPtr ptr) {
  return {padded(last, 16), padded(first, 12), padded("", 12), ptr};
}

// The three stable sorts, the least significant field first. std::string
// compares its characters as unsigned bytes, as the code page's are.
void threeSorts(std::vector<Plain>& v) {
  std::stable_sort(v.begin(), v.end(), [](const Plain& a, const Plain& b) { return a.spare < b.spare; });
  std::stable_sort(v.begin(), v.end(), [](const Plain& a, const Plain& b) { return a.first < b.first; });
  std::stable_sort(v.begin(), v.end(), [](const Plain& a, const Plain& b) { return a.last < b.last; });
}

std::vector<RecPtr> pointersOf(const std::vector<Plain>& v) {
  std::vector<RecPtr> p;
  for (const Plain& e : v) p.push_back(e.ptr);
  return p;
}

std::vector<RecPtr> pointersOf(const NameList& names) {
  std::vector<RecPtr> p;
  for (std::size_t n = 1; n <= names.size(); ++n) p.push_back(names.pointer(n));
  return p;
}

class NameOrder : public AgendaTest {
 protected:
  // Adds a contact to the file and to the model, in record order.
  RecPtr add(const std::string& last, const std::string& first) {
    const RecPtr p = addContact({last, first});
    model.push_back(plainOf(last, first, p));
    return p;
  }

  // The form's work as the table hands it over: written to the file, then
  // given to the list and to the model (taken out, appended, sorted again).
  void formAdds(const std::string& last, const std::string& first) {
    const RecPtr p = addContact({last, first});
    names.update(kRequestAdd, 0, p);
    model.push_back(plainOf(last, first, p));
    threeSorts(model);
  }
  void formChanges(RecPtr before, const std::string& last, const std::string& first) {
    ASSERT_TRUE(AGENDA_DAT.getByPointer(before));
    CLT.LAST = last;
    CLT.FIRST = first;
    ASSERT_TRUE(AGENDA_DAT.put());
    names.update(kRequestChange, before, AGENDA_DAT.pointer());
    takeOut(before);
    model.push_back(plainOf(last, first, AGENDA_DAT.pointer()));
    threeSorts(model);
  }
  void formDeletes(RecPtr before) {
    ASSERT_TRUE(AGENDA_DAT.getByPointer(before));
    ASSERT_TRUE(AGENDA_DAT.del());
    names.update(kRequestDelete, before, 0);
    takeOut(before);
  }
  void takeOut(RecPtr p) {
    model.erase(std::find_if(model.begin(), model.end(), [p](const Plain& e) { return e.ptr == p; }));
  }
  RecPtr at(std::size_t position) const { return model.at(position - 1).ptr; }

  NameList names;
  std::vector<Plain> model;  // in the list's order once sorted
};

// Equal last names, equal last and first names, equal everything (record
// order decides), blanks inside, before and instead of a name, letter case,
// and accented letters of the code page (bytes above 127).
const std::vector<std::pair<std::string, std::string>> kContacts = {
    {"Smith", "John"},
    {"Muller", "Hans"},
    {"smith", "Al"},
    {"M\x81ller", "J\x81rgen"},
    {"Smith", "Anna"},
    {"Smith Jr", "Bob"},
    {"", "Nobody"},
    {"Smith", "John"},
    {"Smithers", "Al"},
    {"\x90mile", "Zola"},
    {"Emile", "Zola"},
    {"Adams", ""},
    {"Adams", "Zoe"},
    {" Zed", "Lead"},
    {"Smith", "John"},
    {"Dupont", "\x82lise"},
    {"Dupont", "Zoe"},
    {"O'Brien", "Pat"},
    {"Obrien", "Pat"},
    {"Mzz", "A"},
    {"SMITH", "John"},
    {"Smith", "john"},
    {"Adams", "Zoe"},
    {"", ""},
    {"Smith", "John Paul"},
    {"Smith", "Jo hn"},
    {"\x9a"
     "ber",
     "Ida"},
    {"Dupont", "Elise"},
};

TEST_F(NameOrder, TheBuiltListIsInTheOrderOfThreeStableSorts) {
  for (const auto& [last, first] : kContacts) add(last, first);
  names.fill();
  threeSorts(model);
  EXPECT_EQ(pointersOf(names), pointersOf(model));
  // A few places checked by hand: the blank name first, then the leading blank;
  // the three equal Smith John in record order; M\x81ller after Mzz.
  const auto lastAt = [&](std::size_t n) { return std::string(names.entries().get(n).LAST.trimmed()); };
  EXPECT_EQ(lastAt(1), "");
  EXPECT_EQ(lastAt(3), " Zed");
  std::vector<RecPtr> johns;
  for (std::size_t n = 1; n <= names.size(); ++n)
    if (names.entries().get(n).LAST == "Smith" && names.entries().get(n).FIRST == "John")
      johns.push_back(names.pointer(n));
  EXPECT_EQ(johns, (std::vector<RecPtr>{1, 8, 15}));
  const auto posOf = [&](RecPtr p) { return names.entries().find(&NameEntry::PTR, p); };
  EXPECT_LT(posOf(20), posOf(4));  // "Mzz" before "M\x81ller"
  EXPECT_LT(posOf(2), posOf(20));  // "Muller" before "Mzz"
  EXPECT_EQ(names.readError().ok(), true);
}

TEST_F(NameOrder, AnAddOrChangePutsItsEntryWhereTheThreeSortsPutIt) {
  for (const auto& [last, first] : kContacts) add(last, first);
  names.fill();
  threeSorts(model);
  ASSERT_EQ(pointersOf(names), pointersOf(model));
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"add at the first place", [&] { formAdds("", ""); }},
      {"add at the last place", [&] { formAdds("\xff", "z"); }},
      {"add in the middle", [&] { formAdds("Miller", "Ann"); }},
      {"add a name three others have", [&] { formAdds("Smith", "John"); }},
      {"change the first to the last place", [&] { formChanges(at(1), "\xfe", "A"); }},
      {"change the last to the first place", [&] { formChanges(at(model.size()), "", ""); }},
      {"change in the middle to a name after it", [&] { formChanges(at(10), "Smith", "Anna"); }},
      {"change in the middle to a name before it", [&] { formChanges(at(20), "Adams", "Zoe"); }},
      {"change to the same name: after its equals",
       [&] {
         const std::size_t n = names.entries().find(&NameEntry::PTR, 1);
         formChanges(1, "Smith", "John");
         EXPECT_GT(names.entries().find(&NameEntry::PTR, 1), n);
       }},
      {"change the last to the same name", [&] { formChanges(at(model.size()), "\xff", "z"); }},
      {"delete the first", [&] { formDeletes(at(1)); }},
      {"delete in the middle", [&] { formDeletes(at(12)); }},
      {"delete the last", [&] { formDeletes(at(model.size())); }},
  };
  for (const Step& s : steps) {
    s.run();
    ASSERT_EQ(pointersOf(names), pointersOf(model)) << s.what;
  }
}

// A contact another station deleted while the form had it is written as a new
// record: its old entry goes, the new one takes its place in the order.
TEST_F(NameOrder, AChangeWrittenAsANewRecordReplacesTheOldEntry) {
  for (const auto& [last, first] : kContacts) add(last, first);
  names.fill();
  threeSorts(model);
  const RecPtr gone = at(5);
  openStation();
  ASSERT_TRUE(station.getByPointer(gone));
  ASSERT_TRUE(station.del());
  const RecPtr p = addContact({"Smith", "Anna"});
  names.update(kRequestChange, gone, p);
  takeOut(gone);
  model.push_back(plainOf("Smith", "Anna", p));
  threeSorts(model);
  EXPECT_EQ(pointersOf(names), pointersOf(model));
}

// Many adds, changes and deletes drawn from a few names, so that equal names
// abound; the list stays in the order the three sorts give after every one.
TEST_F(NameOrder, ALongRunOfFormsKeepsTheOrder) {
  const char* lasts[] = {"", "Adams", "adams", "M\x81ller", "Muller", "Smith", "Smith Jr"};
  const char* firsts[] = {"", "Al", "al", "\x82lise", "Zoe"};
  std::minstd_rand pick(20240);
  const auto last = [&] { return std::string(lasts[pick() % std::size(lasts)]); };
  const auto first = [&] { return std::string(firsts[pick() % std::size(firsts)]); };
  for (int i = 0; i < 30; ++i) add(last(), first());
  names.fill();
  threeSorts(model);
  ASSERT_EQ(pointersOf(names), pointersOf(model));
  for (int i = 0; i < 300; ++i) {
    const unsigned what = pick() % 4;
    if (model.empty() || what == 0) {
      formAdds(last(), first());
    } else if (what == 3 && model.size() > 10) {
      formDeletes(at(pick() % model.size() + 1));
    } else {
      formChanges(at(pick() % model.size() + 1), last(), first());
    }
    ASSERT_EQ(pointersOf(names), pointersOf(model)) << "after step " << i;
  }
}

// The table after an add or a change through the form: the page starts at the
// contact, or the full last page shows it, with the bar on it.
struct Placed {
  const char* what;
  std::vector<Key> keys;  // from the first page, bar on line 1
  std::vector<std::string> listed;
  int bar;
};

class PlacedOnScreen : public AgendaTest, public ::testing::WithParamInterface<Placed> {};

TEST_P(PlacedOnScreen, TheBarIsOnThePlacedContact) {
  const Placed c = GetParam();
  for (int i = 1; i <= 15; ++i) addContact({"Name" + std::string(i < 10 ? "0" : "") + std::to_string(i), "A"});
  for (Key k : c.keys) io->key(k);
  io->then([c] {
    EXPECT_EQ(AgendaTest::listed(), c.listed) << c.what;
    EXPECT_EQ(AgendaTest::barLine(), c.bar) << c.what;
  });
  runTable();
}

std::vector<Key> keys(std::initializer_list<Key> before, const char* first, const char* last) {
  std::vector<Key> k(before);
  for (const char* s = first; *s; ++s) k.push_back(Key(*s));
  k.push_back(Key::Enter);
  for (const char* s = last; *s; ++s) k.push_back(Key(*s));
  k.push_back(Key::F2);
  return k;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacedOnScreen,
    ::testing::Values(Placed{"add at the first place",
                             keys({Key::Ins}, "B", "Aaa"),
                             {"Aaa B", "Name01 A", "Name02 A", "Name03 A", "Name04 A", "Name05 A", "Name06 A",
                              "Name07 A", "Name08 A", "Name09 A", "Name10 A"},
                             1},
                      Placed{"add in the middle",
                             keys({Key::Ins}, "B", "Name075"),
                             {"Name06 A", "Name07 A", "Name075 B", "Name08 A", "Name09 A", "Name10 A", "Name11 A",
                              "Name12 A", "Name13 A", "Name14 A", "Name15 A"},
                             3},
                      Placed{"add at the last place",
                             keys({Key::Ins}, "B", "Zed"),
                             {"Name06 A", "Name07 A", "Name08 A", "Name09 A", "Name10 A", "Name11 A", "Name12 A",
                              "Name13 A", "Name14 A", "Name15 A", "Zed B"},
                             11},
                      Placed{"change the first to the last place",
                             keys({Key::Enter}, "A", "Zed"),
                             {"Name06 A", "Name07 A", "Name08 A", "Name09 A", "Name10 A", "Name11 A", "Name12 A",
                              "Name13 A", "Name14 A", "Name15 A", "Zed A"},
                             11},
                      Placed{"change in the middle",
                             keys({Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down,
                                   Key::Enter},
                                  "A", "Name105"),
                             {"Name05 A", "Name06 A", "Name07 A", "Name09 A", "Name10 A", "Name105 A", "Name11 A",
                              "Name12 A", "Name13 A", "Name14 A", "Name15 A"},
                             6},
                      Placed{"change the last to the first place",
                             keys({Key::CtrlPgDn, Key::Enter}, "A", "Aaa"),
                             {"Aaa A", "Name01 A", "Name02 A", "Name03 A", "Name04 A", "Name05 A", "Name06 A",
                              "Name07 A", "Name08 A", "Name09 A", "Name10 A"},
                             1},
                      Placed{"change to the same name: the page starts at it",
                             keys({Key::Down, Key::Down, Key::Enter}, "A", "Name03"),
                             {"Name03 A", "Name04 A", "Name05 A", "Name06 A", "Name07 A", "Name08 A", "Name09 A",
                              "Name10 A", "Name11 A", "Name12 A", "Name13 A"},
                             1}));

}  // namespace
}  // namespace kvt::agd
