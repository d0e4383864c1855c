#!/bin/bash
# Writes the agenda's golden printouts from the block layouts of labels and
# envelopes, by hand: each line is CR, its margin, its text cut or padded to its
# width, a blank and LF. Run it in this folder; the tests compare the printed
# bytes with the files it writes.
set -eu

# Envelope: CR LF and six LF; five lines after 25 blanks (widths W1, 34, 34, 34,
# 18); CR FF CR.
envelope_line() { printf '\r%25s%-*.*s \n' '' "$2" "$2" "$1"; }
envelope() {
  local w1=$1
  printf '\r\n\n\n\n\n\n\n'
  envelope_line "$2" "$w1"
  envelope_line "$3" 34
  envelope_line "$4" 34
  envelope_line "$5" 34
  envelope_line "$6" 18
  printf '\r\f\r'
}

# Label: CR LF; five lines after one blank (widths 35, 35, 34, 34, 18); CR.
label_line() { printf '\r %-*.*s \n' "$2" "$2" "$1"; }
label() {
  printf '\r\n'
  label_line "$1" 35
  label_line "$2" 35
  label_line "$3" 34
  label_line "$4" 34
  label_line "$5" 18
  printf '\r'
}

# The five contacts of the selection, in ZIP order. Without a company the name
# is on the second line; Rhys has no honorific (a leading blank) and a ZIP+4 too
# wide for its four digits, so that his city line is cut at 34.
tyler=("" "Mrs. Rose Tyler" "12 Powell St" "Boston, MA 02134-0056" "USA")
doe=("Ms. Jane Doe" "Acme Supply Company" "400 Main Street" "Chicago, IL 60601" "USA")
grant=("" "Alan Grant, MD" "9 Lake Shore Dr" "Chicago, IL 60611" "USA")
smith=("" "Mr. John Smith" "12 Elm St" "Springfield, IL 62704" "USA")
rhys=("" " Dafydd Rhys" "Ty Gwyn" "Llanfairpwllgwyngy, WA 98101-12345" "Wales")

# Every envelope of the selection: the NUL header, the blocks, the CR footer.
{
  printf '\0'
  envelope 35 "${tyler[@]}"
  envelope 35 "${doe[@]}"
  envelope 35 "${grant[@]}"
  envelope 35 "${smith[@]}"
  envelope 35 "${rhys[@]}"
  printf '\r'
} >envelopes.prn

# Every label of the selection: no header, a NUL before the first label, two CRs
# after the last, the CR footer.
{
  printf '\0'
  label "${tyler[@]}"
  label "${doe[@]}"
  label "${grant[@]}"
  label "${smith[@]}"
  label "${rhys[@]}"
  printf '\r\r\r'
} >labels.prn

# The envelope of the contact form for Doe: a first line of 40.
{
  printf '\0'
  envelope 40 "${doe[@]}"
  printf '\r'
} >envelope_doe.prn

# The label of the contact form for Smith: the name stays on the first line.
{
  printf '\0'
  label "Mr. John Smith" "" "12 Elm St" "Springfield, IL 62704" "USA"
  printf '\r'
} >label_smith.prn
