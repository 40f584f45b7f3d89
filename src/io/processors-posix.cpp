/*
 * Answers from the calling thread's affinity mask, where CPU_COUNT exists.
 */
#include "processors.h"

#include <sched.h>

bool moreThanOneProcessor() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 1;
#endif
  return true;
}
