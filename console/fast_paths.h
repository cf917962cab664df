// The one switch over the fast paths. Each fast path gives the same result as
// a general path, which its header names; the fast one only gets there
// sooner. A build with KESTROVA_EXACT_ONLY=1 (the CMake option of that name)
// takes the general paths alone, so the same tests that check the fast paths
// check the general ones as the authority, and every fast path is held to it.
#pragma once

namespace kestrova {

#if defined(KESTROVA_EXACT_ONLY) && KESTROVA_EXACT_ONLY
inline constexpr bool kFastPaths = false;
#else
inline constexpr bool kFastPaths = true;
#endif

}  // namespace kestrova
