/*
 * Asks the C library's allocator to release free heap memory, with no spare kept at the top.
 */
#include "Platform/ProcessMemory.h"

#include <malloc.h>

namespace grabwire {

void ReturnFreedMemory()
{
    malloc_trim(0);
}

} // namespace grabwire
