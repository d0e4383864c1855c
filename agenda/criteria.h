// The selection criteria of the agenda's bulk printouts (labels, envelopes and
// form letters), the flags around them, and the one test of a contact against
// them, and the walk of AGENDA.DAT in ZIP order that the bulk printouts share.
// AGD_SEL fills the criteria; AGD_LBLS, AGD_ENVS and MAIL_MERGE read them.
//
// Contract of selected():
//  1. A blank criterion always holds; a contact is selected when every
//     criterion holds.
//  2. First name, last name, city and country: the criterion without its
//     trailing blanks occurs somewhere in the contact's field (its whole width).
//  3. Keyword: the contact's keyword begins with the criterion without its
//     trailing blanks.
//  4. State: the criterion equals the contact's state, both two characters
//     (a one-letter criterion never matches a two-letter state).
//  5. Every comparison is case-sensitive.
#pragma once

#include "agenda/dial.h"
#include "runtime/base/types.h"
#include "shared/damaged.h"
#include "shared/records/agenda.h"

namespace kvt::agd {

// The criteria, cleared by every AGD_SEL. The last-name criterion is the same
// program-wide text as DIAL_NAME: whoever uses it sets it first.
inline Str<12> selFirst;
inline Str<30>& selLast = DIAL_NAME;
inline Str<8> selKeyword;
inline Str<18> selCity;
inline Str<2> selState;
inline Str<18> selCountry;

// 1 when the user left AGD_SEL with F10, 0 otherwise.
inline Byte selectionCancelled = 0;

// The contact form sets it to kSingleLetter before MAIL_MERGE to print one
// letter for the contact in the buffer; MAIL_MERGE puts it back to 0 whenever it
// returns. Any other value prints a letter for every selected contact.
inline constexpr Byte kSingleLetter = 8;
inline Byte singleLetter = 0;

// True when the contact meets every criterion (rules 1 to 5 above).
bool selected(const Contact& c);

// One step of a bulk printout's walk: from AGENDA.DAT's cursor (placed by the
// caller, at the start of CLT_ZIP_KEY) on to the next contact that selected()
// takes, read into CLT. Before every record it reads, a waiting key is taken
// without waiting: F10 or Esc stops the walk (Stopped), any other key beeps and
// the walk goes on. End: nothing follows the cursor (no key is taken then), or
// a read failed that was not a damaged record. A contact the store cannot
// decode is skipped and counted in `damaged` (damaged.h); the printout says how
// many when it is over.
enum class Found { Contact, End, Stopped };
Found nextSelected(Damaged& damaged);

}  // namespace kvt::agd
