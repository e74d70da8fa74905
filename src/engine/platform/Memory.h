#pragma once

namespace engine {

/// Hands the pages of the heap that nothing uses back to the system, wherever in the heap they lie (the C library
/// otherwise returns only the free top of it). For the moments after much was freed and built anew, a picture
/// closed say: blocks of ever-changing sizes leave holes in the heap that stay resident. It walks the whole heap, so
/// not for every frame; does nothing where the C library offers no such call.
void releaseFreeMemory();

}  // namespace engine
