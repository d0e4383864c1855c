// The demo office's reference lists and superbill (see demo_definitions.h).
#include "tools/admin/demo_definitions.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/store/store.h"
#include "shared/records/defines.h"
#include "shared/records/diagnos.h"
#include "shared/records/medicat.h"
#include "shared/records/proced.h"
#include "shared/records/sbill.h"

namespace kvt::admin {
namespace {

// Fills five record files from constant tables of procedures, diagnoses, medications, definitions
// and superbill lines. Codes tie the tables together: a contraindication must be a listed
// diagnosis, and a superbill line a listed diagnosis or procedure, which diagnosisOf and
// procedureOf check during the fill. fillDemoDefinitions opens the files, begins one transaction
// over them, copies each table row by row through a record buffer, commits, and only then prints
// the counts. A store failure comes back as a Status, while a mistake in the tables throws
// std::logic_error; either way the commit is not reached.
struct ProcedureData {
  const char* code;
  const char* shortName;  // 10 characters at most
  char type;              // type-of-service digit
  int charge;             // whole dollars
  const char* description;
};

// Type-of-service digits: 1 surgery, 2 assistance at surgery, 4 anesthesia,
// 5 diagnostic x-ray, 6 medical care, 8 pathology, 9 consultation, 0 medical
// diagnostic testing.
const ProcedureData kProcedures[] = {
    {"99202", "New pt 2", '6', 75, "Office visit, new patient, straightforward, 15 to 29 minutes"},
    {"99203", "New pt 3", '6', 110, "Office visit, new patient, low complexity, 30 to 44 minutes"},
    {"99204", "New pt 4", '6', 165, "Office visit, new patient, moderate complexity, 45 to 59 minutes"},
    {"99212", "Est pt 2", '6', 55, "Office visit, established patient, straightforward, 10 to 19 minutes"},
    {"99213", "Est pt 3", '6', 85, "Office visit, established patient, low complexity, 20 to 29 minutes"},
    {"99214", "Est pt 4", '6', 125, "Office visit, established patient, moderate complexity, 30 to 39 min"},
    {"99215", "Est pt 5", '6', 175, "Office visit, established patient, high complexity, 40 to 54 minutes"},
    {"99385", "Prev new", '6', 150, "Preventive medicine exam, new patient, 18 to 39 years"},
    {"99396", "Prev est", '6', 140, "Preventive medicine exam, established patient, 40 to 64 years"},
    {"99243", "Consult 3", '9', 160, "Office consultation, low complexity, 30 minutes or more"},
    {"99244", "Consult 4", '9', 220, "Office consultation, moderate complexity, 40 minutes or more"},
    {"93000", "ECG", '0', 45, "Electrocardiogram, routine, at least 12 leads, with interpretation"},
    {"94010", "Spirometry", '0', 40, "Spirometry, with graphic record, total and timed vital capacity"},
    {"92552", "Audiometry", '0', 30, "Pure tone audiometry (threshold), air only"},
    {"71046", "Chest x2", '5', 65, "Radiologic examination, chest, 2 views"},
    {"73610", "Ankle x3", '5', 60, "Radiologic examination, ankle, complete, minimum of 3 views"},
    {"72100", "L-spine x2", '5', 70, "Radiologic examination, lumbosacral spine, 2 or 3 views"},
    {"81002", "Urinalysis", '8', 12, "Urinalysis by dip stick or tablet, non-automated, without microscopy"},
    {"82962", "Glucose", '8', 10, "Glucose, blood, by a monitoring device cleared for home use"},
    {"85025", "CBC", '8', 25, "Complete blood count, automated, with automated differential"},
    {"80053", "Comp panel", '8', 35, "Comprehensive metabolic panel"},
    {"87880", "Strep test", '8', 20, "Infectious agent antigen detection, streptococcus group A"},
    {"36415", "Venipunct", '8', 10, "Collection of venous blood by venipuncture"},
    {"90686", "Flu vacc", '6', 35, "Influenza virus vaccine, quadrivalent, preservative free, intramuscular"},
    {"90471", "Imm admin", '6', 20, "Immunization administration, one vaccine"},
    {"90715", "Tdap", '6', 55, "Tetanus, diphtheria toxoids and acellular pertussis vaccine, 7 years +"},
    {"96372", "Injection", '6', 25, "Therapeutic injection, subcutaneous or intramuscular"},
    {"12001", "Wound rep", '1', 150, "Simple repair of superficial wounds, 2.5 cm or less"},
    {"10060", "I&D absc", '1', 140, "Incision and drainage of abscess, simple or single"},
    {"11200", "Skin tags", '1', 95, "Removal of skin tags, up to and including 15 lesions"},
    {"17110", "Wart destr", '1', 90, "Destruction of benign lesions other than skin tags, up to 14 lesions"},
    {"69210", "Ear wax", '1', 45, "Removal of impacted cerumen, instrumentation, unilateral"},
    {"20610", "Joint inj", '1', 110, "Arthrocentesis, aspiration or injection, major joint, without guidance"},
    {"27447", "Knee asst", '2', 450, "Assistance at total knee arthroplasty"},
    {"01400", "Knee anest", '4', 300, "Anesthesia for open or arthroscopic procedures on the knee joint"},
};

// The code is what the other tables refer to, so it must match their spelling exactly. The name
// doubles as the printed text of a superbill line whose own description is blank, so it has to fit
// that field as well as its own.
struct DiagnosisData {
  const char* code;
  const char* name;  // 20 characters at most
  const char* description;
};

// Recoding or removing a row that is still referenced makes the fill throw. Z88.0, for example, is
// the contraindication of both Amoxicillin and Cephalexin. Codes should stay unique, because a
// lookup stops at the first match.
const DiagnosisData kDiagnoses[] = {
    {"I10", "Hypertension", "Essential (primary) hypertension"},
    {"E11.9", "Diabetes type 2", "Type 2 diabetes mellitus without complications"},
    {"E78.5", "Hyperlipidemia", "Hyperlipidemia, unspecified"},
    {"J06.9", "Upper resp infection", "Acute upper respiratory infection, unspecified"},
    {"J02.9", "Pharyngitis", "Acute pharyngitis, unspecified"},
    {"J20.9", "Bronchitis, acute", "Acute bronchitis, unspecified"},
    {"J45.909", "Asthma", "Unspecified asthma, uncomplicated"},
    {"J44.9", "COPD", "Chronic obstructive pulmonary disease, unspecified"},
    {"J30.9", "Allergic rhinitis", "Allergic rhinitis, unspecified"},
    {"H66.90", "Otitis media", "Otitis media, unspecified, unspecified ear"},
    {"N39.0", "Urinary tract infect", "Urinary tract infection, site not specified"},
    {"M54.50", "Low back pain", "Low back pain, unspecified"},
    {"M25.561", "Knee pain, right", "Pain in right knee"},
    {"K21.9", "Reflux (GERD)", "Gastro-esophageal reflux disease without esophagitis"},
    {"K25.9", "Gastric ulcer", "Gastric ulcer, unspecified as acute or chronic, without hemorrhage"},
    {"K76.9", "Liver disease", "Liver disease, unspecified"},
    {"R51.9", "Headache", "Headache, unspecified"},
    {"G43.909", "Migraine", "Migraine, unspecified, not intractable, without status migrainosus"},
    {"F41.1", "Anxiety, generalized", "Generalized anxiety disorder"},
    {"F32.9", "Depression", "Major depressive disorder, single episode, unspecified"},
    {"E03.9", "Hypothyroidism", "Hypothyroidism, unspecified"},
    {"E66.9", "Obesity", "Obesity, unspecified"},
    {"D64.9", "Anemia", "Anemia, unspecified"},
    {"L30.9", "Dermatitis", "Dermatitis, unspecified"},
    {"L03.90", "Cellulitis", "Cellulitis, unspecified"},
    {"R05.9", "Cough", "Cough, unspecified"},
    {"R10.9", "Abdominal pain", "Unspecified abdominal pain"},
    {"I48.91", "Atrial fibrillation", "Unspecified atrial fibrillation"},
    {"I50.9", "Heart failure", "Heart failure, unspecified"},
    {"N18.30", "Kidney disease, CKD3", "Chronic kidney disease, stage 3 unspecified"},
    {"Z33.1", "Pregnancy", "Pregnant state, incidental"},
    {"Z88.0", "Penicillin allergy", "Allergy status to penicillin"},
    {"Z00.00", "General exam", "Encounter for general adult medical examination without abnormal findings"},
    {"Z23", "Immunization", "Encounter for immunization"},
};

// There is no number here: a medication's code is its position in the table, assigned during the
// fill. The contra codes must be packed from the left, since the fill stops at the first null slot
// and would not see a code after a gap.
struct MedicationData {
  const char* name;  // 20 characters at most
  const char* dosage;
  std::array<const char*, 4> contra;  // diagnosis codes; nullptr after the last
};

// Initializers shorter than four leave the remaining contra slots null: {"Z88.0"} sets one slot,
// {} none, and Ibuprofen uses all four. Order matters, because Amoxicillin becomes code 1 and
// Acetaminophen code 16; a row inserted in between renumbers those after it.
const MedicationData kMedications[] = {
    {"Amoxicillin 500 mg", "500 mg by mouth three times a day for 10 days", {"Z88.0"}},
    {"Ibuprofen 600 mg",
     "600 mg by mouth every 6 to 8 hours with food as needed for pain",
     {"K25.9", "N18.30", "I50.9", "Z33.1"}},
    {"Lisinopril 10 mg", "10 mg by mouth once daily", {"Z33.1", "N18.30"}},
    {"Metformin 500 mg", "500 mg by mouth twice daily with meals", {"N18.30", "K76.9"}},
    {"Atorvastatin 20 mg", "20 mg by mouth once daily at bedtime", {"K76.9", "Z33.1"}},
    {"Propranolol 40 mg", "40 mg by mouth twice daily", {"J45.909", "J44.9", "I50.9"}},
    {"Albuterol inhaler", "2 puffs every 4 to 6 hours as needed for wheezing", {}},
    {"Amlodipine 5 mg", "5 mg by mouth once daily", {"I50.9"}},
    {"Omeprazole 20 mg", "20 mg by mouth once daily before breakfast for 4 to 8 weeks", {}},
    {"Sertraline 50 mg", "50 mg by mouth once daily; review in 4 weeks", {}},
    {"Levothyroxine 50 mcg", "50 mcg by mouth once daily on an empty stomach", {"I48.91"}},
    {"Prednisone 20 mg", "40 mg by mouth once daily for 5 days", {"E11.9", "K25.9"}},
    {"Warfarin 5 mg", "5 mg by mouth once daily; dose by INR", {"Z33.1", "K25.9", "K76.9"}},
    {"Cephalexin 500 mg", "500 mg by mouth four times a day for 7 days", {"Z88.0"}},
    {"Naproxen 500 mg", "500 mg by mouth twice daily with food", {"K25.9", "N18.30", "I50.9"}},
    {"Acetaminophen 500 mg", "1000 mg by mouth every 6 hours as needed, at most 3000 mg a day", {"K76.9"}},
};

// Unlike diagnoses and procedures, these codes are not referred to by another table here, so a
// changed code needs no matching edit in this file. Its length is still checked when it is copied
// to the record.
struct DefinitionData {
  char type;
  const char* code;  // 8 characters at most
  const char* description;
};

// B habits, G general allergies, M medication allergies, and the examination
// findings: C chest, H heart, A abdomen, U uro / gyn, E extremities.
const DefinitionData kDefinitions[] = {
    {'B', "SMOKER", "Smokes cigarettes daily"},
    {'B', "EXSMOKER", "Former smoker, quit a year ago"},
    {'B', "ALCOHOL", "Alcohol, two or more a day"},
    {'B', "EXERCISE", "Exercises 3 times a week"},
    {'B', "CAFFEINE", "Coffee, 4 or more cups a day"},
    {'G', "PEANUT", "Peanuts"},
    {'G', "LATEX", "Latex"},
    {'G', "BEESTING", "Bee and wasp stings"},
    {'G', "POLLEN", "Seasonal pollen"},
    {'G', "SHELLFSH", "Shellfish"},
    {'M', "PENICILN", "Penicillin"},
    {'M', "SULFA", "Sulfonamides"},
    {'M', "CODEINE", "Codeine"},
    {'M', "ASPIRIN", "Aspirin and salicylates"},
    {'C', "CLEAR", "Clear to auscultation"},
    {'C', "WHEEZE", "Expiratory wheezes"},
    {'C', "RALES", "Basilar rales"},
    {'C', "RHONCHI", "Scattered rhonchi"},
    {'H', "RRR", "Regular rate and rhythm"},
    {'H', "MURMUR", "Systolic murmur, grade 2/6"},
    {'H', "IRREG", "Irregularly irregular rhythm"},
    {'A', "SOFT", "Soft, non-tender, no masses"},
    {'A', "RLQTEND", "Tender right lower quadrant"},
    {'A', "EPIGTEND", "Epigastric tenderness"},
    {'U', "NORMAL", "Normal external exam"},
    {'U', "CVATEND", "CVA tenderness"},
    {'U', "SUPRAPUB", "Suprapubic tenderness"},
    {'E', "NOEDEMA", "No edema, pulses intact"},
    {'E', "EDEMA1", "Pitting edema 1+, both ankles"},
    {'E', "VARICOSE", "Varicose veins, both legs"},
};

// The superbill: diagnosis and procedure codes of the lists above, with the
// description printed beside the box; an empty one takes the list's name.
struct SuperbillData {
  // 'D' looks the code up among the diagnoses; another letter is treated as a procedure.
  char type;
  const char* code;
  // A blank description is "", not a null pointer, because its first character is read to see
  // whether it is blank.
  const char* descr;
};

// Rows are added in this order. A blank description is filled in at write time: I10 gets
// "Hypertension" and 93000 gets "ECG". The resolved text is what gets measured against the field,
// so lengthening a diagnosis name can affect a row here.
const SuperbillData kSuperbill[] = {
    {'D', "I10", ""},
    {'D', "E11.9", ""},
    {'D', "E78.5", ""},
    {'D', "J06.9", "Upper resp. infect."},
    {'D', "J02.9", "Pharyngitis"},
    {'D', "J20.9", ""},
    {'D', "J45.909", ""},
    {'D', "J30.9", ""},
    {'D', "H66.90", ""},
    {'D', "N39.0", "Urinary tract inf."},
    {'D', "M54.50", ""},
    {'D', "K21.9", "GERD"},
    {'D', "R51.9", ""},
    {'D', "F41.1", "Anxiety"},
    {'D', "F32.9", ""},
    {'D', "E03.9", ""},
    {'D', "E66.9", ""},
    {'D', "L30.9", ""},
    {'D', "R05.9", ""},
    {'D', "Z00.00", "General adult exam"},
    {'D', "Z23", ""},
    {'P', "99202", "New patient, level 2"},
    {'P', "99203", "New patient, level 3"},
    {'P', "99212", "Est. patient, lvl 2"},
    {'P', "99213", "Est. patient, lvl 3"},
    {'P', "99214", "Est. patient, lvl 4"},
    {'P', "99396", "Preventive exam"},
    {'P', "93000", ""},
    {'P', "94010", ""},
    {'P', "71046", "Chest x-ray, 2 views"},
    {'P', "81002", ""},
    {'P', "82962", "Glucose, fingerstick"},
    {'P', "85025", ""},
    {'P', "87880", "Rapid strep test"},
    {'P', "36415", "Venipuncture"},
    {'P', "90686", "Flu vaccine"},
    {'P', "96372", "Injection"},
    {'P', "69210", "Ear wax removal"},
    {'P', "12001", "Simple wound repair"},
};

// A linear search by content, exact and case-sensitive, so "i10" would not find "I10". The pointer
// leads into the constant table and stays valid for the whole run; null means the code is not
// listed, and callers must test for it before reading the name.
const DiagnosisData* diagnosisOf(std::string_view code) {
  for (const DiagnosisData& d : kDiagnoses)
    if (code == d.code) return &d;
  return nullptr;
}
// The same search over the procedures. Codes are compared as text, not as numbers, so the leading
// zero of "01400" counts.
const ProcedureData* procedureOf(std::string_view code) {
  for (const ProcedureData& p : kProcedures)
    if (code == p.code) return &p;
  return nullptr;
}

// The description of a superbill line: its own, or the list's name (a
// procedure's short name), as the superbill form fills in a blank one.
std::string superbillDescription(const SuperbillData& s) {
  // The code is checked even when the line has its own description; otherwise a mistyped code
  // would go unnoticed behind a good text. The check also guarantees that the lookups in the last
  // return cannot yield null.
  const bool listed = s.type == 'D' ? diagnosisOf(s.code) != nullptr : procedureOf(s.code) != nullptr;
  if (!listed) throw std::logic_error(std::string("demo superbill code not in the lists: ") + s.code);
  if (*s.descr) return s.descr;
  return s.type == 'D' ? diagnosisOf(s.code)->name : procedureOf(s.code)->shortName;
}

// A text of the tables into a field: a longer one is a fault of the tables,
// never cut without notice.
template <std::size_t N>
void put(Str<N>& field, std::string_view text) {
  // N is deduced from the record's field, so the limit follows the record layout and not the
  // length remarks beside the tables. A text of exactly N bytes passes; one byte more throws
  // before the field is touched.
  if (text.size() > N) throw std::logic_error("demo text longer than its field: " + std::string(text));
  field = text;
}

}  // namespace

// Failures take two routes, and a caller has to allow for both: a Status from the store, or an
// exception from put, superbillDescription or the contraindication check. The tables are checked
// row by row as they are written, so a bad row late in a table shows up after earlier rows were
// added inside the open transaction.
Status fillDemoDefinitions(std::ostream& out) {
  // These records are the buffers the files below work on: assigning to PRO.PROC and then calling
  // PROCED.add() writes that value. They are declared before the files so that they are destroyed
  // after them.
  Procedure PRO;
  Diagnosis DIA;
  Medication MED;
  Definition DEF;
  SuperbillLine BIL;
  RecordFile PROCED(PRO), DIAGNOS(DIA), MEDICAT(MED), DEFINES(DEF), SBILL(BIL);
  // Opening stops at the first failure, before a transaction exists, so nothing has to be undone
  // at this point.
  for (RecordFile* f : {&PROCED, &DIAGNOS, &MEDICAT, &DEFINES, &SBILL})
    if (Status s = f->open(); !s) return s;
  // A further list would need its file here as well as in the open loop; otherwise its records
  // would not belong to the same all-or-nothing step.
  Transaction tx({&PROCED, &DIAGNOS, &MEDICAT, &DEFINES, &SBILL});
  // Must succeed before the first add, since the loops below rely on the open transaction to keep
  // a partial fill from standing.
  if (Status s = tx.begin(); !s) return s;

  for (const ProcedureData& p : kProcedures) {
    // Each row starts from a cleared buffer, so a field the loop does not set cannot carry over
    // the previous row's value.
    PROCED.clear();
    put(PRO.PROC, p.code);
    put(PRO.SHORT, p.shortName);
    PRO.TYPE = std::string(1, p.type);
    // The field has no decimals, so its raw value equals whole dollars: a charge of 75 is stored
    // as raw 75. With two decimals the raw value would have to be 7500.
    PRO.MED_CHRG = Decimal<7, 0>::fromRaw(p.charge);
    put(PRO.DESCRIPTION, p.description);
    if (Status s = PROCED.add(); !s) return s;
  }
  // Diagnoses go in before the medications and superbill lines that name them, though the
  // cross-checks read the constant table and not this file.
  for (const DiagnosisData& d : kDiagnoses) {
    DIAGNOS.clear();
    put(DIA.CODE, d.code);
    put(DIA.DIAGNOSIS, d.name);
    put(DIA.DESCRIPTION, d.description);
    if (Status s = DIAGNOS.add(); !s) return s;
  }
  // Incremented before use, so the first medication gets 1 and zero is not given out.
  int number = 0;
  for (const MedicationData& m : kMedications) {
    // The clear matters most here, because the slot loop below stops early. Albuterol, with no
    // contraindications, follows Propranolol, which has three; without the clear its second and
    // third slots would still hold J44.9 and I50.9 behind the "0".
    MEDICAT.clear();
    MED.CODE = Decimal<5, 0>::fromRaw(++number);
    put(MED.MEDICATION, m.name);
    put(MED.DOSAGE, m.dosage);
    // As the medication form leaves them: the codes, then "0" in the first slot
    // left empty, and blanks after it.
    Str<7>* slots[] = {&MED.CONTRA1, &MED.CONTRA2, &MED.CONTRA3, &MED.CONTRA4};
    // Lisinopril ends up with Z33.1, N18.30, "0" and a blank. Ibuprofen fills the four slots, so
    // it gets no "0" at all.
    for (std::size_t i = 0; i < 4; ++i) {
      if (m.contra[i]) {
        // Catches a contraindication that names no listed diagnosis. The code is then assigned
        // without put; the longest one used, J45.909, fills the seven characters of a slot
        // exactly.
        if (!diagnosisOf(m.contra[i]))
          throw std::logic_error(std::string("demo contraindication not in the diagnoses: ") + m.contra[i]);
        *slots[i] = m.contra[i];
      } else {
        *slots[i] = "0";
        // Only the first empty slot gets the "0"; going on would write it into the later ones too.
        break;
      }
    }
    if (Status s = MEDICAT.add(); !s) return s;
  }
  // Definitions of the several types share one file and are told apart by TYPE, so a row's letter
  // decides which list it belongs to.
  for (const DefinitionData& d : kDefinitions) {
    DEFINES.clear();
    put(DEF.CODE, d.code);
    DEF.TYPE = std::string(1, d.type);
    put(DEF.DESCRIPTION, d.description);
    if (Status s = DEFINES.add(); !s) return s;
  }
  for (const SuperbillData& b : kSuperbill) {
    // Resolved into a local string first, so an unlisted code throws before the buffer is touched.
    const std::string descr = superbillDescription(b);
    SBILL.clear();
    BIL.TYPE = std::string(1, b.type);
    put(BIL.DESCR, descr);
    put(BIL.CODE, b.code);
    if (Status s = SBILL.add(); !s) return s;
  }
  // The single point where the five lists take effect together. A failed commit returns its
  // Status, and no counts are printed.
  if (Status s = tx.commit(); !s) return s;
  // The table sizes can stand for the records written, because each loop adds exactly one record
  // per row or leaves the function.
  out << "demo: " << std::size(kProcedures) << " procedures, " << std::size(kDiagnoses) << " diagnoses, "
      << std::size(kMedications) << " medications, " << std::size(kDefinitions) << " definitions, "
      << std::size(kSuperbill) << " superbill lines\n";
  return Status::OK();
}

}  // namespace kvt::admin
