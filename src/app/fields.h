// The fields a mail's answers go into, with the names the programs show them by: the decoder prints and
// the encoder reads `name`, and messages about a field use `label`, as its question calls it.
#pragma once

#include <string_view>

#include "mail_record.h"
#include "texts.h"

struct NamedField {
  Field field;
  std::string_view name;
  Text label;
};

// In the order of the dialogue's questions, which is also the order in which the decoder prints them.
inline constexpr NamedField NamedFields[] = {
    {field::purpose, "purpose", text<"目的">},
    {field::dungeon, "dungeon", text<"ダンジョン番号">},
    {field::floor, "floor", text<"階層">},
    {field::rescueText, "rescueText", text<"救助の文面">},
    {field::mailId, "mailId", text<"メールの識別ID">},
    {field::client, "client", text<"依頼主">},
    {field::target, "target", text<"対象ポケモン">},
    {field::searchItem, "searchItem", text<"捜索するアイテム">},
    {field::rewardType, "rewardType", text<"お礼の種類">},
    {field::rewardItem, "rewardItem", text<"お礼アイテム">},
};

// The label of `f`: one of NamedFields, or the bits that no question writes.
constexpr Text labelOf(Field f) {
  for (const NamedField& n : NamedFields)
    if (n.field == f) return n.label;
  return text<"57～62ビット">;
}
