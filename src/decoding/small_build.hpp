#pragma once

// Whether the library is built small, for a microcontroller: tables worked
// out where they would be read, and the library's own float texts in place
// of the C++ library's, which would bring its runtime along.
#if !defined(NELDEC_SMALL)
#define NELDEC_SMALL 0
#endif
