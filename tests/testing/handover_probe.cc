// kvt-test-handover: hand-overs run in a child process, for the hand-over tests.
//   kvt-test-handover            the target: prints "STARTED <current directory>"
//   kvt-test-handover go NAME    hands over to NAME with DOCTOR.DAT of the current
//                                directory open; when the hand-over fails, prints
//                                what row 24 said and the state of the file and
//                                of the console, and exits with 3.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "runtime/screen/headless.h"
#include "runtime/screen/window.h"
#include "shared/handover.h"
#include "shared/records/doctor.h"

int main(int argc, char** argv) {
  using namespace kvt;
  if (argc < 3) {
    char cwd[PATH_MAX];
    std::printf("STARTED %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    return 0;
  }
  Headless& io = useHeadless();
  std::string row24;
  io.then([&] { row24 = screen().glyphsAt(24); }).key(Key::Enter);
  Doctor doctor;
  RecordFile doctors(doctor);
  if (!doctors.openOrCreate().ok()) return 2;
  handOver({"Loading DOCTOR module...", 29, 0}, argv[2], {&doctors});
  std::printf("row24=[%s]\nopen=%d suspends=%d resumes=%d windows=%d\n", row24.c_str(), doctors.isOpen() ? 1 : 0,
              io.suspends(), io.resumes(), Window::depth());
  return 3;
}
