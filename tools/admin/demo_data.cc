// The demo office's records (see demo_data.h). Families, visits and payments are
// drawn from small tables with a fixed-seed generator, as of a fixed base day;
// nothing depends on the clock or on the library's random distributions, so every
// run draws the same office, whose dates then move to the day it is made for.
#include "tools/admin/demo_data.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "runtime/base/date.h"
#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "shared/books.h"
#include "shared/records/all.h"

namespace kvt::admin {
namespace {

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  // Starts the sequence. The same seed followed by the same calls gives the same numbers, so one
  // extra draw anywhere changes everything drawn after it.
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  // Steps the state by a fixed odd constant and returns a mixed copy of it. The state itself holds
  // only the running sum, so the mixing never feeds back into later draws.
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Needs n above zero: zero would divide by zero, and a negative n would turn into a huge
  // unsigned divisor. The result is 0 to n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Needs lo <= hi. between(1, 3) is 1 + below(3), so 1, 2 or 3.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }  // inclusive
  // below(100) gives 0 to 99, so chance(0) is never true and chance(100) always is.
  bool chance(int percent) { return below(100) < percent; }
  // Takes a real array, not a pointer, because the length N comes from its type. A row added to a
  // table is therefore drawn without any other change, but it also changes what the later picks
  // give.
  template <class T, std::size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(static_cast<int>(N))];
  }

 private:
  std::uint64_t s_;
};

// Another seed draws another office: other families, visits and amounts.
constexpr std::uint64_t kSeed = 19620314;
constexpr std::int64_t kPhoneBase = 2175550100;  // (217) 555-01xx, numbers kept for fiction

// Unpacks the result of dayNumber() without a test, so pass only dates that exist in the calendar.
// randomDob() keeps to this by asking daysInMonth() first.
Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

// Office days: a date that falls on a weekend moves to the Monday after, or
// back to the Friday before.
Date officeDay(Date d) {
  // weekday() counts from Sunday as 0, so 6 is a Saturday, two days before the Monday, and 0 is a
  // Sunday, one day before it.
  int w = weekday(d);
  return w == 6 ? d + 2 : w == 0 ? d + 1 : d;
}
Date officeDayBefore(Date d) {
  int w = weekday(d);
  return w == 6 ? d - 1 : w == 0 ? d - 2 : d;
}

// The day the office is drawn as of, a Monday: the base day of a demo made on
// 1 December 2026, whose dates stay as drawn.
Date drawnBase() { return day(2026, 11, 30); }

// The number of an office day counted from day 1 (a Monday): five a week.
// A Saturday or a Sunday has the number of the Friday before.
std::int64_t officeDayNumber(Date d) {
  // Days since day 1, after stepping back from a weekend, so the remainder within a week is 0 to
  // 4. Day 13 is a Saturday: it goes back to day 12, which is 11 days on, week 1 and remainder 4,
  // so number 1 * 5 + 4 = 9.
  const std::int64_t since = std::int64_t{officeDayBefore(d)} - 1;
  // Division in C++ rounds toward zero, so negative values are lowered first to round down. A
  // Friday at -3 gives (-3 - 6) / 7 = -1, hence number -5 + 4 = -1, just before the Monday
  // numbered 0.
  const std::int64_t weeks = since >= 0 ? since / 7 : (since - 6) / 7;
  return weeks * 5 + (since - weeks * 7);
}
// The inverse of officeDayNumber() for weekdays: number 9 is week 1, remainder 4, so day 1 + 7 + 4
// = 12, the Friday again. The result is never a weekend day.
Date officeDayOf(std::int64_t n) {
  const std::int64_t weeks = n >= 0 ? n / 5 : (n - 4) / 5;
  return static_cast<Date>(1 + weeks * 7 + (n - weeks * 5));
}

// Moves the drawn office's dates to a demo whose base day is `base`: an office day
// to the office day as many office days from `base` as it was from the drawn base
// (a weekend day keeps its distance from the Friday before), any other date such
// as a birth date by the days the base moved. Both keep every order, so billing's
// order, the transactions' numbers and the weekday rules hold as drawn.
class DateMove {
 public:
  // The shift is counted in office days, not calendar days. A demo made on Thursday 3 December
  // 2026 has Wednesday the 2nd as its base, two office days after the drawn Monday, so the shift
  // is 2 and a payment drawn on Friday 27 November lands on Tuesday 1 December.
  explicit DateMove(Date base) : base_(base), shift_(officeDayNumber(base) - officeDayNumber(drawnBase())) {}
  Date officeDate(Date d) const {
    // Zero stands for no date, as for a patient with no billed visit or no appointment. It must
    // stay zero, since the arithmetic below would turn it into a real day.
    if (d == 0) return 0;
    const Date friday = officeDayBefore(d);
    return officeDayOf(officeDayNumber(friday) + shift_) + (d - friday);
  }
  // Plain calendar days, so a birth date may fall on a weekend, and a patient's age in days at the
  // base day stays as drawn.
  Date otherDate(Date d) const { return d == 0 ? 0 : d + (base_ - drawnBase()); }

 private:
  Date base_;
  std::int64_t shift_;
};

// ---------------------------------------------------------------------------------
// Reference records.

