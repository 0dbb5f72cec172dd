// The first glibc symbol version of each architecture: the version its oldest functions carry,
// which every glibc of that architecture still provides.
#pragma once

#if defined(__x86_64__)
#define QUORIN_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__i386__)
#define QUORIN_GLIBC_BASE "GLIBC_2.0"
#elif defined(__aarch64__)
#define QUORIN_GLIBC_BASE "GLIBC_2.17"
#else
#error "the first glibc symbol version of this architecture is not known here"
#endif
