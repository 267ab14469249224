// BRANNOC_ADDRESS_SANITIZER is defined in a build with AddressSanitizer (clang's or gcc's way of saying so).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BRANNOC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRANNOC_ADDRESS_SANITIZER 1
#endif
#endif
