// The few compiler hints the hot paths use, spelled out for the compilers that know them.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define MAILCODE_ALWAYS_INLINE [[gnu::always_inline]] inline
#define MAILCODE_NOINLINE [[gnu::noinline]]
#elif defined(_MSC_VER)
#define MAILCODE_ALWAYS_INLINE __forceinline
#define MAILCODE_NOINLINE __declspec(noinline)
#else
#define MAILCODE_ALWAYS_INLINE inline
#define MAILCODE_NOINLINE
#endif