struct DoctorData {
  const char *first, *last, *licence, *dda;
  int phone;
  const char *blueCross, *medicare, *insurance;
};
// The position gives the doctor's number: fillDemoOffice() stores index + 1 as REC_ID. The draws
// in makeFamily(), makeMember() and makeVisits() use the fixed range 1 to 3, so a row added here
// gets no patients until those ranges grow too.
const DoctorData kDoctors[] = {
    {"Ellen", "Hartwell", "036-118204", "BH4417302", 42, "BC0031457", "MC2207139", "GP55102"},
    {"Raymond", "Okafor", "036-124877", "BO5520916", 44, "BC0031458", "MC2207140", "GP55103"},
    {"Priya", "Natarajan", "036-131560", "BN6634081", 45, "BC0031459", "MC2207141", "GP55104"},
};

struct CompanyData {
  const char *name, *shortName, *address, *city, *state;
  int zip, zip4;
  std::int64_t phone;
  const char *contact, *form;
};
// The position matters here as well: INSURANCE1 and INSURANCE2 hold index + 1, and zero means no
// insurer. makeFamily() names the codes 1 to 5 outright, with 2 for the seniors' Medicare, so
// reordering the rows would give families the wrong company.
const CompanyData kCompanies[] = {
    {"Heartland Blue Plan", "Heartland Blue", "300 E. Randolph Street", "Chicago", "IL", 60601, 5081, 3125550118,
     "Provider Services", "B"},
    {"Medicare Part B", "Medicare", "P.O. Box 6475", "Indianapolis", "IN", 46206, 6475, 3175550160, "Part B Claims",
     "M"},
    {"Prairie Mutual Health", "Prairie Mutual", "1800 Veterans Parkway", "Bloomington", "IL", 61704, 0, 3095550127,
     "Donna Kessler, Claims", "G"},
    {"Lincoln Land Casualty & Life", "Lincoln Land", "415 S. Sixth Street", "Springfield", "IL", 62701, 1912,
     2175550171, "Gary Whitcomb", "G"},
    {"Great Rivers Health Alliance", "Great Rivers", "77 Riverfront Drive", "Peoria", "IL", 61602, 4410, 3095550139,
     "Member Claims Unit", "G"},
};

struct MessageData {
  const char *code, *description;
  // Give all five entries, with an empty string for an unused line. One left out would be a null
  // pointer, not empty text. A line has room for 72 characters, which the billing office's
  // telephone line in THANKS fills exactly.
  const char* lines[5];
};
const MessageData kMessages[] = {
    {"THANKS",
     "Thank you for your payment",
     {"Thank you for your payment. We appreciate your prompt attention.",
      "Please keep this receipt for your records and for tax purposes.",
      "Questions about your account? Call our billing office at (217) 555-0142,",
      "Monday to Friday, 8:30 a.m. to 4:30 p.m.", ""}},
    {"INSURED",
     "Insurance has been billed",
     {"Your insurance company has been billed for the services listed above.",
      "Any amount your plan does not cover is your responsibility and will",
      "appear on your next statement. Please bring your insurance card to",
      "every visit and tell us at once when your coverage changes.", ""}},
    {"PASTDUE",
     "Balance past due",
     {"Our records show a balance on your account that is more than 60 days",
      "past due. Please send your payment today, or call our billing office",
      "at (217) 555-0142 to arrange a payment plan that suits you.",
      "If you have already sent your payment, please accept our thanks.", ""}},
    {"HOLIDAY",
     "Season's greetings",
     {"Season's greetings from all of us at Maple Grove Family Practice!",
      "The office is closed on December 24 and 25 and on January 1.",
      "Flu shots are available without an appointment on weekday mornings.",
      "We wish you and your family a healthy New Year.", ""}},
};

const char* const kLogo[4] = {
    "MAPLE GROVE FAMILY PRACTICE",
    "1420 West Elm Street, Suite 200",
    "Springfield, Illinois 62704-3316",
    "Telephone (217) 555-0142        Fax (217) 555-0143",
};

// ---------------------------------------------------------------------------------
// People and places.

const char* const kLastNames[] = {
    "Anderson", "Baker",    "Bennett",  "Brooks",  "Carter",   "Coleman", "Collins",  "Cooper", "Davis",    "Dawson",
    "Evans",    "Fischer",  "Foster",   "Garcia",  "Gibson",   "Graham",  "Hall",     "Harper", "Hayes",    "Henderson",
    "Hughes",   "Jenkins",  "Johnson",  "Keller",  "Kowalski", "Lawson",  "Lopez",    "Martin", "Mitchell", "Morgan",
    "Murphy",   "Nelson",   "Novak",    "O'Brien", "Parker",   "Patel",   "Peterson", "Reed",   "Reyes",    "Russell",
    "Schmidt",  "Sullivan", "Thompson", "Turner",  "Walsh",    "Webb",    "Whitaker", "Young",
};
const char* const kMen[] = {"James",   "Robert",  "Michael", "William", "David", "Richard", "Thomas",
                            "Daniel",  "Mark",    "Steven",  "Paul",    "Kevin", "Brian",   "Gary",
                            "Timothy", "Gregory", "Douglas", "Raymond", "Eric",  "Scott"};
const char* const kWomen[] = {"Mary",   "Patricia", "Linda", "Barbara", "Susan",   "Karen", "Nancy",
                              "Lisa",   "Donna",    "Carol", "Sandra",  "Sharon",  "Laura", "Michelle",
                              "Angela", "Deborah",  "Julie", "Teresa",  "Rebecca", "Diane"};
const char* const kBoys[] = {"Tyler", "Jacob", "Ethan", "Noah", "Logan", "Mason", "Caleb", "Owen", "Lucas", "Ryan"};
const char* const kGirls[] = {"Emma",  "Olivia", "Hannah", "Madison", "Abigail",
                              "Chloe", "Grace",  "Lily",   "Sophia",  "Ava"};

