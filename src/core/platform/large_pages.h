#pragma once

namespace pixcinch::native {

// Called first thing in main: where the C library hands out huge pages only
// to a program that asked for them when it started, starts this program
// again, asking. A shrink touches its big buffers once each (about 90 MB for
// a 16-megapixel progressive photo), and taking them in 4 KB pages cost a
// fault a page: up to a third of the run on a virtual machine. Returns when
// there is nothing to ask or starting again failed, which only costs speed.
// Also keeps the blocks below a few megabytes on the heap, reused from one
// attempt to the next, instead of mapped afresh each time.
void StartWithLargePages(char** argv);

}  // namespace pixcinch::native
