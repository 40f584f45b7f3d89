#include "code_reason.h"

#include <cassert>

#include "decimal.h"
#include "mail_record.h"  // field::unset57
#include "questions.h"    // labelOf

CodeReason::CodeReason(const CodeCheck& check, Encoding e) {
  namespace t = reason_texts;
  assert(!check.ok());
  switch (check.error) {
    case CodeError::WrongLength:
      add(t::wrongLengthHead.in(e));
      add(check.position);
      add(t::wrongLengthTail.in(e));
      break;
    case CodeError::NotACodeCharacter:
      add(check.position);
      add(t::notACodeCharacter.in(e));
      break;
    case CodeError::ChecksumMismatch:
      add(t::checksumMismatch.in(e));
      add(t::copiedWrong.in(e));
      break;
    case CodeError::NotWritten:
      if (check.field == field::unset57) {
        add(t::unsetBits.in(e));
      } else {
        // In the words of the question that sets the field, and of the mail's other answers.
        add(labelOf(check.field).in(e));
        add(t::fieldHead.in(e));
        add(check.value);
        add(t::fieldMiddle.in(e));
        add(check.expected);
        add(t::fieldTail.in(e));
      }
      add(t::copiedWrong.in(e));
      break;
    case CodeError::NotEncoded:
    case CodeError::None:  // never given (see the assertion); listed so that a new error cannot be missed here
      add(t::notEncoded.in(e));
      add(t::copiedWrong.in(e));
      break;
  }
}

// The temporary Decimal lives until this statement ends, so its view holds throughout the call.
void CodeReason::add(int number) { add(Decimal(number).view()); }
