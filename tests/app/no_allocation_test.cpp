// The dialogue, the encoder and the search for the codes near a rejected one allocate nothing: every allocation
// function of the process is counted while whole sessions run, and the count must stay at zero.
//
// This file is its own test binary because it replaces the process's allocation functions. In a plain
// build, malloc and its family and every global operator new and delete are replaced here by counting
// forwards to the C library's allocator. Under AddressSanitizer the sanitizer owns malloc and operator
// new, and replacing them would take its bookkeeping away; there the sanitizer's own allocation hook
// counts instead, which it calls for every allocation it serves, from malloc and from new alike.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.h"
#include "encode_session.h"
#include "streams.h"
#include "suggestions.h"

#if defined(__SANITIZE_ADDRESS__)
#define COUNT_BY_SANITIZER_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_BY_SANITIZER_HOOK 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void noteAllocation() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifdef COUNT_BY_SANITIZER_HOOK

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {
void onMalloc(const volatile void*, std::size_t) { noteAllocation(); }
void onFree(const volatile void*) {}
void startCounting() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
  (void)installed;  // WindowSeesAllocations fails if the hook does not count
}
}  // namespace

#else

// glibc's allocator under its own names, so that the replacements below can hand the work on.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
  noteAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  noteAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  noteAllocation();
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}

namespace {
void startCounting() {}

void* allocate(std::size_t size, std::size_t alignment = 0) noexcept {
  noteAllocation();
  if (size == 0) size = 1;
  return alignment == 0 ? __libc_malloc(size) : __libc_memalign(alignment, size);
}
void* allocateOrThrow(std::size_t size, std::size_t alignment = 0) {
  void* p = allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }

#endif

namespace {

// Counts the allocations made between its construction and count().
class AllocationWindow {
 public:
  AllocationWindow() {
    startCounting();
    allocations.store(0);
    counting.store(true);
  }
  ~AllocationWindow() { counting.store(false); }
  long count() {
    counting.store(false);
    return allocations.load();
  }
};

// Input handed out from memory prepared beforehand, in pieces as a pipe delivers it.
class ViewSource final : public InputSource {
 public:
  ViewSource(std::string_view bytes, std::size_t chunk) : rest_(bytes), chunk_(chunk) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, rest_.size()});
    std::memcpy(buffer, rest_.data(), n);
    rest_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view rest_;
  std::size_t chunk_;
};

// Output into storage reserved beforehand; fails once `limit` bytes are written, like a full disk.
class FixedSink final : public OutputSink {
 public:
  FixedSink(std::size_t capacity, std::size_t limit) : bytes_(capacity), limit_(std::min(limit, capacity)) {}
  bool write(const char* data, std::size_t size) override {
    if (size > limit_ - used_) return false;
    std::memcpy(bytes_.data() + used_, data, size);
    used_ += size;
    return true;
  }
  std::size_t used() const { return used_; }

 private:
  std::vector<char> bytes_;
  std::size_t limit_;
  std::size_t used_ = 0;
};

// A thousand passes over every purpose, with signs, full-width digits, extremes and, now and then, an
// answer that is no number or out of range, which is reported and asked again (one of them with a
// letter, a combining mark, a tag character and a kana, for the look-up of what is shown).
std::string thousandPasses() {
  static const char* const kPasses[] = {
      "0 5 3 10 1234 25 2 100 1\n",
      "1 20 9 3 42 7 3 60 5\n",
      "2 12 7 255 65535 30 150 9 20 1\n",
      "3 1 1 1 1 1 9 9 2 1 -1\n",
      "4 1 1 0 0 1 0 0 0 7\n",
      "-1 +127 -128 2147483647 -2147483648 511 1 48 \xEF\xBC\x91\xEF\xBC\x92\n",
      "10 x\n1 1 1 1 1 1 1 1\r\n1\n",
      "11 1 1 1 99999999999\n1 1 1 1 1 1\n",
      "\xC3\xA9\xCC\x81\xF3\xA0\x81\xA8\xE3\x81\x8B\n0 1 1 1 1 1 1 1 1\n",
  };
  std::string s;
  for (int pass = 0; pass < 1000; ++pass) s += kPasses[pass % std::size(kPasses)];
  return s + "0 1 1 1 1 1 1 1 0\n";
}

struct Case {
  const char* name;
  Encoding encoding;
  std::size_t chunk;     // bytes per read
  std::size_t outLimit;  // output bytes before writes fail
  bool endMidMail;
  int expectedStatus;  // 1 for all: every session has bad answers
};

