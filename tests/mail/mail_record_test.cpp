#include "mail_record.h"

#include <gtest/gtest.h>
#include <bitset>
#include <cstdint>
#include <iterator>  // size
#include <random>
#include <string>
#include <vector>

#include "iconv_helper.h"
#include "record_words.h"

namespace {

using Bytes = std::vector<int>;

// Widens the bytes to int, so that failures print them as numbers rather than as characters.
Bytes bytesOf(const MailRecord& r) { return Bytes(r.bits.begin(), r.bits.end()); }

// The explicit length leaves out the terminating zero and does not stop early at a zero byte
// inside the text.
std::string codeOf(const CodeText& t) { return std::string(t.data(), CODE_TEXT_BYTES); }

// The plainest model of the record: one bool per bit, field bit k at record bit firstBit + k.
struct BitModel {
  std::bitset<120> bits;

  // Bits of value above width are dropped. The cast to unsigned makes a negative value supply its
  // two's complement bits, so -1 sets the whole field.
  void set(int firstBit, int width, std::int32_t value) {
    for (int k = 0; k < width; ++k) bits[firstBit + k] = (static_cast<std::uint32_t>(value) >> k) & 1;
  }
  // With a width of at most 31 nothing reaches the sign bit, so the result is never negative.
  std::int32_t get(int firstBit, int width) const {
    std::int32_t v = 0;
    for (int k = 0; k < width; ++k) v |= static_cast<std::int32_t>(bits[firstBit + k]) << k;
    return v;
  }
  // Bit n lands in byte n / 8 at place n % 8, lowest first. A 5 in the four bits from bit 8
  // therefore makes byte 1 equal 0x05.
  Bytes bytes() const {
    Bytes b(15, 0);
    for (int n = 0; n < 120; ++n) b[n / 8] |= bits[n] << (n % 8);
    return b;
  }
};

TEST(MailRecord, ConstructionZeroesAllButKind) {
  MailRecord r;
  EXPECT_EQ(bytesOf(r), (Bytes{0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.getField(8, 4), 5);
}

// The layout of the code format, written out here rather than taken from the table the code uses: two
// neighbours that trade bits still tile the record, and only this shows them.
TEST(MailRecord, FieldsSitWhereTheCodeFormatPutsThem) {
  struct Case {
    const char* name;
    Field field;
    int firstBit, width;
  };
  static const Case kCases[] = {
      {"checksum", field::checksum, 0, 8},      {"kind", field::kind, 8, 4},
      {"purpose", field::purpose, 12, 3},       {"zero15", field::zero15, 15, 4},
      {"client", field::client, 19, 9},         {"target", field::target, 28, 9},
      {"searchItem", field::searchItem, 37, 8}, {"rewardType", field::rewardType, 45, 4},
      {"rewardItem", field::rewardItem, 49, 8}, {"unset57", field::unset57, 57, 6},
      {"rescueText", field::rescueText, 63, 8}, {"mailId", field::mailId, 71, 16},
      {"dungeon", field::dungeon, 87, 7},       {"floor", field::floor, 94, 7},
      {"zero101", field::zero101, 101, 18},     {"bit119", field::bit119, 119, 1},
  };
  ASSERT_EQ(std::size(field::all), std::size(kCases));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    EXPECT_EQ(c.field.firstBit, c.firstBit) << c.name;
    EXPECT_EQ(c.field.width, c.width) << c.name;
    EXPECT_EQ(field::all[i], c.field) << "field " << i << " of the list in bit order, " << c.name;
    // All ones through the field's pair lands on exactly the bits the format gives it.
    MailRecord r;
    r.bits.fill(0);
    r.setField(c.field.firstBit, c.field.width, -1);
    BitModel m;
    m.set(c.firstBit, c.width, -1);
    EXPECT_EQ(bytesOf(r), m.bytes()) << c.name;
  }
}

// The range every place that takes a field's value checks: 0 to 2^width - 1, with 2^width the first
// value out.
TEST(MailRecord, FitsFieldFromZeroToTwoToTheWidthMinusOne) {
  struct Case {
    const char* name;
    Field field;
    std::int64_t value;
    bool fits;
  };
  // Values are 64 bits wide so that the check happens before any narrowing: 2^32 + 5 cut to 32
  // bits would be 5 and would wrongly seem to fit client.
  static const Case kCases[] = {
      {"purpose 0", field::purpose, 0, true},
      {"purpose 7", field::purpose, 7, true},
      {"purpose 8", field::purpose, 8, false},
      {"purpose -1", field::purpose, -1, false},
      {"mailId 65535", field::mailId, 65535, true},
      {"mailId 65536", field::mailId, 65536, false},
      {"bit119 1", field::bit119, 1, true},
      {"bit119 2", field::bit119, 2, false},
      {"zero101 2^18 - 1", field::zero101, (1 << 18) - 1, true},
      {"zero101 2^18", field::zero101, 1 << 18, false},
      {"client 2^32 + 5, whose low bits fit", field::client, (std::int64_t{1} << 32) + 5, false},
      {"client most negative", field::client, INT64_MIN, false},
  };
  for (const Case& c : kCases) EXPECT_EQ(fitsField(c.field, c.value), c.fits) << c.name;
  for (const Field& f : field::all) {
    const std::int64_t most = (std::int64_t{1} << f.width) - 1;
    EXPECT_EQ(largestValue(f), most) << "width " << f.width;
    EXPECT_TRUE(fitsField(f, most)) << "width " << f.width;
    EXPECT_FALSE(fitsField(f, most + 1)) << "width " << f.width;
  }
}

TEST(MailRecord, SetFieldKeepsLowBitsAndTouchesNothingElse) {
  struct Case {
    const char* name;
    int firstBit, width;
    std::int32_t value, stored;
  };
  // Stored values are the low width bits: 9 is binary 1001, whose low three bits give 1; 300 - 256
  // is 44; INT32_MIN has only bit 31 set, which a 31-bit field drops, leaving 0. The field from
  // bit 7 ends at bit 37 and so touches bytes 0 to 4.
  static const Case kCases[] = {
      {"mailId spans three bytes", 71, 16, 65535, 65535},
      {"purpose keeps 3 of 9's bits", 12, 3, 9, 1},
      {"-1 fills rewardType with ones", 45, 4, -1, 15},
      {"rescueText keeps 300 mod 256", 63, 8, 300, 44},
      {"widest field at bit 0", 0, 31, -1, 0x7FFFFFFF},
      {"widest field ending at bit 119", 89, 31, INT32_MIN, 0},
      {"widest field from mid-byte over five bytes", 7, 31, 0x2AAAAAAA, 0x2AAAAAAA},
      {"single last bit", 119, 1, 3, 1},
  };
  // Over zeros a stray set bit shows, over ones a stray cleared bit or an old bit left in the
  // field, and 0xA5 mixes both within a byte.
  for (const std::uint8_t fill : {0x00, 0xFF, 0xA5}) {
    for (const Case& c : kCases) {
      MailRecord r;
      r.bits.fill(fill);
      BitModel model;
      for (int n = 0; n < 120; ++n) model.bits[n] = (fill >> (n % 8)) & 1;
      r.setField(c.firstBit, c.width, c.value);
      model.set(c.firstBit, c.width, c.value);
      EXPECT_EQ(r.getField(c.firstBit, c.width), c.stored) << c.name << ", fill " << int(fill);
      EXPECT_EQ(bytesOf(r), model.bytes()) << c.name << ", fill " << int(fill);
    }
  }
}

TEST(MailRecord, RandomFieldAccessMatchesBitByBitModel) {
  std::mt19937 rng(20261222);
  MailRecord r;
  BitModel model;
  // The constructor already holds 5 in the four bits from bit 8, so the model must start with it
  // or the first comparison would fail.
  model.set(8, 4, 5);
  for (int i = 0; i < 200000; ++i) {
    const int width = std::uniform_int_distribution<int>(1, 31)(rng);
    // The upper bound is inclusive: a field of width 31 may start at bit 89 at the latest and then
    // ends at bit 119, the record's last.
    const int firstBit = std::uniform_int_distribution<int>(0, 120 - width)(rng);
    if (rng() % 2) {
      const auto value = static_cast<std::int32_t>(rng());
      r.setField(firstBit, width, value);
      model.set(firstBit, width, value);
      // Record and model carry over from step to step, so the test stops at the first difference;
      // later steps would only repeat it.
      ASSERT_EQ(bytesOf(r), model.bytes()) << "setField(" << firstBit << ", " << width << ", " << value << ")";
    } else {
      ASSERT_EQ(r.getField(firstBit, width), model.get(firstBit, width))
          << "getField(" << firstBit << ", " << width << ")";
    }
  }
}

// A mail's answers, written the way the dialogue writes them into a fresh record.
struct Answers {
  int purpose, dungeon, floor, rescueText, mailId, client;
  int target;      // -1: not asked
  int searchItem;  // -1: not asked
  int rewardType, rewardItem;
};

// A negative target or searchItem is not written, which leaves the constructor's 0 in that field
// for encode to settle.
void write(MailRecord& r, const Answers& a) {
  r.setField(field::purpose, a.purpose);
  r.setField(field::zero15, 0);
  r.setField(field::dungeon, a.dungeon);
  r.setField(field::floor, a.floor);
  r.setField(field::rescueText, a.rescueText);
  r.setField(field::mailId, a.mailId);
  r.setField(field::client, a.client);
  if (a.target >= 0) r.setField(field::target, a.target);
  if (a.searchItem >= 0) r.setField(field::searchItem, a.searchItem);
  r.setField(field::rewardType, a.rewardType);
  r.setField(field::rewardItem, a.rewardItem);
}

TEST(Encode, WorkedExamples) {
  struct Case {
    const char* name;
    Answers answers;
    Bytes record;
    const char* code;  // UTF-8
  };
  // The expected bytes include what encode settles. In the last case search item 0 becomes 1,
  // which at bit 37 is the 0x20 of byte 4, and the money reward's item becomes 48, which from bit
  // 49 is the 0x60 of byte 6. In the second case the target stays 0 and client 7 becomes 1, the
  // 0x08 of byte 2.
  static const Case kCases[] = {
      {"help me",
       {0, 5, 3, 10, 1234, 25, -1, -1, 2, 100},
       {0x87, 0x05, 0xC8, 0x90, 0x01, 0x46, 0xC8, 0x00, 0x05, 0x69, 0x82, 0xC2, 0x00, 0x00, 0x00},
       "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ"},
      {"help someone, no target asked",
       {1, 20, 9, 3, 42, 7, -1, -1, 3, 60},
       {0x46, 0x15, 0x08, 0x00, 0x00, 0x66, 0x78, 0x80, 0x01, 0x15, 0x00, 0x4A, 0x02, 0x00, 0x00},
       "００Ｆ０け　０Ｒか０す０３　セ０♀なＦ"},
      {"take me to someone",
       {2, 12, 7, 255, 65535, 30, 150, -1, 9, 20},
       {0xBE, 0x25, 0xB0, 0x64, 0x09, 0x26, 0x29, 0x80, 0xFF, 0xFF, 0x7F, 0xC6, 0x01, 0x00, 0x00},
       "０んけ０ケ　０た「＋きＬん　え０セんマ"},
      {"deliver, zero search item and money reward",
       {4, 1, 1, 0, 0, 1, -1, 0, 0, 0},
       {0x06, 0x45, 0x08, 0x10, 0x20, 0x00, 0x60, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00},
       "００Ｇ０４　０！Ｘ１６００　８０００８"},
  };
  for (const Case& c : kCases) {
    MailRecord r;
    write(r, c.answers);
    const CodeText& text = r.encode();
    // The text returned is the record's own member, so it lives no longer than the record.
    EXPECT_EQ(&text, &r.text) << c.name;
    EXPECT_EQ(bytesOf(r), c.record) << c.name;
    EXPECT_EQ(codeOf(text), toCp932(c.code)) << c.name << ": got " << fromCp932(codeOf(text));
    EXPECT_EQ(text[CODE_TEXT_BYTES], '\0') << c.name;
  }
}

// Field values before normalize and the ones it must leave; -1 means "as before".
TEST(Normalize, PurposeDependentRules) {
  struct Values {
    int purpose, client, target, searchItem, rewardType, rewardItem;
  };
  struct Case {
    const char* name;
    Values before, after;
  };
  // Purposes 1 and 2 take client from target, the others target from client. The zero cases fix
  // the order: with purpose 0, client 0 ends as 1 in both fields, so it is raised before the copy;
  // with purpose 1, target 0 gives client 1 but stays 0, so client is raised after the copy.
  // Search item becomes 48 below purpose 3, and reward item becomes 48 for reward types 0 and 1.
  static const Case kCases[] = {
      {"help me: target follows client", {0, 25, 99, 7, 2, 100}, {0, 25, 25, 48, 2, 100}},
      {"client 0 becomes 1", {0, 0, 99, 7, 2, 100}, {0, 1, 1, 48, 2, 100}},
      {"help someone: client follows target", {1, 7, 150, 7, 2, 100}, {1, 150, 150, 48, 2, 100}},
      {"help someone, target 0: client 1, target stays 0", {1, 7, 0, 7, 2, 100}, {1, 1, 0, 48, 2, 100}},
      {"take me to: client follows target", {2, 30, 150, 9, 9, 20}, {2, 150, 150, 48, 9, 20}},
      {"want: target follows client, search item kept", {3, 30, 150, 9, 3, 20}, {3, 30, 30, 9, 3, 20}},
      {"want: search item 0 becomes 1", {3, 30, 150, 0, 3, 20}, {3, 30, 30, 1, 3, 20}},
      {"deliver: search item kept", {4, 30, 0, 200, 2, 20}, {4, 30, 30, 200, 2, 20}},
      {"purpose 5 acts as 4", {5, 30, 0, 0, 2, 20}, {5, 30, 30, 1, 2, 20}},
      {"purpose 6 acts as 4", {6, 30, 0, 200, 2, 20}, {6, 30, 30, 200, 2, 20}},
      {"purpose 7 acts as 4", {7, 30, 0, 200, 2, 20}, {7, 30, 30, 200, 2, 20}},
      {"money reward carries the default item", {0, 30, 0, 0, 0, 77}, {0, 30, 30, 48, 0, 48}},
      {"money and more carries the default item", {0, 30, 0, 0, 1, 77}, {0, 30, 30, 48, 1, 48}},
      {"reward type 15 keeps its item", {0, 30, 0, 0, 15, 77}, {0, 30, 30, 48, 15, 77}},
  };
  for (const Case& c : kCases) {
    MailRecord r;
    r.setField(field::purpose, c.before.purpose);
    r.setField(field::client, c.before.client);
    r.setField(field::target, c.before.target);
    r.setField(field::searchItem, c.before.searchItem);
    r.setField(field::rewardType, c.before.rewardType);
    r.setField(field::rewardItem, c.before.rewardItem);
    r.normalize();
    // Purposes 5 to 7 follow the rules of 4 but keep their own number in the record.
    EXPECT_EQ(r.getField(field::purpose), c.after.purpose) << c.name;
    EXPECT_EQ(r.getField(field::client), c.after.client) << c.name;
    EXPECT_EQ(r.getField(field::target), c.after.target) << c.name;
    EXPECT_EQ(r.getField(field::searchItem), c.after.searchItem) << c.name;
    EXPECT_EQ(r.getField(field::rewardType), c.after.rewardType) << c.name;
    EXPECT_EQ(r.getField(field::rewardItem), c.after.rewardItem) << c.name;
  }
}

TEST(Normalize, ResetsFixedFieldsAndLeavesTheOthers) {
  MailRecord r;
  // Starting from all ones tells a field that normalize clears from one that it leaves; in a fresh
  // record both would read 0.
  r.bits.fill(0xFF);
  r.normalize();
  EXPECT_EQ(r.getField(field::kind), 5);
  EXPECT_EQ(r.getField(field::zero15), 0);
  EXPECT_EQ(r.getField(field::zero101), 0);
  // Client, target, searchItem and rewardItem are missing here because their results depend on
  // other fields; PurposeDependentRules covers them.
  for (const Field& f : {field::purpose, field::rewardType, field::unset57, field::rescueText, field::mailId,
                         field::dungeon, field::floor, field::bit119})
    EXPECT_EQ(r.getField(f), (1 << f.width) - 1) << "field at bit " << f.firstBit;
  EXPECT_EQ(r.getField(field::checksum), 0xFF) << "normalize leaves the checksum to updateChecksum";
}

TEST(Encode, Bit119ChangesChecksumButShowsInNoGroup) {
  MailRecord plain;
  MailRecord marked;
  marked.setField(field::bit119, 1);
  plain.encode();
  marked.encode();
  // Bit 119 is the top bit of byte 14, which is otherwise zero here, so the checksum's sum grows
  // by 128 and wraps modulo 256.
  EXPECT_EQ(marked.bits[14], 0x80);
  EXPECT_EQ(marked.bits[0], (plain.bits[0] + 0x80) % 256);
  // Only the checksum's bits differ, so only the characters of groups 0 and 1 can differ.
  const std::string a = codeOf(plain.text), b = codeOf(marked.text);
  for (int j = 0; j < CODE_GROUPS; ++j) {
    // Byte offset of character j: two bytes for each character, plus two for each separator
    // passed. Position 5 starts at byte 12 and position 12 at byte 28.
    const int at = 2 * j + (j >= 5 ? 2 : 0) + (j >= 12 ? 2 : 0);
    // Groups are seven bits wide, so the eight checksum bits fill group 0 and spill one bit into
    // group 1. The 17 groups end at bit 118, which leaves bit 119 out of the text.
    if (GroupOrder[j] > 1) {
      EXPECT_EQ(a.substr(at, 2), b.substr(at, 2)) << "position " << j;
    }
  }
}

// Rendering checked against the plainest reading of the format: 17 getField reads through GroupOrder.
TEST(Encode, RandomRecordsRenderAsGroupsThroughTheAlphabet) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    MailRecord r;
    for (auto& b : r.bits) b = static_cast<std::uint8_t>(rng());
    const std::string first = codeOf(r.encode());
    // Taken after encode, which changes the random record: it settles the dependent fields and
    // writes the checksum into byte 0.
    const auto recordAfter = bytesOf(r);

    std::string expected;
    unsigned sum = CHECKSUM_BASE;
    for (int k = 1; k < 15; ++k) sum += r.bits[k];
    ASSERT_EQ(r.bits[0], sum % 256);
    for (int j = 0; j < CODE_GROUPS; ++j) {
      if (j == 5 || j == 12) expected += "\x81\x40";
      const int v = r.getField(7 * GroupOrder[j], 7);
      expected += std::string(&CodeAlphabet[2 * v], 2);
    }
    ASSERT_EQ(first, expected);
    // The cast matters where char is signed, as bytes from 0x80 up would otherwise compare as
    // negative.
    for (char c : first) ASSERT_GE(static_cast<unsigned char>(c), 0x40);

    // Encoding again changes nothing.
    ASSERT_EQ(codeOf(r.encode()), first);
    ASSERT_EQ(bytesOf(r), recordAfter);
  }
}

