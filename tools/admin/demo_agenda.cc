// The demo office's contacts and sample letter (demo_agenda.h). The contacts are
// the same on every run: a hand-written list of the office's firms and
// colleagues, and patients and friends made from fixed name lists.
#include "tools/admin/demo_agenda.h"

#include <string>
#include <vector>

#include "runtime/base/date.h"
#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "shared/records/agenda.h"

namespace kvt::admin {
namespace {

// One hand-written contact, its members in the order the initializers of kRows use. Phones are
// 64-bit because a ten-digit number such as 2175550110 exceeds a signed 32-bit integer. A ZIP is a
// number, so a leading zero is not kept: 02134 is written 2134.
struct Row {
  const char *title, *first, *last, *company, *position, *address, *city, *state;
  Long zip, zip4;
  std::int64_t phone1, phone2;
  const char *keyword, *note;
};

// Firms, colleagues and suppliers, written out one by one.
const Row kRows[] = {
    {"Mr.", "Frank", "Hollis", "Prairie Medical Supply", "Sales", "2800 Stevenson Drive", "Springfield", "IL", 62703,
     4421, 2175550110, 2175550111, "SUPPLIER", "Gloves, gauze\nand syringes"},
    {"Ms.", "Dana", "Whitfield", "Prairie Medical Supply", "Accounts", "2800 Stevenson Drive", "Springfield", "IL",
     62703, 4421, 0, 2175550112, "SUPPLIER", ""},
    {"Mrs.", "Helen", "Kowalski", "Capital City Laboratory", "Manager", "615 E. Adams Street", "Springfield", "IL",
     62701, 0, 2175550120, 2175550121, "LAB", "Pick-up at 4 pm"},
    {"MD", "Alan", "Feldman", "", "", "220 N. Fifth Street", "Springfield", "IL", 62701, 1306, 2175550130, 0, "DOCTOR",
     "Cardiology\nreferrals"},
    {"MD", "Priya", "Raman", "St. John's Clinic", "Pediatrics", "800 E. Carpenter St", "Springfield", "IL", 62769, 2,
     2175550131, 2175550132, "DOCTOR", ""},
    {"DDS", "Martin", "Oyelaran", "Oyelaran Family Dentistry", "", "1901 W. Wabash Ave", "Springfield", "IL", 62704,
     5318, 2175550140, 0, "DENTIST", ""},
    {"DDS", "Grace", "Lindqvist", "", "", "3132 Old Jacksonville Rd", "Springfield", "IL", 62704, 0, 2175550141, 0,
     "DENTIST", ""},
    {"Dr.", "Samuel", "Adebayo", "Memorial Physical Therapy", "Director", "701 N. First Street", "Springfield", "IL",
     62781, 1, 2175550150, 2175550151, "THERAPY", ""},
    {"Mr.", "Tom", "Brennan", "Lincoln Land Casualty & Life", "Claims", "415 S. Sixth Street", "Springfield", "IL",
     62701, 1912, 2175550160, 0, "INSURER", "Claims desk,\next. 214"},
    {"Ms.", "Carla", "Mendes", "Heartland Health Plan", "Providers", "1 Heartland Plaza", "Peoria", "IL", 61602, 1000,
     3095550170, 0, "INSURER", ""},
    {"Mr.", "Lou", "Petrakis", "Petrakis Office Machines", "Owner", "112 S. Grand Ave W", "Springfield", "IL", 62704, 0,
     2175550180, 2175550181, "SERVICE", "Printer ribbons"},
    {"Miss", "Ivy", "Tran", "Sangamon Linen Service", "Routes", "44 Industrial Park Dr", "Sherman", "IL", 62684, 0,
     2175550190, 0, "SERVICE", ""},
    {"Fam.", "", "Nakamura", "", "", "9 Cedar Lane", "Chatham", "IL", 62629, 0, 2175550200, 0, "FRIEND",
     "Christmas card"},
    {"Fam.", "", "Olsen", "", "", "Route 2, Box 17", "Pleasant Plains", "IL", 62677, 9702, 2175550201, 0, "FRIEND", ""},
    {"Dr.", "Ruth", "Ingersoll", "Midwest Medical Society", "Secretary", "55 W. Wacker Drive", "Chicago", "IL", 60601,
     7400, 3125550210, 0, "SOCIETY", "Dues in March"},
    {"Mr.", "Victor", "Alvarez", "Gateway Diagnostics", "", "1200 Market Street", "St. Louis", "MO", 63103, 2815,
     3145550220, 0, "LAB", ""},
    {"Ms.", "Nora", "Quist", "Hawkeye Billing Services", "Support", "300 Second Ave SE", "Cedar Rapids", "IA", 52401, 0,
     3195550230, 3195550231, "SERVICE", ""},
    {"Mr.", "Peter", "Lange", "", "", "7 Harbor View", "Milwaukee", "WI", 53202, 56, 4145550240, 0, "FRIEND", ""},
    {"Mrs.", "Anna", "Lange", "", "", "7 Harbor View", "Milwaukee", "WI", 53202, 56, 4145550240, 0, "FRIEND",
     "Same address\nas Peter"},
    {"", "Jordan", "Pike", "", "", "18 Bluff Road", "Evansville", "IN", 47708, 0, 8125550250, 0, "PATIENT", ""},
    {"Mr.", "Kenji", "Sato", "", "", "40 Maple Court", "Boston", "MA", 2134, 56, 6175550260, 0, "FRIEND", ""},
    {"", "", "Sangamon County", "Sangamon County Health Dept", "", "2833 S. Grand Ave E", "Springfield", "IL", 62703,
     3419, 2175550270, 0, "PUBLIC", "Immunization\nreports monthly"},
};

// Patients and friends made from these lists.
const char* const kFirst[] = {"Emma",   "Liam",     "Olivia", "Noah", "Ava",     "Elijah", "Sophia",
                              "James",  "Isabella", "Lucas",  "Mia",  "Henry",   "Amelia", "Owen",
                              "Harper", "Jack",     "Evelyn", "Leo",  "Abigail", "Wyatt"};
// madeContact indexes this list and kFirst modulo a literal 20, so both must keep at least 20
// entries.
const char* const kLast[] = {"Anderson", "Becker",  "Carlson",   "Dietrich", "Ellison",   "Foster",  "Gallagher",
                             "Hansen",   "Iverson", "Jablonski", "Keller",   "Lombardi",  "Moreau",  "Novak",
                             "O'Brien",  "Pruitt",  "Quintero",  "Reyes",    "Schneider", "Thornton"};
// Indexed by i % 8, as kTowns is, so a street always comes with the same town; both lists must
// keep at least eight entries.
const char* const kStreets[] = {"Walnut Street",    "Lakeshore Drive",   "Chestnut Avenue", "Monroe Street",
                                "Sunset Boulevard", "Washington Street", "Bergamo Lane",    "Iles Avenue"};
struct Town {
  const char *city, *state;
  Long zip;
};
const Town kTowns[] = {{"Springfield", "IL", 62702}, {"Springfield", "IL", 62704},  {"Chatham", "IL", 62629},
                       {"Rochester", "IL", 62563},   {"Jacksonville", "IL", 62650}, {"Decatur", "IL", 62521},
                       {"Quincy", "IL", 62301},      {"Hannibal", "MO", 63401}};
const char* const kTitles[] = {"Mr.", "Ms.", "Mrs.", "Miss", ""};
// Chosen by i % 4. FRIEND, at index 3, therefore falls only on odd i, the men of the list.
const char* const kKeywords[] = {"PATIENT", "PATIENT", "PATIENTX", "FRIEND"};
// Just short of two rounds of the 20 first names, so most of them occur twice, with different last
// names.
constexpr int kMade = 38;

// The clear comes first so that fields a Row has no value for, DOB among them, are in their
// cleared state. Zeros and empty strings of the row are copied as they are.
Contact contactOf(const Row& r) {
  Contact c;
  Contact::layout().clear(&c);
  c.TITLE = r.title, c.FIRST = r.first, c.LAST = r.last, c.COMPANY = r.company, c.POSITION = r.position;
  c.ADDRESS = r.address, c.CITY = r.city, c.STATE = r.state, c.COUNTRY = "USA";
  c.ZIP = r.zip, c.ZIP4 = r.zip4;
  c.PHONE1 = Decimal<11, 0>::fromRaw(r.phone1), c.PHONE2 = Decimal<11, 0>::fromRaw(r.phone2);
  c.KEYWORD = r.keyword, c.OBSERVATII = r.note;
  return c;
}

// Everything is computed from i alone, with no random source or clock. The fields repeat at
// different periods (20, 8, 6, 4, 3), so neighbouring contacts vary. i must not be negative, since
// it indexes the lists.
Contact madeContact(int i) {
  Contact c;
  Contact::layout().clear(&c);
  const bool man = i % 2 == 1;  // the first-name list alternates women and men
  c.FIRST = kFirst[i % 20];
  // 7 shares no factor with 20, so twenty consecutive i from 0 use each last name once. i / 20
  // shifts the next round: i = 0 takes last name 0 and i = 20 takes (140 + 1) % 20 = 1, both with
  // first name 0. No full name repeats before i = 400.
  c.LAST = kLast[(i * 7 + i / 20) % 20];
  // Men are "Mr." except at odd multiples of 5 (5, 15, 25, 35), which have no title. Women go
  // through entries 1 to 3 of kTitles: i = 0 is "Ms.", 2 is "Mrs.", 4 is "Miss".
  c.TITLE = man ? (i % 5 == 0 ? "" : "Mr.") : kTitles[1 + (i / 2) % 3];
  const Town& t = kTowns[i % 8];
  // The product and remainder are taken before the addition, so house numbers stay within 100 to
  // 999: i = 25 gives 925 % 900 = 25, hence 125.
  c.ADDRESS = std::to_string(100 + i * 37 % 900) + " " + kStreets[i % 8];
  c.CITY = t.city, c.STATE = t.state, c.ZIP = t.zip, c.COUNTRY = "USA";
  // Every third contact gets a four-digit extension, from 1000 to 9999: i = 3 gives 1339. The
  // others get 0.
  c.ZIP4 = i % 3 == 0 ? 1000 + i * 113 % 9000 : 0;
  if (i % 6 == 4) c.COMPANY = "Springfield School District", c.POSITION = "Teacher";
  // The two number ranges do not meet: for i up to 37 the first phones end at 2175551629, and the
  // second ones start above 2175552000.
  c.PHONE1 = Decimal<11, 0>::fromRaw(2175551000 + std::int64_t{i} * 17);
  if (i % 4 == 1) c.PHONE2 = Decimal<11, 0>::fromRaw(2175552000 + std::int64_t{i} * 29);
  // The result is dereferenced unchecked, which holds because the day never passes 28 and so
  // exists in every month. i = 13 gives 14 February 1953.
  c.DOB = *dayNumber(1940 + i, 1 + i % 12, 1 + i % 28);
  c.KEYWORD = kKeywords[i % 4];
  return c;
}

// Written to the file byte for byte: the lines carry their own CR LF, and the ## marks are left in
// place, as nothing here fills them in.
const char kLetter[] =
    "##@1\r\n##@2\r\n##@3\r\n##@4\r\n\r\n\r\n"
    "Dear ##&1\r\n\r\n"
    "Maple Grove Family Practice has moved to its new offices at 1420 West Elm\r\n"
    "Street, Suite 200, Springfield. Our telephone number stays (217) 555-0142.\r\n"
    "Parking is free behind the building; the entrance is on Elm Street.\r\n\r\n"
    "We look forward to seeing you there.\r\n\r\n"
    "Sincerely,\r\n\r\n\r\n"
    "The staff of Maple Grove Family Practice\r\n";

}  // namespace

// Builds the whole list in memory, adds it in one transaction, and writes the letter only after
// the commit, so a failure with the letter leaves the contacts committed. cmdDemo calls this after
// initOffice, with the office as working directory. The first failing status is returned and
// nothing is printed then.
Status fillDemoAgenda(std::ostream& out) {
  std::vector<Contact> contacts;
  for (const Row& r : kRows) contacts.push_back(contactOf(r));
  for (int i = 0; i < kMade; ++i) contacts.push_back(madeContact(i));

  // The record buffer agenda is bound to. It is declared first so that it outlives the file object
  // that refers to it.
  Contact CLT;
  RecordFile agenda(CLT);
  if (Status s = agenda.open(); !s) return s;
  Transaction tx({&agenda});
  if (Status s = tx.begin(); !s) return s;
  for (const Contact& c : contacts) {
    // add() takes no argument: the record it adds is whatever CLT holds, so each contact is copied
    // there first.
    CLT = c;
    if (Status s = agenda.add(); !s) return s;
  }
  if (Status s = tx.commit(); !s) return s;
  agenda.close();

  // Shared with the office's group, as the data files are.
  if (Status s = ByteFile::replace(kDemoLetter, kLetter); !s) return s;
  // The count is the 22 written rows plus kMade, 60 in all.
  out << "demo: " << contacts.size() << " contacts, the form letter " << kDemoLetter << "\n";
  return Status::OK();
}

}  // namespace kvt::admin