const char* const kStreets[] = {"N. Walnut Street", "S. Grand Avenue W", "Maple Avenue",  "Chatham Road",
                                "Lincoln Avenue",   "Washington Street", "Cedar Lane",    "Jefferson Street",
                                "Oak Ridge Drive",  "Prairie View Road", "Wabash Avenue", "Laurel Court",
                                "Sunset Drive",     "Elm Street",        "Park Avenue",   "Chestnut Drive",
                                "Meadowbrook Road", "Lake Shore Drive"};
struct Town {
  const char* city;
  int zip;
};
const Town kTowns[] = {{"Springfield", 62702}, {"Springfield", 62703}, {"Springfield", 62704}, {"Springfield", 62711},
                       {"Chatham", 62629},     {"Rochester", 62563},   {"Sherman", 62684},     {"Riverton", 62561},
                       {"Petersburg", 62675},  {"Auburn", 62615}};
const char* const kEmployers[] = {"Springfield School District",
                                  "State of Illinois",
                                  "Sangamon County",
                                  "Self-employed",
                                  "Retired",
                                  "Prairie Farm Supply Co.",
                                  "First Capital Savings Bank",
                                  "Lincoln Land Grocers",
                                  "Riverside Auto Body",
                                  "Capitol City Plumbing",
                                  "Heartland Trucking, Inc.",
                                  "Maple Manor Nursing Home",
                                  "Midwest Grain Cooperative",
                                  "Homemaker",
                                  "Prairie View Pharmacy"};
const char* const kFamily[] = {"Father: heart disease",
                               "Mother: type 2 diabetes",
                               "Hypertension on both sides",
                               "No significant family history",
                               "Sister: asthma",
                               "Mother: breast cancer at 58",
                               "Father: stroke at 70; mother: arthritis"};
const char* const kObservations[] = {"Prefers morning appointments.",
                                     "Penicillin allergy noted in chart; confirm at each visit.",
                                     "Hard of hearing: please speak slowly and face the patient.",
                                     "Spanish-speaking; daughter usually interprets.",
                                     "Anxious about needles; numbing cream helps."};

// ---------------------------------------------------------------------------------
// Services and money.

struct Service {
  const char* descr;
  int cents;
};
// The plain established visit is listed twice so that pick() draws it half the time, and the brief
// and the detailed visit a quarter each.
const Service kVisits[] = {{"Office visit, established, brief", 6500},
                           {"Office visit, established", 8500},
                           {"Office visit, established", 8500},
                           {"Office visit, established, detailed", 11800}};
const Service kNewPatientVisit = {"New patient visit, comprehensive", 16500};
const Service kAnnualExam = {"Annual preventive exam, adult", 21000};
const Service kWellChild = {"Well-child check", 14000};
const Service kSportsPhysical = {"Sports physical", 4500};
const Service kExtras[] = {{"Influenza vaccine", 3850},
                           {"Tetanus booster (Tdap)", 5275},
                           {"Rapid strep test", 2999},
                           {"Urinalysis", 1850},
                           {"Complete blood count (CBC)", 2475},
                           {"Lipid panel", 4260},
                           {"Electrocardiogram (EKG)", 6500},
                           {"Spirometry", 7200},
                           {"Venipuncture", 1500},
                           {"Minor laceration repair", 18500}};

// A patient's record with what only the drawing needs: child steers the choice of services, and
// doctor is the one usually seen. Neither is written to PATIENT by itself.
struct Member {
  Patient rec;
  bool child = false;
  int doctor = 1;
};

// An account with its patients. The guarantor's name and address are in acc even when the
// guarantor is not among the members. The account's totals are not drawn here; fillDemoOffice()
// posts them later on its own copy.
struct Family {
  Account acc;
  std::vector<Member> members;
  int doctor = 1;
  Date cutoff = 0;  // transactions dated before it are billed
};

// One transaction of the family, billed when dated before its cutoff; add()
// gives it its number.
Transact transaction(const Family& f, Decimal<13, 0> patId, int doctor, Date date, const char* type, int cents,
                     const std::string& descr) {
  Transact t;
  Transact::layout().clear(&t);
  t.PAT_ID = patId;
  t.ACCT_ID = f.acc.ACCT_ID;
  t.DOC_ID = static_cast<Byte>(doctor);
  // Only charges carry the insurer's code. The test reads just the first letter of type, while
  // payments and adjustments get zero.
  t.INS_CODE = *type == 'C' ? f.acc.INSURANCE1 : Short{0};
  t.DATE = date;
  t.TYPE = type;
  // The comparison is strict: a transaction dated on the cutoff itself is still pending. The mark
  // is set from the drawn dates and does not change when the dates are moved.
  t.STATUS = date < f.cutoff ? "*" : "";
  // The amount comes in whole cents and is taken as the raw value of a two-decimal number, so 8500
  // becomes 85.00 without any floating point.
  t.AMOUNT = Decimal<9, 2>::fromRaw(cents);
  t.DESCR = descr;
  return t;
}

// Draws the office in memory. Call build() once, then moveDates(), and only then read families()
// and transactions(). The private makers share one generator, so the order in which they are
// called is part of the result. add() is the one way into transactions_, because it hands out the
// numbers.
class Office {
 public:
  explicit Office(Date base) : base_(base), rng_(kSeed) {}

  void build();
  void moveDates(const DateMove& move);
  const std::vector<Family>& families() const { return families_; }
  const std::vector<Transact>& transactions() const { return transactions_; }

