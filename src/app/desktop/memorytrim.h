#pragma once

// Hands the heap's free pages back to the system shortly after, on a thread
// of the pool: after a big search or opening, the texts of the parsed answers
// have been freed (the window keeps its own compact copies), but the
// allocator keeps their pages unless asked. Does nothing where the allocator
// cannot be asked.
void returnFreeMemorySoon();
