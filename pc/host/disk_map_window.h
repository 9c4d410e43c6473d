// Views of an image file without a copy: a read-only mapping of a window of the file, moved
// along as the views move. Only regular files are mapped (a block device, a pipe or a character
// device gets no view here, and is read as ever). A disk that fails under the mapping (an
// image that shrinks, a page that cannot be read in) never ends the program: the window is
// then replaced by zeros, the view is reported lost, and the file is no longer mapped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::host {

// Windows begin at a multiple of kMapAlignment of the file (so that the system can map its
// large pages of the file whole) and span at most kMapWindowBytes.
constexpr size_t kMapAlignment = size_t{2} << 20;
constexpr size_t kMapWindowBytes = size_t{8} << 20;
// The largest view served from a window.
constexpr size_t kMapMaxView = kMapAlignment;

// The `size` bytes at `offset` of the regular file open as `fd`, from the window (mapped
// afresh when it does not hold them all). Null when the file is no regular file, when the
// bytes do not all lie inside the file, for a size of 0 or above kMapMaxView, when mapping
// fails or was given up for this file, and while mapping does not pay for this part of the
// file (see mapping_pays). Valid until the next call here.
const uint8_t* mapped_view(int fd, uint64_t offset, size_t size);

// Whether every byte read from the views since the window was last mapped was the file's:
// false once the file failed under the window (the bytes were read as zeros instead).
bool mapped_window_intact();

// Unmaps the window and forgets what was learnt of the files, so that the next view sees the
// file as it is now and a descriptor number that comes back for another file is taken afresh.
void forget_mapped_window();

// Whether views from a mapping cost less than reads: a window whose views of `bytes` took
// `faults` page faults was mapped in large pieces (at most 24 faults per kMapAlignment). A page
// cache in small pages costs more to map and unmap than to copy, and is read instead.
bool mapping_pays(uint64_t faults, size_t bytes);

}  // namespace pc::host