 private:
  Family makeFamily(const char* last, std::int64_t acctId, int phone);
  Member makeMember(const Family& f, int member, const char* first, const char* sex, Date dob, bool child);
  void makeVisits(Family& f, Member& m);
  void makePayments(Family& f, Date date, int doctor, int totalCents);
  void add(Transact t);
  void returnChecks(int howMany);

  Date base_;
  Rng rng_;
  std::vector<Family> families_;
  std::vector<Transact> transactions_;
  std::map<std::tuple<std::int64_t, Date, char>, int> trans_;  // numbers used per patient, date and type
};

Date randomDob(Rng& rng, int fromYear, int toYear) {
  int y = rng.between(fromYear, toYear), m = rng.between(1, 12);
  // The day is drawn from the real length of that month and year, so 29 February comes up only in
  // leap years and day() gets a date that exists.
  return day(y, m, rng.between(1, daysInMonth(y, m)));
}

// Makes all families first, then their visits and payments, then the returned checks, and sorts
// last. returnChecks() has to come after the visits because it looks for checks already entered.
void Office::build() {
  std::vector<int> names(std::size(kLastNames)), phones;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = static_cast<int>(i);
  for (int p = 0; p < 100; ++p)
    if (p < 40 || p > 49) phones.push_back(p);  // 40-49: the office and the insurers
  auto shuffle = [&](std::vector<int>& v) {
    // Fisher-Yates: each step swaps the last open place with a random one at or before it. Dealing
    // from a shuffled list gives the 40 families different last names and telephone numbers
    // without any redraws.
    for (std::size_t i = v.size(); i > 1; --i)
      std::swap(v[i - 1], v[static_cast<std::size_t>(rng_.below(static_cast<int>(i)))]);
  };
  shuffle(names);
  shuffle(phones);
  std::set<std::int64_t> ids;
  for (int i = 0; i < 40; ++i) {
    std::int64_t id;
    // Redraws until the number is new, since the account number is the key by which transactions
    // find their family. Drawing 12 and 3456 gives 900123456, so there are always nine digits.
    do id = 900000000 + rng_.between(10, 99) * 10000 + rng_.between(1000, 9999);
    while (!ids.insert(id).second);
    families_.push_back(
        makeFamily(kLastNames[names[static_cast<std::size_t>(i)]], id, phones[static_cast<std::size_t>(i)]));
  }
  for (Family& f : families_)
    for (Member& m : f.members) makeVisits(f, m);
  returnChecks(3);
  // The file in date order, as the office entered it; billing then meets each
  // patient's charges in date order, so the last billed one is the last visit.
  std::sort(transactions_.begin(), transactions_.end(), [](const Transact& a, const Transact& b) {
    // Charges sort before the other types of the same patient and day, because false comes before
    // true. TRAN settles the rest: it is unique within patient, date and type, so no two rows
    // compare equal and the order does not depend on how std::sort treats ties.
    return std::make_tuple(a.DATE, a.ACCT_ID.raw(), a.PAT_ID.raw(), a.TYPE[0] != 'C', a.TYPE[0], a.TRAN) <
           std::make_tuple(b.DATE, b.ACCT_ID.raw(), b.PAT_ID.raw(), b.TYPE[0] != 'C', b.TYPE[0], b.TRAN);
  });
}

// Call it after the last add(), since the numbers in trans_ are kept under the drawn dates and are
// not moved.
void Office::moveDates(const DateMove& move) {
  for (Family& f : families_)
    for (Member& m : f.members) {
      Patient& p = m.rec;
      p.DOB = move.otherDate(p.DOB);
      p.LAST_APPT = move.officeDate(p.LAST_APPT);
      p.APPT_DATE = move.officeDate(p.APPT_DATE);
    }
  // Transactions are drawn on weekdays only, and different office days stay different after the
  // move, so TRAN remains unique within patient, date and type.
  for (Transact& t : transactions_) t.DATE = move.officeDate(t.DATE);
}

