#!/usr/bin/env bash
# Writes the superbill golden files of bil_lpt_test.cc, composed by hand from the
# form's block layout (not from the program): each block below is the layout's
# byte sequence, the control strings of PRINT.SET shown as the test's visible
# five-character markers (or five blanks for an empty PRINT.SET).
# Run it from this folder: ./make_golden.sh
set -euo pipefail

rep() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
B() { rep ' ' "$1"; }
CR=$'\r'
LF=$'\n'
ESC=$'\x1b'

markers() {
  BOLDON='{BON}' BOLDOFF='{BOF}' SUPERON='{SUP}' SUBON='{SUB}' SSOFF='{SSO}'
  CPI10='{C10}' CPI12='{C12}' CPI17='{C17}' BLACK='{BLK}' MAGENTA='{MAG}' CYAN='{CYN}'
}
no_codes() {
  BOLDON='     ' BOLDOFF='     ' SUPERON='     ' SUBON='     ' SSOFF='     '
  CPI10='     ' CPI12='     ' CPI17='     ' BLACK='     ' MAGENTA='     ' CYAN='     '
}

# The test's letterhead, each line centred in 68 (the odd blank on the right).
LOGO=()
lakeside() {
  LOGO=("$(B 22)LAKESIDE FAMILY MEDICINE$(B 22)"
        "$(B 23)200 North Shore Drive$(B 24)"
        "$(B 23)Auburn, Illinois 62615$(B 23)"
        "$(B 68)")
}
no_logo() { LOGO=("$(B 68)" "$(B 68)" "$(B 68)" "$(B 68)"); }

# The visit date of the tests: 5 March 2026.
VISIT='Mar  5,2026'

header() {
  printf '%s' "$CYAN$LF"
  for l in "${LOGO[@]}"; do printf '%s' "$CR$(B 7)$BOLDON$l$BOLDOFF$LF"; done
  printf '%s' "$CR$(B 2)$(rep _ 76)$LF"
  printf '%s' "$CR $BOLDON $(rep '>' 14)$(B 2)${MAGENTA}PLEASE RETURN THIS FORM TO THE RECEPTIONIST$BLACK$(B 2)$CYAN$(rep '<' 15)$BOLDOFF$LF"
  printf '%s' "$CR$CYAN$(B 2)$(rep _ 76)$LF"
  printf '%s' "$LF"
  printf '%s' "$CR$(B 2)${CPI12}Patient:$(B 35)SS#:$(B 19)Doctor$(B 4):$(B 13)$CPI10$LF"
  printf '%s' "$CR$(B 2)$CPI12$(B 43)DOB:$(B 19)Last Visit:$(B 13)$CPI10$LF"
  printf '%s' "$CR$(B 2)$CPI12$(B 43)Sex:$(B 19)Visit Date: $BLACK$VISIT$CYAN $CPI10$LF"
  printf '%s' "$CR$(B 2)$(rep - 76)$LF"
  printf '%s' "$CR$(B 2)${CPI12}Chief Complaint:$CPI10$LF"
  printf '%s' "$CR$(B 2)$(rep _ 34)Physical$(rep _ 34)$LF"
  printf '%s' "$CR$(B 2)${CPI12}Weight$(B 5):$CPI10$(B 15)${CPI12}Height$(B 5):$CPI10$(B 14)${CPI12}Blood Pressure:$CPI10$LF"
  printf '%s' "$CR$(B 2)${CPI12}Pulse$(B 6):$CPI10$(B 15)${CPI12}Temperature:$CPI10$(B 14)${CPI12}Respiration$(B 3):$CPI10$LF"
  printf '%s' "$CR$(B 2)${CPI12}Chest$(B 6):$CPI10$(B 15)${CPI12}Heart$(B 6):$CPI10$(B 14)${CPI12}Abdomen$(B 7):$CPI10$LF"
  printf '%s' "$CR$(B 2)${CPI12}Uro/Gyn$(B 4):$CPI10$(B 15)${CPI12}Extremities:$CPI10$LF"
  printf '%s' "$CR$(B 2)${CPI12}Observation:$CPI10$LF"
  printf '%s' "$CR$(B 2)$(rep _ 76)$LF$CR$CR"
}