TEST(NoAllocation, WholeSessions) {
  constexpr std::size_t kUnlimited = 1 << 30;
  static const Case kCases[] = {
      {"code page 932, one read", Encoding::Cp932, kUnlimited, kUnlimited, false, 1},
      {"UTF-8, short reads", Encoding::Utf8, 7, kUnlimited, false, 1},
      {"input ends inside a mail", Encoding::Cp932, 4096, kUnlimited, true, 1},
      {"output fails", Encoding::Utf8, kUnlimited, 100000, false, 1},
  };
  const std::string complete = thousandPasses();
  const std::string cut = complete.substr(0, complete.size() - 6);
  for (const Case& c : kCases) {
    ViewSource input(c.endMidMail ? cut : complete, c.chunk);
    FixedSink output(4 << 20, c.outLimit);
    FixedSink errors(1 << 16, kUnlimited);
    DialogueOptions options;
    options.outputEncoding = options.errorEncoding = c.encoding;

    AllocationWindow window;
    const int status = runDialogue(input, output, errors, options);
    const long allocated = window.count();

    EXPECT_EQ(allocated, 0) << c.name;
    EXPECT_EQ(status, c.expectedStatus) << c.name;
    EXPECT_GT(output.used(), c.outLimit < kUnlimited ? 0u : 400000u) << c.name << ": the passes ran";
    EXPECT_GT(errors.used(), 0u) << c.name << ": the bad answers were reported";
  }
}

// A thousand mails a line each, every few of them wrong in one of the ways that get a message, with
// blank lines, every line end and a line too long to hold.
std::string thousandMails() {
  static const char* const kLines[] = {
      "purpose=2 dungeon=12 floor=7 rescueText=255 mailId=65535 client=30 target=150 rewardType=9 rewardItem=20\n",
      "purpose=4 dungeon=40 floor=12 client=7 searchItem=100 rewardType=0\r\n",
      "\n \t\r",
      "floor=128 colour=1\n",
      "colour=3\r",
      "floor=1 floor=2\n",
      "floor\n",
  };
  std::string s = "\xEF\xBB\xBF";
  for (int line = 0; line < 1000; ++line) s += kLines[line % std::size(kLines)];
  return s + std::string(3000, 'x') + "\npurpose=1";
}

TEST(NoAllocation, WholeEncodeRuns) {
  constexpr std::size_t kUnlimited = 1 << 30;
  static const Case kCases[] = {
      {"code page 932, one read", Encoding::Cp932, kUnlimited, kUnlimited, false, 1},
      {"UTF-8, short reads", Encoding::Utf8, 7, kUnlimited, false, 1},
      {"output fails", Encoding::Utf8, kUnlimited, 10000, false, 1},
  };
  const std::string mails = thousandMails();
  for (const Case& c : kCases) {
    ViewSource input(mails, c.chunk);
    FixedSink output(1 << 20, c.outLimit);
    FixedSink errors(1 << 20, kUnlimited);
    EncodeOptions options;
    options.outputEncoding = options.errorEncoding = c.encoding;

    AllocationWindow window;
    const int status = runEncode({}, input, output, errors, options);
    const long allocated = window.count();

    EXPECT_EQ(allocated, 0) << c.name;
    EXPECT_EQ(status, c.expectedStatus) << c.name;
    EXPECT_GT(output.used(), c.outLimit < kUnlimited ? 0u : 10000u) << c.name << ": the mails were made";
    EXPECT_GT(errors.used(), 0u) << c.name << ": the wrong mails were reported";
  }
}

// The search for nearby codes runs on every rejected code of a batch, and in the web page.
TEST(NoAllocation, SuggestionSearches) {
  static const char* const kTexts[] = {
      "０んケ０ケ　０た「＋きＬん　え０セんマ",   // many found
      "０んけ０ケ　０た」＋きＬん　え〇セんマ",   // two slips, one a kanji
      "０んけ０ケ　０た「＋きＬん　え０セん",     // one left out
      "０んけ０ケ　０た「＋きxＬん　え０セんマ",  // one too many
      "０カけ０ケ　０た「＋きＬん　えモセんマ",   // none
      "\x82\x4F\x82\xF1\x83\x50\xB9",             // code page 932, too short
  };
  int found = 0;
  AllocationWindow window;
  for (int round = 0; round < 100; ++round)
    for (const char* text : kTexts) {
      const Suggestions s = suggestCodes(text, round % 2 ? CodeRule::Any : CodeRule::Written);
      found += s.count + s.more;
    }
  EXPECT_EQ(window.count(), 0);
  EXPECT_GT(found, 100 * 4) << "the searches found codes";
}

// The count is only worth something if it sees an allocation when there is one.
TEST(NoAllocation, WindowSeesAllocations) {
  static void* volatile kept = nullptr;
  long viaMalloc = 0;
  long viaNew = 0;
  {
    AllocationWindow window;
    kept = std::malloc(64);
    viaMalloc = window.count();
  }
  std::free(kept);
  {
    AllocationWindow window;
    std::string* s = new std::string(100, 'x');
    kept = s;
    viaNew = window.count();
    delete s;
  }
  EXPECT_GT(viaMalloc, 0);
  EXPECT_GT(viaNew, 0);
}

}  // namespace