Family Office::makeFamily(const char* last, std::int64_t acctId, int phone) {
  Family f;
  Account& a = f.acc;
  Account::layout().clear(&a);
  a.ACCT_ID = acctId;
  std::string street = std::to_string(rng_.between(100, 4999)) + " " + rng_.pick(kStreets);
  std::string apartment = ", Apt " + std::to_string(rng_.between(1, 24));
  // An apartment is added only when the whole address fits the 26 characters: "1234 Elm Street,
  // Apt 12" has 23 and fits, while "1234 N. Walnut Street, Apt 12" would have 29 and stays
  // without.
  if (rng_.chance(12) && street.size() + apartment.size() <= Str<26>::size) street += apartment;
  a.ADDRESS = street;
  const Town& town = rng_.pick(kTowns);
  a.CITY = town.city;
  a.STATE = "IL";
  a.ZIP = town.zip;
  a.ZIP4 = rng_.chance(35) ? 0 : rng_.between(1000, 9899);
  a.PHONE = kPhoneBase + phone;
  a.LAST = last;
  bool man = rng_.chance(50);
  a.FIRST = man ? rng_.pick(kMen) : rng_.pick(kWomen);
  a.SEX = man ? "M" : "F";
  a.EMPLOYMENT = rng_.pick(kEmployers);
  Date dob = randomDob(rng_, 1942, 1998);
  // Guarantors born before 1960 are retired and have Medicare, which overrides the employer drawn
  // above.
  bool senior = calendarDate(dob).year < 1960;
  if (senior) a.EMPLOYMENT = "Retired";
  int ins = rng_.below(10);
  // For the others, out of ten draws one has no insurance (0), three have company 1, and companies
  // 3, 4 and 5 have two each.
  a.INSURANCE1 = static_cast<Short>(senior ? 2 : ins == 0 ? 0 : ins <= 3 ? 1 : ins <= 5 ? 3 : ins <= 7 ? 4 : 5);
  // The second insurer always differs from the first: company 3 beside company 1, otherwise
  // company 1. A family without a first insurer never gets a second.
  if (a.INSURANCE1 != 0 && rng_.chance(senior ? 50 : 15)) a.INSURANCE2 = static_cast<Short>(a.INSURANCE1 == 1 ? 3 : 1);
  f.doctor = rng_.between(1, 3);
  // Between 8 and 24 days before the base day, moved on to a Monday if it falls on a weekend. At
  // the latest it is seven days before the base, which leaves the last days pending for every
  // family.
  f.cutoff = officeDay(base_ - rng_.between(8, 24));

  // Who is in the family: the guarantor (member 0, now and then not a patient of
  // the office), a spouse, children.
  int shape = rng_.below(10);  // 0-2 single, 3-5 couple, 6-8 family, 9 children only
  // An office with children only needs a guarantor young enough to have them. An older one becomes
  // a single patient instead, or the family would have no members at all.
  if (shape == 9 && calendarDate(dob).year < 1968) shape = 0;
  bool guarantorIsPatient = shape != 9;
  bool spouse = shape >= 3 && shape <= 8 && calendarDate(dob).year < 1996;
  int children = shape >= 6 ? rng_.between(1, 2) : 0;
  if (calendarDate(dob).year < 1968) children = 0;  // grown children have their own accounts
  if (shape == 9) children = rng_.between(1, 2);
  // Member 0 is kept for the guarantor. When the guarantor is not a patient, the number is left
  // unused here and the children still start at 1. The account must be filled in by now, because
  // makeMember() copies its address, telephone and employer.
  if (guarantorIsPatient) f.members.push_back(makeMember(f, 0, a.FIRST.str().c_str(), man ? "M" : "F", dob, false));
  int next = 1;
  if (spouse) {
    bool husband = !man;
    Date sdob = dob + rng_.between(-5 * 365, 5 * 365);
    f.members.push_back(
        makeMember(f, next++, husband ? rng_.pick(kMen) : rng_.pick(kWomen), husband ? "M" : "F", sdob, false));
  }
  // Children are born at least 22 years after the guarantor and not before 2006: a guarantor born
  // in 1975 gives 2006, one born in 1990 gives 2012.
  int fromYear = std::max(calendarDate(dob).year + 22, 2006);
  for (int c = 0; c < children; ++c) {
    bool boy = rng_.chance(50);
    f.members.push_back(makeMember(f, next++, boy ? rng_.pick(kBoys) : rng_.pick(kGirls), boy ? "M" : "F",
                                   randomDob(rng_, std::min(fromYear, 2022), 2022), true));
  }
  // Whom to call: a child's parent, a spouse's spouse.
  std::string guarantor = std::string(a.FIRST.trimmed()) + " " + last;
  for (Member& m : f.members) {
    // The last digit of the patient number is the member number, as makeMember() built it.
    int member = static_cast<int>(m.rec.PAT_ID.raw() % 10);
    if (m.child) m.rec.RELATIVE = "Parent: " + guarantor;
    else if (spouse && member == 1) m.rec.RELATIVE = "Spouse: " + guarantor;
    else if (spouse && member == 0)
      m.rec.RELATIVE = "Spouse: " + std::string(f.members[1].rec.FIRST.trimmed()) + " " + last;
    if (!m.rec.RELATIVE.blank()) m.rec.PHON_REL = a.PHONE;
  }
  return f;
}

Member Office::makeMember(const Family& f, int member, const char* first, const char* sex, Date dob, bool child) {
  Member m;
  Patient& p = m.rec;
  Patient::layout().clear(&p);
  const Account& a = f.acc;
  p.FIRST = first;
  p.LAST = a.LAST.view();
  p.SEX = sex;
  p.DOB = dob;
  p.ACCT_ID = a.ACCT_ID;
  // The patient number is the account number with the member digit appended: account 900123456,
  // member 2 gives 9001234562. One digit allows at most ten members, 0 to 9.
  p.PAT_ID = Decimal<13, 0>::fromRaw(a.ACCT_ID.raw() * 10 + member);
  p.ADDRESS = a.ADDRESS.view();
  p.CITY = a.CITY.view();
  p.STATE = a.STATE.view();
  p.ZIP = a.ZIP;
  p.ZIP4 = a.ZIP4;
  p.PHON_HOME = a.PHONE;
  if (!child) {
    // The guarantor's employer must agree with the account, so it is copied. Other adults draw
    // their own, unless they were born before 1960.
    p.EMPLOYMENT = member == 0                     ? std::string(a.EMPLOYMENT.view())
                   : calendarDate(dob).year < 1960 ? std::string("Retired")
                                                   : std::string(rng_.pick(kEmployers));
    if (p.EMPLOYMENT != "Retired" && p.EMPLOYMENT != "Homemaker" && rng_.chance(60))
      p.PHON_WORK = kPhoneBase + rng_.between(50, 99);
    if (rng_.chance(40)) p.FAMILY = rng_.pick(kFamily);
  } else {
    p.EMPLOYMENT = calendarDate(dob).year < 2021 ? "Student" : "";
  }
  if (rng_.chance(25)) {
    p.REFER_NAME = rng_.chance(50) ? "Dr. Alan Feldman" : "Friend of the family";
    if (p.REFER_NAME == "Dr. Alan Feldman") p.REFER_ADDR = "220 N. Fifth Street, Springfield";
  }
  if (rng_.chance(15)) p.OBSERV = rng_.pick(kObservations);
  m.child = child;
  // The remaining fifth is drawn from all three doctors, so it can still come out as the family's
  // own.
  m.doctor = rng_.chance(80) ? f.doctor : rng_.between(1, 3);
  return m;
}