diagnostic_title() { printf '%s' "$(B 2)${CPI12}Diagnosti${CPI10}c$LF$CR$CR"; }

# One box: code (7) and description (20), blank-padded; no arguments for a free one.
box() { printf '%s' "$CYAN[_]$BLACK $SUBON$(printf '%-7s' "${1:-}") $(printf '%-20s' "${2:-}")$SSOFF"; }
# A check-box line of four boxes: arguments code1 descr1 code2 descr2 ...
boxes() {
  local a=("$@") i
  printf '%s' "$ESC""0 $CPI12 $CPI17$(B 3)"
  for ((i = 0; i < 4; i++)); do
    ((i > 0)) && B 7
    box "${a[2 * i]:-}" "${a[2 * i + 1]:-}"
  done
  printf '%s' "$(B 2)$CPI10$LF$CR$CR"
}

write_in() {
  printf '%s' "$ESC""0 $CPI12 $CPI17$(B 3)$CYAN[_] $SUBON$(rep _ 7) $(rep _ 20)$SSOFF"
  local i
  for ((i = 0; i < 3; i++)); do printf '%s' "$(B 7)[_] $SUBON$(rep _ 7) $(rep _ 20)$SSOFF"; done
  printf '%s' "$(B 2)$CPI10$LF"
}

procedure_heading() {
  write_in
  printf '%s' "$CR$CPI10 ${ESC}2$LF"
  printf '%s' "$CR$(B 2)${CPI12}Procedur${CPI10}e$LF$CR$CR"
}

closing() {
  write_in
  printf '%s' "$CR$CPI10 ${ESC}2 $(rep _ 76)$LF"
  printf '%s' "$LF"
  printf '%s' "$CR$(B 2)${CPI12}Medication:$CPI10$LF"
  printf '%s' "$CR$(B 2)$(rep _ 76)$LF"
  printf '%s' "$LF"
  printf '%s' "$CR$(B 2)${CPI12}Next Appt.:$CPI10 $(rep _ 11)$(B 2)$(rep _ 8)$(B 16)${CPI12}Signed: $CPI10$(rep _ 22)$LF"
  printf '%s' "$CR$(B 10)$CPI12 $CPI17 $SUPERON$(B 2)Date$(B 22)Time $CPI10 $SSOFF$LF"
  printf '%s' "$LF"
  printf '%s' "$CR$CPI12 $CPI17$(B 103)${SUBON}Encounter form printed by the practice office suite$SSOFF$LF"
  printf '%s' "$CR $SSOFF$LF$CR$CR"
}

footer() { printf '%s' "$BLACK $CPI10$LF$CR$CR"; }

# The test's superbill lines, in the order the form lists them.
D5=(J45.909 "Asthma" J20.9 "Bronchitis, acute" E11.9 "Diabetes type 2" I10 "Hypertension" H66.90 "Otitis media")

markers
lakeside
{ header; closing; footer; } >empty_superbill.prn
{ header; diagnostic_title; boxes "${D5[@]:0:8}"; boxes "${D5[@]:8:2}"; closing; footer; } >five_diagnoses.prn
four_two() {
  header; diagnostic_title; boxes "${D5[@]:0:8}"
  procedure_heading; boxes 90686 "Flu vaccine" 99203 "Office visit, new"
  closing; footer
}
four_two >four_diagnoses_two_procedures.prn
{
  header; procedure_heading
  boxes 93000 "ECG" 90686 "Flu vaccine" 36415 "Injection" 99213 "Office visit, est."
  boxes 81002 "Urinalysis"
  closing; footer
} >procedures_only.prn
{
  header; procedure_heading
  boxes 71046 "Chest x-ray, 2 view" 93000 "ECG" 90686 "Flu vaccine" 82962 "Glucose test"
  boxes 36415 "Injection" 99213 "Office visit, est." 99203 "Office visit, new" 81002 "Urinalysis"
  closing; footer
} >eight_procedures.prn
no_codes
four_two >empty_print_set.prn
markers
no_logo
{
  header; diagnostic_title; boxes I10 "Hypertension"
  procedure_heading; boxes 99213 "Office visit, est."
  closing; footer
} >missing_logo.prn
