// The signs and kanji of the programs' texts in code page 932, beyond what the code alphabet brings, and
// the conversion of a text literal with them. A text with a character found nowhere does not compile:
// add it here, sorted, with the bytes that tools/cp932-table.sh prints.
#pragma once

#include <string_view>

#include "cp932.h"

namespace text_cp932 {

// Sorted by code point. Produced with tools/cp932-table.sh (glibc iconv, to CP932); the tests check every
// text against iconv.
// clang-format off
inline constexpr cp932::Mapping kTable[] = {
    {U'→', 0x81A8}, {U'、', 0x8141}, {U'。', 0x8142}, {U'ー', 0x815B}, {U'上', 0x8FE3}, {U'下', 0x89BA},
    {U'中', 0x9286}, {U'主', 0x8EE5}, {U'了', 0x97B9}, {U'他', 0x91BC}, {U'付', 0x9574}, {U'以', 0x88C8},
    {U'件', 0x8C8F}, {U'何', 0x89BD}, {U'余', 0x975D}, {U'作', 0x8DEC}, {U'使', 0x8E67}, {U'例', 0x97E1},
    {U'依', 0x88CB}, {U'値', 0x926C}, {U'入', 0x93FC}, {U'内', 0x93E0}, {U'写', 0x8ECA}, {U'出', 0x8F6F},
    {U'分', 0x95AA}, {U'切', 0x90D8}, {U'別', 0x95CA}, {U'削', 0x8DED}, {U'前', 0x914F}, {U'助', 0x8F95},
    {U'効', 0x8CF8}, {U'区', 0x8BE6}, {U'半', 0x94BC}, {U'取', 0x8EE6}, {U'受', 0x8EF3}, {U'号', 0x8D86},
    {U'各', 0x8A65}, {U'合', 0x8D87}, {U'同', 0x93AF}, {U'名', 0x96BC}, {U'告', 0x8D90}, {U'問', 0x96E2},
    {U'囲', 0x88CD}, {U'固', 0x8CC5}, {U'報', 0x95F1}, {U'場', 0x8FEA}, {U'壊', 0x89F3}, {U'外', 0x8A4F},
    {U'大', 0x91E5}, {U'失', 0x8EB8}, {U'始', 0x8E6E}, {U'字', 0x8E9A}, {U'完', 0x8AAE}, {U'定', 0x92E8},
    {U'容', 0x9765}, {U'対', 0x91CE}, {U'尋', 0x9071}, {U'小', 0x8FAC}, {U'届', 0x93CD}, {U'層', 0x9177},
    {U'幾', 0x8AF4}, {U'度', 0x9378}, {U'引', 0x88F8}, {U'形', 0x8C60}, {U'後', 0x8CE3}, {U'成', 0x90AC},
    {U'拒', 0x8B91}, {U'持', 0x8E9D}, {U'挿', 0x917D}, {U'捜', 0x917B}, {U'探', 0x9254}, {U'推', 0x9084},
    {U'救', 0x8B7E}, {U'敗', 0x9473}, {U'数', 0x9094}, {U'文', 0x95B6}, {U'方', 0x95FB}, {U'既', 0x8AF9},
    {U'書', 0x8F91}, {U'替', 0x91D6}, {U'有', 0x974C}, {U'末', 0x9696}, {U'標', 0x9557}, {U'次', 0x8E9F},
    {U'欲', 0x977E}, {U'正', 0x90B3}, {U'決', 0x8C88}, {U'測', 0x91AA}, {U'準', 0x8F80}, {U'無', 0x96B3},
    {U'理', 0x979D}, {U'由', 0x9752}, {U'番', 0x94D4}, {U'白', 0x9492}, {U'的', 0x9349}, {U'目', 0x96DA},
    {U'知', 0x926D}, {U'示', 0x8EA6}, {U'礼', 0x97E7}, {U'私', 0x8E84}, {U'種', 0x8EED}, {U'空', 0x8BF3},
    {U'端', 0x925B}, {U'符', 0x9584}, {U'等', 0x9399}, {U'答', 0x939A}, {U'範', 0x94CD}, {U'索', 0x8DF5},
    {U'終', 0x8F49}, {U'続', 0x91B1}, {U'行', 0x8D73}, {U'表', 0x955C}, {U'要', 0x9776}, {U'角', 0x8A70},
    {U'語', 0x8CEA}, {U'誤', 0x8CEB}, {U'読', 0x93C7}, {U'識', 0x8EAF}, {U'象', 0x8FDB}, {U'質', 0x8EBF},
    {U'込', 0x8D9E}, {U'近', 0x8BDF}, {U'途', 0x9372}, {U'連', 0x9841}, {U'進', 0x9069}, {U'過', 0x89DF},
    {U'違', 0x88E1}, {U'部', 0x9594}, {U'長', 0x92B7}, {U'間', 0x8AD4}, {U'除', 0x8F9C}, {U'階', 0x8A4B},
    {U'離', 0x97A3}, {U'面', 0x96CA}, {U'順', 0x8F87}, {U'頼', 0x978A}, {U'類', 0x97DE}, {U'飛', 0x94F2},
    {U'－', 0x817C}, {U'：', 0x8146}, {U'～', 0x8160},
};
// clang-format on
static_assert(cp932::isSorted(kTable), "kTable must stay sorted by code point");

template <cp932::Literal L>
struct Converted {
  static constexpr auto data = cp932::encode<cp932::encodedSize(L.view())>(L.view(), kTable);
};

// The code page 932 bytes of the UTF-8 text literal L, without a terminating zero.
template <cp932::Literal L>
inline constexpr std::string_view bytes{Converted<L>::data.data(), Converted<L>::data.size()};

}  // namespace text_cp932