void Office::add(Transact t) {
  // A new key starts at zero, so the first transaction of a patient, date and type gets number 1.
  // The reference lets the increment below update the stored count.
  int& used = trans_[{t.PAT_ID.raw(), t.DATE, t.TYPE[0]}];
  if (used == 9) return;  // the tenth of a day cannot be numbered
  t.TRAN = static_cast<Byte>(++used);
  transactions_.push_back(t);
}

void Office::makeVisits(Family& f, Member& m) {
  Patient& p = m.rec;
  // Only the years are subtracted, so the age may be one too high before the birthday. It only
  // steers how many visits and which services are drawn.
  int age = calendarDate(base_).year - calendarDate(p.DOB).year;
  int visits = rng_.below(age < 6 || age > 65 ? 6 : 4);  // 0 to 5, or 0 to 3
  std::vector<Date> dates;
  dates.reserve(std::size_t(visits));
  // Weekend dates go back to the Friday, never forward, so no visit falls after the base day.
  for (int i = 0; i < visits; ++i) dates.push_back(officeDayBefore(base_ - rng_.between(0, 330)));
  std::sort(dates.begin(), dates.end());
  // Two draws can land on the same day, above all around weekends. Dropping the repeats, which
  // needs the sort above, leaves one visit a day per patient, so the count may end below the
  // number drawn.
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
  bool first = rng_.chance(20);  // a new patient this year
  bool annualExam = false;       // at most one a year
  for (Date d : dates) {
    Service visit = rng_.pick(kVisits);
    // The first rule that holds wins. A child who misses the well-child draw can still get a
    // sports physical from the age of 10, and a visit that no rule claims keeps the ordinary one
    // picked above.
    if (first) visit = kNewPatientVisit;
    else if (m.child && rng_.chance(40)) visit = kWellChild;
    else if (age >= 10 && age <= 22 && rng_.chance(25)) visit = kSportsPhysical;
    else if (!m.child && !annualExam && rng_.chance(30)) visit = kAnnualExam;
    // Compares the pointers, not the text. That works because a chosen exam is a copy of
    // kAnnualExam and carries its very pointer.
    annualExam = annualExam || visit.descr == kAnnualExam.descr;
    first = false;
    int doctor = rng_.chance(85) ? m.doctor : rng_.between(1, 3);
    int total = visit.cents;
    add(transaction(f, p.PAT_ID, doctor, d, "C", visit.cents, visit.descr));
    // Zero, one or two extras, drawn independently, so the same one may come twice. With the visit
    // itself that is at most three charges a day, well below the nine that add() can number.
    for (int e = rng_.below(3); e > 0; --e) {
      const Service& extra = rng_.pick(kExtras);
      total += extra.cents;
      add(transaction(f, p.PAT_ID, doctor, d, "C", extra.cents, extra.descr));
    }
    makePayments(f, d, doctor, total);
    if (d < f.cutoff) p.LAST_APPT = d;  // billed in date order: the last billed visit
  }
  if (rng_.chance(35)) p.APPT_DATE = officeDay(base_ + rng_.between(3, 45));
}

// The bank sends back a few billed checks in the last days: each is reversed by
// an adjustment of its amount and charged a fee, both still pending.
void Office::returnChecks(int howMany) {
  // Accounts that already have a returned check. An account is entered only once a check has
  // passed the other tests, so a family gets at most one.
  std::set<std::int64_t> done;
  // Copies, not references: the second loop calls add(), which may reallocate transactions_ and
  // would leave references into it dangling.
  std::vector<Transact> returned;
  for (auto it = transactions_.rbegin(); it != transactions_.rend(); ++it) {  // the latest checks
    const Transact& t = *it;
    if (static_cast<int>(returned.size()) == howMany) break;
    std::string_view descr = t.DESCR.trimmed();
    std::size_t at = descr.find("Check #");
    if (t.TYPE != "P" || t.STATUS != "*" || at == std::string_view::npos || !done.insert(t.ACCT_ID.raw()).second)
      continue;
    returned.push_back(t);
  }
  for (const Transact& t : returned) {
    const Family& f =
        *std::find_if(families_.begin(), families_.end(), [&](const Family& x) { return x.acc.ACCT_ID == t.ACCT_ID; });
    // At most four days back, from a Monday to the Thursday before. Since the latest cutoff is
    // seven days before the base, both adjustments are always pending.
    Date d = officeDayBefore(base_ - rng_.between(1, 4));
    std::string_view descr = t.DESCR.trimmed();
    // The offset 6 stops before the "#", so "Copay, Check #1234" gives "#1234" and the description
    // reads "Returned check #1234".
    std::string number(descr.substr(descr.find("Check #") + 6));
    add(transaction(f, t.PAT_ID, t.DOC_ID, d, "A", static_cast<int>(t.AMOUNT.raw()), "Returned check " + number));
    add(transaction(f, t.PAT_ID, t.DOC_ID, d, "A", 2500, "Returned check fee"));
  }
}

