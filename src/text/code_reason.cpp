/*
 * Words a failed check as one sentence, appending fixed texts and numbers to a single buffer, so
 * the order of the add calls is the word order.
 */
#include "code_reason.h"

#include <cassert>

#include "decimal.h"
#include "questions.h"  // labelOf

CodeReason::CodeReason(const CodeCheck& check, Encoding e) {
  namespace t = reason_texts;
  assert(!check.ok());
  switch (check.error) {
    case CodeError::WrongLength:
      add(t::wrongLengthHead.in(e));
      // Here position holds the number of characters found, not a place: 16 gives "16文字あります".
      add(check.position);
      add(t::wrongLengthTail.in(e));
      break;
    case CodeError::NotACodeCharacter:
      add(check.position);
      add(t::notACodeCharacter.in(e));
      break;
    case CodeError::ChecksumMismatch:
      add(t::checksumMismatch.in(e));
      break;
    case CodeError::NotWritten:
      add(t::notWrittenHead.in(e));
      add(labelOf(check.field).in(e));
      add(t::notWrittenTail.in(e));
      break;
    case CodeError::NotEncoded:
    case CodeError::None:  // never given (see the assertion); listed so that a new error cannot be missed here
      add(t::notEncoded.in(e));
      break;
  }
}

// The temporary Decimal lives until this statement ends, so its view holds throughout the call.
void CodeReason::add(int number) { add(Decimal(number).view()); }
