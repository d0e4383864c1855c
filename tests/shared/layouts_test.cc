// The record layouts of every data and settings file: names, lengths, keys and
// memos as the files define them, key constants that name their keys, record
// images that round-trip, and records that start (and clear) blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <string>
#include <vector>

#include "shared/records/all.h"

namespace kvt {
namespace {

// What one key is expected to be. The owner and index come out of the key constant, while the
// name, components and flags are written by hand in the table, so a constant that leads to another
// key or another record type shows up as a mismatch in the first test.
struct KeySpec {
  const Layout* owner;  // the layout of the KeyId constant's record type
  int index;            // the KeyId constant's index
  std::string name;
  std::string components;  // field names separated by blanks
  KeyRule rule;
  KeyCase keyCase;
};

// R is deduced from the constant and not from the table row around it. A PAT constant placed in
// the Account row therefore still compiles, and the owner comparison in the test is what catches
// it.
template <class R>
KeySpec key(KeyId<R> id, std::string name, std::string components, KeyRule rule, KeyCase c = KeyCase::Sensitive) {
  return {&R::layout(), id.index, std::move(name), std::move(components), rule, c};
}

struct LayoutCase {
  std::string fileName;
  std::string prefix;
  std::size_t recordLength;
  std::size_t fieldCount;
  std::vector<KeySpec> keys;
  std::string memoName;  // empty: no memo
  std::size_t memoLength;
  std::vector<std::string> dates;
  bool ownerPassword = false;
  bool byteFile = false;
  const Layout* layout = nullptr;          // set by of<R>
  // A plain function pointer hides the record type, so cases for different records fit in one
  // vector; a lambda without captures converts to it.
  void (*construct)(void* buf) = nullptr;  // default-constructs an R in buf
};

template <class R>
LayoutCase of(LayoutCase c) {
  c.layout = &R::layout();
  // The missing parentheses after R matter. Plain `new (buf) R` leaves a member without an
  // initializer as the buffer had it, whereas `R()` could zero the memory first and hide the
  // omission from expectBlank.
  c.construct = [](void* buf) { new (buf) R; };
  return c;
}

constexpr auto U = KeyRule::Unique;
constexpr auto Dup = KeyRule::Duplicates;
// key() defaults to Sensitive, so this appears just on the keys that ignore case, NAME_KEY of
// ACCOUNT.DAT and PAT_KEY of TRANSACT.DAT.
constexpr auto NoCase = KeyCase::Insensitive;

// In the order of allLayouts().
const std::vector<LayoutCase>& cases() {
  // Built on the first call and shared by both tests. Order counts twice: rows are matched with
  // allLayouts() by position, and so are the keys inside a row with the layout's keys. The record
  // length leaves the memo out: INV_MSG.DAT has records of 40 with a memo of 360.
  static const std::vector<LayoutCase> all = {
      of<Account>({"ACCOUNT.DAT",
                   "ACC",
                   141,
                   15,
                   {key(ACC_ACCT_KEY, "ACCT_KEY", "ACCT_ID", U),
                    key(ACC_NAME_KEY, "NAME_KEY", "LAST FIRST ACCT_ID", U, NoCase)},
                   "",
                   0,
                   {}}),
      of<Patient>({"PATIENT.DAT",
                   "PAT",
                   326,
                   26,
                   {key(PAT_PAT_KEY, "PAT_KEY", "PAT_ID", U), key(PAT_NAME_KEY, "NAME_KEY", "LAST ACCT_ID PAT_ID", U),
                    key(PAT_ACCT_KEY, "ACCT_KEY", "ACCT_ID PAT_ID", U), key(PAT_A1_KEY, "A1_KEY", "ACCT_ID", Dup)},
                   "OBSERV",
                   156,
                   {"DOB", "LAST_APPT", "APPT_DATE"}}),
      of<Transact>(
          {"TRANSACT.DAT",
           "TRA",
           69,
           10,
           {key(TRA_A1_KEY, "A1_KEY", "ACCT_ID DATE STATUS", Dup), key(TRA_I1_KEY, "I1_KEY", "DATE STATUS", Dup),
            key(TRA_S1_KEY, "S1_KEY", "STATUS", Dup), key(TRA_D1_KEY, "D1_KEY", "DOC_ID DATE", Dup),
            key(TRA_PAT_KEY, "PAT_KEY", "PAT_ID DATE TRAN TYPE", U, NoCase),
            key(TRA_ACCT_KEY, "ACCT_KEY", "ACCT_ID PAT_ID DATE TYPE TRAN", U),
            key(TRA_BILL_KEY, "BILL_KEY", "STATUS ACCT_ID DATE", Dup)},
           "",
           0,
           {"DATE"}}),
      of<Expense>({"EXPENSE.DAT", "EXP", 59, 6, {key(EXP_D1_KEY, "D1_KEY", "DOC_ID DATE", Dup)}, "", 0, {"DATE"}}),
      of<Doctor>({"DOCTOR.DAT",
                  "DOC",
                  151,
                  14,
                  {key(DOC_DR_KEY, "DR_KEY", "LAST FIRST REC_ID", U), key(DOC_REC_KEY, "REC_KEY", "REC_ID", U)},
                  "",
                  0,
                  {}}),
      of<InsuranceCo>({"INSURCO.DAT",
                       "INS",
                       122,
                       10,
                       {key(INS_CODE_KEY, "CODE_KEY", "CODE", U), key(INS_NAME_KEY, "NAME_KEY", "NAME CODE", U)},
                       "",
                       0,
                       {}}),
      of<InvoiceMsg>({"INV_MSG.DAT", "MSG", 40, 2, {key(MSG_MSG_KEY, "MSG_KEY", "MSG", U)}, "MESSAGE", 360, {}}),
      of<Procedure>({"PROCED.DAT",
                     "PRO",
                     22,
                     4,
                     {key(PRO_PROC_KEY, "PROC_KEY", "PROC", U), key(PRO_NAME_KEY, "NAME_KEY", "SHORT PROC", U)},
                     "DESCRIPTION",
                     80,
                     {}}),
      of<Diagnosis>({"DIAGNOS.DAT",
                     "DIA",
                     27,
                     2,
                     {key(DIA_DIA_KEY, "DIA_KEY", "DIAGNOSIS CODE", U), key(DIA_CODE_KEY, "CODE_KEY", "CODE", U)},
                     "DESCRIPTION",
                     80,
                     {}}),
      of<Medication>({"MEDICAT.DAT",
                      "MED",
                      51,
                      6,
                      {key(MED_MED_KEY, "MED_KEY", "MEDICATION CODE", U), key(MED_CODE_KEY, "CODE_KEY", "CODE", U)},
                      "DOSAGE",
                      80,
                      {}}),
      of<Definition>({"DEFINES.DAT", "DEF", 39, 3, {key(DEF_CODE_KEY, "CODE_KEY", "TYPE CODE", U)}, "", 0, {}}),
      of<SuperbillLine>(
          {"SBILL.DAT", "BIL", 28, 3, {key(BIL_SUPER_KEY, "SUPER_KEY", "TYPE DESCR CODE", U)}, "", 0, {}}),
      of<Contact>(
          {"AGENDA.DAT", "CLT", 178, 15, {key(CLT_ZIP_KEY, "ZIP_KEY", "ZIP LAST", Dup)}, "OBSERVATII", 80, {"DOB"}}),
      of<LogoSet>({"LOGO.SET", "", 280, 6, {}, "", 0, {}, true, false}),
      of<PrintSet>({"PRINT.SET", "", 95, 19, {}, "", 0, {}}),
      of<CommSet>({"COMM.SET", "", 12, 4, {}, "", 0, {}, false, true}),
  };
  return all;
}

// A key holds its components as indexes into the layout's fields. This turns them back into names
// in key order, so NAME_KEY of ACCOUNT.DAT must give "LAST FIRST ACCT_ID"; the same fields in
// another order would fail.
std::string componentNames(const Layout& l, const KeyDesc& k) {
  std::string s;
  for (int f : k.fields) s += (s.empty() ? "" : " ") + l.fields[static_cast<std::size_t>(f)].name;
  return s;
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for a negative char value.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A buffer holding a default-constructed record; the bytes start as garbage so
// that a member without an initial value shows.
std::vector<unsigned char> freshRecord(const LayoutCase& c) {
  // The size is that of the struct in memory, not the record length in the file. The filler is
  // neither a blank nor zero, so a member that was left unset cannot pass expectBlank by chance.
  std::vector<unsigned char> buf(c.layout->structSize, 0xA5);
  c.construct(buf.data());
  return buf;
}

// Blank means full-width spaces for text and 0 for every other kind, dates included. EXPECT rather
// than ASSERT lets one run report all the wrong fields.
void expectBlank(const Layout& l, const void* rec) {
  for (const FieldDesc& f : l.fields) {
    if (f.isText()) {
      EXPECT_EQ(f.getText(rec), std::string(f.width, ' ')) << f.name;
    } else {
      EXPECT_EQ(f.getInt(rec), 0) << f.name;
    }
  }
  // The memo is not among the fields, so the loop above does not reach it.
  if (l.memo) {
    EXPECT_EQ(l.memo->getText(rec), std::string(l.memo->length, ' '));
  }
}

// Every field at an extreme of its range or full width with distinct text.
void fill(const Layout& l, void* rec) {
  for (std::size_t i = 0; i < l.fields.size(); ++i) {
    const FieldDesc& f = l.fields[i];
    if (f.isText()) {
      std::string t(f.width, ' ');
      // The modulus keeps the characters between '!' and '~', with no blanks. The start moves 7
      // characters per field: field 0 begins with '!' and field 2 with '/', so text that lands in
      // the wrong field or is shifted by a byte differs.
      for (std::size_t j = 0; j < t.size(); ++j) t[j] = static_cast<char>('!' + (i * 7 + j) % 94);
      f.setText(rec, t);
    } else {
      // The field index is taken off the maximum or added to the minimum, which moves the value
      // into the range and not past its end. Neighbouring fields of one kind thus hold different
      // values.
      std::int64_t v = f.kind == FieldKind::Byte ? f.maxValue() - static_cast<std::int64_t>(i)
                                                 : f.minValue() + static_cast<std::int64_t>(i);
      // A failing ASSERT leaves just this helper; the calling test carries on with a partly filled
      // record.
      ASSERT_TRUE(f.setInt(rec, v)) << f.name;
    }
  }
  // The round trip compares the fields alone. The memo is filled so that the later clear() has
  // something to blank.
  if (l.memo) l.memo->setText(rec, std::string(l.memo->length, 'm'));
}

TEST(Layouts, DescribeEveryFileAsItsRecordDefines) {
  // Fatal, because the loop indexes both lists with the same n.
  ASSERT_EQ(allLayouts().size(), cases().size());
  for (std::size_t n = 0; n < cases().size(); ++n) {
    const LayoutCase& c = cases()[n];
    const Layout& l = *c.layout;
    SCOPED_TRACE(c.fileName);
    // Layouts are compared by address, here and for key owners, so layout() has to hand out the
    // same object on each call.
    EXPECT_EQ(allLayouts()[n], &l);
    EXPECT_EQ(l.fileName, c.fileName);
    EXPECT_EQ(l.prefix, c.prefix);
    EXPECT_EQ(l.recordLength(), c.recordLength);
    EXPECT_EQ(l.fields.size(), c.fieldCount);
    EXPECT_EQ(l.ownerPassword, c.ownerPassword);
    EXPECT_EQ(l.byteFile, c.byteFile);
    // The table holds upper-case names, so looking one up in lower case shows that the search
    // ignores case.
    EXPECT_EQ(layoutByFileName(lower(c.fileName)), &l);

    ASSERT_EQ(l.keys.size(), c.keys.size());
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      const KeySpec& want = c.keys[k];
      const KeyDesc& got = l.keys[k];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(want.owner, &l) << "key constant of another record type";
      // Both bounds are fatal so that a wrong constant stops the test before it is used as an
      // index below.
      ASSERT_GE(want.index, 0);
      ASSERT_LT(static_cast<std::size_t>(want.index), l.keys.size());
      // The constant and the key's position are checked separately: this line follows the
      // constant's own index, the next ones take the k-th key of the layout.
      EXPECT_EQ(l.keys[static_cast<std::size_t>(want.index)].name, want.name) << "key constant";
      EXPECT_EQ(got.name, want.name);
      EXPECT_EQ(componentNames(l, got), want.components);
      EXPECT_EQ(got.unique, want.rule == KeyRule::Unique);
      EXPECT_EQ(got.nocase, want.keyCase == KeyCase::Insensitive);
    }

    ASSERT_EQ(l.memo.has_value(), !c.memoName.empty());
    if (l.memo) {
      EXPECT_EQ(l.memo->name, c.memoName);
      EXPECT_EQ(l.memo->length, c.memoLength);
    }
    for (const FieldDesc& f : l.fields) {
      bool isDate = std::find(c.dates.begin(), c.dates.end(), f.name) != c.dates.end();
      // Works in both directions: a listed field must be a date, and a date field that is not
      // listed fails too.
      EXPECT_EQ(f.kind == FieldKind::Date, isDate) << f.name;
    }
  }
  EXPECT_EQ(layoutByFileName("NOSUCH.DAT"), nullptr);
  // The extension is part of the name, so the bare stem finds nothing.
  EXPECT_EQ(layoutByFileName("ACCOUNT"), nullptr);
}

TEST(Layouts, RecordsStartBlankRoundTripTheirImageAndClear) {
  for (const LayoutCase& c : cases()) {
    const Layout& l = *c.layout;
    SCOPED_TRACE(c.fileName);
    std::vector<unsigned char> rec = freshRecord(c);
    expectBlank(l, rec.data());

    fill(l, rec.data());
    std::vector<std::uint8_t> img = l.image(rec.data());
    EXPECT_EQ(img.size(), l.recordLength());
    // The target is a second record that starts blank, so a field that fromImage() skipped would
    // keep its blank or zero instead of the filled value.
    std::vector<unsigned char> back = freshRecord(c);
    ASSERT_TRUE(l.fromImage(back.data(), img.data()));
    for (const FieldDesc& f : l.fields) {
      if (f.isText()) {
        EXPECT_EQ(f.getText(back.data()), f.getText(rec.data())) << f.name;
      } else {
        EXPECT_EQ(f.getInt(back.data()), f.getInt(rec.data())) << f.name;
      }
    }

    // Clearing the filled record, and not a fresh one, proves that old contents are overwritten.
    l.clear(rec.data());
    expectBlank(l, rec.data());
  }
}

}  // namespace
}  // namespace kvt