// Payments of one visit by the guarantor (member 0), as the accounts program
// enters them: a copay at the desk, the insurer's payment weeks later, or a
// self-paying family's check; now and then an adjustment.
void Office::makePayments(Family& f, Date date, int doctor, int totalCents) {
  // The same number makeMember() gives member 0. Payments go to it whichever member was seen, and
  // also when the guarantor has no patient record.
  Decimal<13, 0> payer = Decimal<13, 0>::fromRaw(f.acc.ACCT_ID.raw() * 10);
  auto pay = [&](Date d, const char* type, int cents, const std::string& descr) {
    // Payments that would arrive after the base day are left out, so a recent visit often shows as
    // unpaid.
    if (d <= base_ && cents > 0) add(transaction(f, payer, doctor, d, type, cents, descr));
  };
  // One check number per visit, shared by a copay and a prepayment made on the same day.
  std::string check = "Check #" + std::to_string(rng_.between(1001, 4999));
  if (f.acc.INSURANCE1 != 0) {
    int copay = 0;
    if (rng_.chance(60)) {
      static const int kCopays[] = {2000, 2500, 3000};
      copay = rng_.pick(kCopays);
      pay(date, "P", copay, rng_.chance(50) ? "Copay, cash" : rng_.chance(50) ? "Copay, " + check : "Copay, card");
    }
    if (rng_.chance(85)) {
      const CompanyData& ins = kCompanies[f.acc.INSURANCE1 - 1];
      // The insurer pays 60 to 90 percent of what the copay left, with fractions of a cent
      // dropped. For a visit of 8500 with a copay of 2000 at 75 percent, that is 6500 * 75 / 100 =
      // 4875.
      int share = (totalCents - copay) * rng_.between(60, 90) / 100;
      pay(officeDay(date + rng_.between(18, 45)), "P", share,
          std::string(ins.shortName) + " EOB #" + std::to_string(rng_.between(100000, 999999)));
    }
  } else if (rng_.chance(80)) {
    // Seven in ten self-paying families that pay settle the whole visit, the rest half of it,
    // rounded down to the cent.
    int cents = rng_.chance(70) ? totalCents : totalCents / 2;
    pay(officeDay(date + rng_.between(0, 25)), "P", cents, rng_.chance(30) ? std::string("Cash") : check);
  }
  // One draw decides among four rare extras: 4 percent a fee, 3 a refund, 2 a finance charge and 2
  // a prepayment. The other 89 percent get none.
  int r = rng_.below(100);
  if (r < 4) {
    pay(officeDay(date + rng_.between(30, 40)), "A", 2500, "Returned check fee");
  } else if (r < 7) {
    pay(officeDay(date + rng_.between(40, 60)), "A", rng_.between(5, 40) * 100, "Refund of overpayment");
  } else if (r < 9) {
    pay(officeDay(date + rng_.between(60, 90)), "A", rng_.between(5, 15) * 100 + 50, "Finance charge, past due");
  } else if (r < 11) {
    pay(date, "P", 10000, "Prepayment on account, " + check);
  }
}

// ---------------------------------------------------------------------------------
// Writing.

Status writeSettings() {
  LogoSet LOGO;
  RecordFile LOGOSET(LOGO);
  Status s = LOGOSET.open();
  if (!s) return s;
  LOGOSET.clear();
  LOGO.LOGO1 = kLogo[0];
  LOGO.LOGO2 = kLogo[1];
  LOGO.LOGO3 = kLogo[2];
  LOGO.LOGO4 = kLogo[3];
  if (s = LOGOSET.add(); !s) return s;

  PrintSet PRN;
  RecordFile PRINTSET(PRN);
  if (s = PRINTSET.open(); !s) return s;
  PRINTSET.clear();
  // ESC/P control strings of a 9-pin colour dot-matrix printer, padded with NUL
  // bytes (which the printer ignores) so that they take no room on the line. DC2
  // ends condensed printing, which ESC P and ESC M leave on; ESC r 5 is red.
  const auto esc = [](std::string_view code) {
    std::string b(code);
    // Brings every code to five bytes. A code longer than that would be cut off; the longest here
    // has three.
    b.resize(5, '\0');
    return b;
  };
  PrintSet::CodeGroup& c = PRN.CODEGRP;
  c.WIDE_ON = esc("\x1BW1"), c.WIDE_OFF = esc("\x1BW0"), c.HIGH_ON = esc("\x1Bw1"), c.HIGH_OFF = esc("\x1Bw0");
  // The letter stands in a string of its own because a hex escape takes in every hex digit that
  // follows: written together, the E would become part of the number. The same goes for F, 4 and 5
  // below, but not for W, S or r.
  c.BOLDON =
      esc("\x1B"
          "E"),
  c.BOLDOFF =
      esc("\x1B"
          "F");
  c.SUPERON = esc("\x1BS0"), c.SUBON = esc("\x1BS1"), c.SSOFF = esc("\x1BT");
  c.ITLICON =
      esc("\x1B"
          "4"),
  c.ITLICOFF =
      esc("\x1B"
          "5");
  c.CPI10 = esc("\x12\x1BP"), c.CPI12 = esc("\x12\x1BM"), c.CPI17 = esc("\x0F");
  c.BLACK = esc("\x1Br0"), c.MAGENTA = esc("\x1Br1"), c.CYAN = esc("\x1Br2"), c.VIOLET = esc("\x1Br3");
  c.RED = esc("\x1Br5");
  if (s = PRINTSET.add(); !s) return s;

  CommSet COMM;
  CommSet::layout().clear(&COMM);
  COMM.BAUD_RATE = "02400";
  COMM.COM_PORT = "1";
  COMM.AREA_CODE = "217";
  COMM.DIAL_PREFIX = "9,";
  ByteFile comm;
  if (s = comm.open(CommSet::layout().fileName); !s) return s;
  return comm.writeRecord(CommSet::layout(), &COMM);
}

}  // namespace

