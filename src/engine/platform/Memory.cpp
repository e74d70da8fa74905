#include "engine/platform/Memory.h"

#include <cstdlib>  // defines __GLIBC__ on the C library that has the call below

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace engine