// The two words that a batch keeps a record in while it takes a mail: any field set there, also the one
// that crosses from the low word to the high one, is the record's setField, and the UTF-8 code made from
// them is the code page 932 one, character by character.
TEST(RecordWords, FieldsAndTheUtf8CodeAgreeWithTheRecord) {
  std::mt19937 rng(20261225);
  for (int i = 0; i < 20000; ++i) {
    MailRecord r;
    for (auto& b : r.bits) b = static_cast<std::uint8_t>(rng());
    for (const Field f : field::all) {
      // Masked to the field's width, because fieldOf must give back exactly this value below.
      const auto value = static_cast<std::uint32_t>(rng()) & ((std::uint32_t{1} << f.width) - 1);
      // The words are loaded before setField changes the record, so withField has to make the
      // change itself. With the two lines swapped it would have nothing left to do.
      const auto words = record_words::withField(record_words::load(r.bits), f, value);
      r.setField(f, static_cast<std::int32_t>(value));
      MailRecord viaWords = r;
      record_words::store(viaWords.bits, words);
      ASSERT_EQ(bytesOf(viaWords), bytesOf(r)) << "field at bit " << f.firstBit << " = " << value;
      ASSERT_EQ(record_words::fieldOf(words, f), value) << "field at bit " << f.firstBit;
    }
    // Encoding must come before the load for renderUtf8, so that both texts are made from the same
    // settled fields and checksum.
    const std::string cp932 = codeOf(r.encode());
    std::string expected;
    for (std::size_t k = 0; k < cp932.size(); k += 2) {
      const int v = codeValueOf(static_cast<unsigned char>(cp932[k]), static_cast<unsigned char>(cp932[k + 1]));
      // A negative value marks the separator, which has no place in the alphabet. UTF-8 takes
      // three bytes per character here against two in code page 932, hence 3 * v.
      expected += v < 0 ? std::string(CodeSeparatorUtf8) : std::string(CodeAlphabetUtf8.substr(3 * v, 3));
    }
    // The string has its full length beforehand because renderUtf8 writes through a bare pointer.
    // The expected text holds no ASCII, so a '?' left over shows a byte that was not written.
    std::string utf8(CODE_TEXT_UTF8_BYTES, '?');
    record_words::renderUtf8(utf8.data(), record_words::load(r.bits));
    ASSERT_EQ(utf8, expected);
  }
}

// The other tests look up one value in both tables, at 2 * v and at 3 * v, which works only while
// both list the same characters in the same order.
TEST(CodeTables, AlphabetMatchesIconv) {
  EXPECT_EQ(std::string(CodeAlphabet.data(), CodeAlphabet.size()), toCp932(CodeAlphabetUtf8));
  EXPECT_EQ(std::string(CodeSeparator), toCp932("　"));
}

}  // namespace
