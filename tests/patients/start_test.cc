// KVT_PAT's start-up in a fresh office directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include "patients/patients.h"
#include "testing/temp_dir.h"

namespace kvt::pat {
namespace {

// Uses no fixture, so it opens and closes the files itself. The temporary directory has to exist
// before openFiles, which takes no path and creates the files there.
TEST(PatientsStartTest, AFreshOfficeGetsEveryFileTheProgramReads) {
  testing::TempDir dir;
  ASSERT_EQ(openFiles(), StartUp::Ready);
  for (const char* name : {"PATIENT.DAT", "ACCOUNT.DAT", "TRANSACT.DAT", "EXPENSE.DAT", "DOCTOR.DAT", "INSURCO.DAT",
                           "PROCED.DAT", "DIAGNOS.DAT", "DEFINES.DAT", "SBILL.DAT"})
    EXPECT_EQ(access(dir.file(name).c_str(), F_OK), 0) << name;
  // The files are globals, so they would stay open for later tests in this process.
  for (RecordFile* f : {&PATIENT_DAT, &ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT, &INSURCO_DAT, &PROCED_DAT,
                        &DIAGNOS_DAT, &DEFINES_DAT, &SBILL_DAT})
    f->close();
}

}  // namespace
}  // namespace kvt::pat
