// The questions of one mail, in the order the dialogue asks them: each one's name (as the decoder prints
// and the encoder reads it), its label in messages, its text, the field its answer goes into and when it
// is asked; then the question whether to go on. The one place that order and those words are written:
// the dialogue, the decoder, the encoder, the help texts and the web page all walk this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "mail_record.h"
#include "texts.h"

// When a mail asks a question. The purpose as entered decides, the whole number and not its three
// stored bits: 10 is stored as 2, yet brings the search item and not the target.
enum class Asked { Always, ForTarget, ForSearchItem };

constexpr bool isAsked(Asked asked, std::int32_t purposeAnswer) {
  switch (asked) {
    case Asked::ForTarget:
      return purposeAnswer == 2 || purposeAnswer == 3;
    case Asked::ForSearchItem:
      return purposeAnswer > 2;
    case Asked::Always:
      break;
  }
  return true;
}

struct Question {
  std::string_view name;        // "purpose": what mailcode-decode prints and mailcode-encode reads
  Text label;                   // "目的": what messages about the answer call it
  std::span<const Text> lines;  // the question, and for the purpose its menu, a line each
  Field field;
  Asked asked;
};

namespace question_lines {

inline constexpr Text purpose[] = {
    text<"目的を入力してください\n">, text<"0:私を助けて\n">, text<"1:～を助けて\n">,
    text<"2:～まで連れてって\n">,     text<"3:～が欲しい\n">, text<"4:～を届けて\n">,
};
inline constexpr Text dungeon[] = {text<"ダンジョン番号を入力して下さい\n">};
inline constexpr Text floor[] = {text<"階層を入力して下さい\n">};
inline constexpr Text rescueText[] = {text<"救助の文面を入力して下さい(0-255)\n">};
inline constexpr Text mailId[] = {text<"メールの識別IDを入力して下さい(0-65535)\n">};
inline constexpr Text client[] = {text<"依頼主を入力して下さい\n">};
inline constexpr Text target[] = {text<"対象ポケモンを入力して下さい\n">};
inline constexpr Text searchItem[] = {text<"捜索するアイテムを入力して下さい\n">};
inline constexpr Text rewardType[] = {
    text<"お礼の種類入力して下さい(0:ポケ、1:ポケ他、2:アイテム、3:アイテム他、9:ともだちエリア等)\n">};
inline constexpr Text rewardItem[] = {text<"お礼アイテムを入力して下さい(ポケの場合無効)\n">};
inline constexpr Text goOn[] = {text<"続ける？(0で終了)\n">};

}  // namespace question_lines

// The purpose comes first: a mail begins with it, and it decides which of the others are asked.
// clang-format off
inline constexpr Question Questions[] = {
    // name         label                     lines                           field              asked
    {"purpose",    text<"目的">,             question_lines::purpose,    field::purpose,    Asked::Always},
    {"dungeon",    text<"ダンジョン番号">,   question_lines::dungeon,    field::dungeon,    Asked::Always},
    {"floor",      text<"階層">,             question_lines::floor,      field::floor,      Asked::Always},
    {"rescueText", text<"救助の文面">,       question_lines::rescueText, field::rescueText, Asked::Always},
    {"mailId",     text<"メールの識別ID">,   question_lines::mailId,     field::mailId,     Asked::Always},
    {"client",     text<"依頼主">,           question_lines::client,     field::client,     Asked::Always},
    {"target",     text<"対象ポケモン">,     question_lines::target,     field::target,     Asked::ForTarget},
    {"searchItem", text<"捜索するアイテム">, question_lines::searchItem, field::searchItem, Asked::ForSearchItem},
    {"rewardType", text<"お礼の種類">,       question_lines::rewardType, field::rewardType, Asked::Always},
    {"rewardItem", text<"お礼アイテム">,     question_lines::rewardItem, field::rewardItem, Asked::Always},
};
// clang-format on
inline constexpr std::size_t QUESTION_COUNT = std::size(Questions);
static_assert(Questions[0].field == field::purpose && Questions[0].asked == Asked::Always);

// The question after each mail's code; any answer but 0 begins another mail.
inline constexpr Question GoOnQuestion = {"", text<"続ける？">, question_lines::goOn, Field{0, 0}, Asked::Always};

// The names of the questions' fields in the table's order, separated by `separator`, made while compiling.
template <char Separator>
inline constexpr auto QuestionNames = [] {
  constexpr std::size_t size = [] {
    std::size_t n = QUESTION_COUNT - 1;
    for (const Question& q : Questions) n += q.name.size();
    return n;
  }();
  std::array<char, size> names{};
  std::size_t i = 0;
  for (const Question& q : Questions) {
    if (i != 0) names[i++] = Separator;
    for (char c : q.name) names[i++] = c;
  }
  return names;
}();

// The label of `f`: one of the questions' labels, or the bits that no question writes.
constexpr Text labelOf(Field f) {
  for (const Question& q : Questions)
    if (q.field == f) return q.label;
  return text<"どの質問にもない部分">;
}
