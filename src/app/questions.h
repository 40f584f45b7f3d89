// The questions of one mail, in the order the dialogue asks them: each one's text, the field its answer
// goes into, and when it is asked. The one place that order is written down.
#pragma once

#include <cstdint>
#include <span>

#include "mail_record.h"
#include "texts.h"

// When a mail asks a question. The purpose as entered decides, the whole number and not its three
// stored bits: 10 is stored as 2, yet brings the search item and not the target.
enum class Asked { Always, ForTarget, ForSearchItem };

constexpr bool isAsked(Asked asked, std::int32_t purposeAnswer) {
  switch (asked) {
    case Asked::ForTarget: return purposeAnswer == 2 || purposeAnswer == 3;
    case Asked::ForSearchItem: return purposeAnswer > 2;
    case Asked::Always: break;
  }
  return true;
}

struct Question {
  std::span<const Text> lines;  // the question, and for the purpose its menu, a line each
  Field field;
  Asked asked;
};

// The purpose comes first: a mail begins with it.
inline constexpr Question Questions[] = {
    {texts::purpose, field::purpose, Asked::Always},
    {texts::dungeon, field::dungeon, Asked::Always},
    {texts::floor, field::floor, Asked::Always},
    {texts::rescueText, field::rescueText, Asked::Always},
    {texts::mailId, field::mailId, Asked::Always},
    {texts::client, field::client, Asked::Always},
    {texts::target, field::target, Asked::ForTarget},
    {texts::searchItem, field::searchItem, Asked::ForSearchItem},
    {texts::rewardType, field::rewardType, Asked::Always},
    {texts::rewardItem, field::rewardItem, Asked::Always},
};
static_assert(Questions[0].field == field::purpose && Questions[0].asked == Asked::Always);