// The last office day before today: on a Tuesday it is the Monday, on a Monday the Friday before.
// For 1 December 2026 it gives the drawn base itself, so the shift is zero.
Date demoBaseDate(Date today) { return officeDayBefore(today - 1); }
Date demoFirstDay() { return day(2000, 1, 1); }
Date demoLastDay() { return day(2098, 12, 31); }

// Draws the office, moves its dates, posts the billed transactions in memory, and only then opens
// the files and stores everything in one transaction. The counts go up as records are added, so
// after an error they may include records that were never committed.
Status fillDemoOffice(Date today, DemoCounts* counts) {
  *counts = {};
  Office office(drawnBase());
  office.build();
  office.moveDates(DateMove(demoBaseDate(today)));

  // Bill the billed ones by the books' rules: account totals, visits, journal.
  std::vector<Family> families = office.families();
  // Points into families, which must not grow or be reassigned from here on. at() finds every
  // account, because each transaction took its ACCT_ID from one of these families.
  std::map<std::int64_t, Family*> byAcct;
  for (Family& f : families) byAcct[f.acc.ACCT_ID.raw()] = &f;
  std::vector<Expense> journal;
  for (const Transact& t : office.transactions()) {
    // Only billed transactions reach the account totals and the journal. The pending ones are
    // stored further down like the rest, but leave the balances alone.
    if (t.STATUS != "*") continue;
    Family& f = *byAcct.at(t.ACCT_ID.raw());
    postToAccount(f.acc, t);
    Expense e;
    Expense::layout().clear(&e);
    // Not every transaction makes a journal entry; the result tells whether e was filled and
    // should be kept.
    if (journalEntry(t, &f.acc, e)) journal.push_back(e);
  }

  Account ACC;
  Patient PAT;
  Transact TRA;
  Expense EXP;
  Doctor DOC;
  InsuranceCo INS;
  InvoiceMsg MSG;
  // Each file works on the record variable it is built on: the code below fills that variable and
  // calls add(). The variables must outlive the files, so they are declared first.
  RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP), DOCTOR(DOC), INSURCO(INS), INV_MSG(MSG);
  for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE, &DOCTOR, &INSURCO, &INV_MSG})
    if (Status s = f->open(); !s) return s;
  Transaction tx({&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE, &DOCTOR, &INSURCO, &INV_MSG});
  if (Status s = tx.begin(); !s) return s;

  for (std::size_t i = 0; i < std::size(kDoctors); ++i) {
    const DoctorData& d = kDoctors[i];
    // Clears the shared record, so that nothing from the previous doctor remains in fields not set
    // below.
    DOCTOR.clear();
    DOC.FIRST = d.first;
    DOC.LAST = d.last;
    DOC.LICENCE = d.licence;
    DOC.DDA_NO = d.dda;
    DOC.REC_ID = static_cast<Byte>(i + 1);
    DOC.ADDRESS = "1420 W. Elm St., Suite 200";
    DOC.CITY = "Springfield";
    DOC.STATE = "IL";
    DOC.ZIP = 62704;
    DOC.ZIP4 = 3316;
    DOC.PHONE = kPhoneBase + d.phone;
    DOC.BLUE_CROSS = d.blueCross;
    DOC.MEDICARE = d.medicare;
    DOC.INSURANCE = d.insurance;
    if (Status s = DOCTOR.add(); !s) return s;
    ++counts->doctors;
  }
  for (std::size_t i = 0; i < std::size(kCompanies); ++i) {
    const CompanyData& c = kCompanies[i];
    INSURCO.clear();
    INS.CODE = static_cast<Short>(i + 1);
    INS.NAME = c.name;
    INS.ADDRESS = c.address;
    INS.CITY = c.city;
    INS.STATE = c.state;
    INS.ZIP = c.zip;
    INS.ZIP4 = c.zip4;
    INS.PHONE = c.phone;
    INS.CONTACT = c.contact;
    INS.FORM = c.form;
    if (Status s = INSURCO.add(); !s) return s;
    ++counts->companies;
  }
  for (const MessageData& m : kMessages) {
    INV_MSG.clear();
    MSG.MSG = m.code;
    MSG.DESCRIPTION = m.description;
    std::string text;
    // The five lines are joined without line breaks; each passes through a Str<72>, the width of a
    // message line.
    for (const char* line : m.lines) text += Str<72>(line).str();
    MSG.MESSAGE = text;
    if (Status s = INV_MSG.add(); !s) return s;
    ++counts->messages;
  }
  for (const Family& f : families) {
    // Takes the account from the posted copy, with its totals, not from office.families(), where
    // they are still as drawn.
    ACC = f.acc;
    if (Status s = ACCOUNT.add(); !s) return s;
    ++counts->accounts;
    for (const Member& m : f.members) {
      PAT = m.rec;
      if (Status s = PATIENT.add(); !s) return s;
      ++counts->patients;
    }
  }
  for (const Transact& t : office.transactions()) {
    TRA = t;
    if (Status s = TRANSACT.add(); !s) return s;
    ++counts->transactions;
  }
  for (const Expense& e : journal) {
    EXP = e;
    if (Status s = EXPENSE.add(); !s) return s;
    ++counts->journalEntries;
  }
  if (Status s = tx.commit(); !s) return s;
  // The settings are outside the transaction: if writing them fails, the error is returned
  // although the office's records are already committed.
  return writeSettings();
}

}  // namespace kvt::admin
