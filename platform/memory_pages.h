// How the system backs the program's large blocks with memory.
#pragma once

#include <cstddef>

namespace platform {

// Asks for the block's whole large pages (2 MiB) to be backed by large pages when first
// written, before anything has written them: a block of many megabytes fresh from the system
// otherwise takes one fault per 4 KiB page on its first writes, and on a virtual machine those
// faults cost more than the writes themselves. A hint only: blocks under two large pages, and a
// system that does not take it, are left as they are; the contents never change.
void advise_large_pages(void* block, std::size_t bytes);

}  // namespace platform
